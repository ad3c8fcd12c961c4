#include "messaging/stories/story_style.h"

#include "messaging/stories/stories_texts.h"

#include <algorithm>
#include <limits>

namespace tivu
{

const QList<QColor> &storyColors()
{
    static const QList<QColor> colors{
        QColor(0x15, 0x65, 0xC0), QColor(0x2E, 0x7D, 0x32), QColor(0xC6, 0x28, 0x28),
        QColor(0x6A, 0x1B, 0x9A), QColor(0xEF, 0x6C, 0x00), QColor(0x00, 0x83, 0x8F),
    };
    return colors;
}

QColor parseStatusColor(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return kStoryFallback;
    QString digits = *text;
    const qsizetype hash = digits.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        digits.remove(hash, 1);
    bool ok = false;
    // Only the low 32 bits count, read as alpha, red, green, blue.
    const qulonglong value = QString(QStringLiteral("FF") + digits).toULongLong(&ok, 16);
    if (!ok || digits.isEmpty())
        return kStoryFallback;
    return QColor::fromRgba(QRgb(value & 0xFFFFFFFFull));
}

QString _hexOf(const QColor &color)
{
    const QString argb = QStringLiteral("%1").arg(color.rgba(), 8, 16, QLatin1Char('0'));
    return QLatin1Char('#') + argb.mid(2);
}

QString _timeAgo(qint64 createdAtMs, const QDateTime &now)
{
    // A server time far off in either direction must not overflow: the age
    // saturates, and a story from the future is "0 dk önce".
    using Lim = std::numeric_limits<qint64>;
    const qint64 nowMs = now.toMSecsSinceEpoch();
    qint64 ageMs = 0;
    if (createdAtMs < 0 && nowMs > Lim::max() + createdAtMs)
        ageMs = Lim::max();
    else if (createdAtMs > 0 && nowMs < Lim::min() + createdAtMs)
        ageMs = 0;
    else
        ageMs = nowMs - createdAtMs;
    const qint64 minutes = std::max<qint64>(0, ageMs / 60000);
    if (minutes < 60)
        return storiestexts::storyMinutesAgo(minutes);
    return storiestexts::storyHoursAgo(minutes / 60);
}

} // namespace tivu
