#include "messaging/stories/story_style.h"

#include "messaging/texts.h"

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
    const qint64 minutes = (now.toMSecsSinceEpoch() - createdAtMs) / 60000;
    if (minutes < 60)
        return texts::storyMinutesAgo(minutes);
    return texts::storyHoursAgo(minutes / 60);
}

} // namespace tivu
