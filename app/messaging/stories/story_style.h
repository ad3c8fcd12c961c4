#pragma once
// The story colours and the small conversions the story screens share.
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tivu
{

// The colours a text story can take, in the order the editor offers them; the
// first is the default.
const QList<QColor> &storyColors();

// Background of a story whose colour is missing or unreadable.
inline const QColor kStoryFallback{0x22, 0x38, 0x4A};

// A story's colour text ("#rrggbb", with or without "#") as an opaque colour
// when it names one; anything else gives the fallback.
QColor parseStatusColor(const std::optional<QString> &text);
// The colour as sent in "statusAdd": "#" and six lower-case hex digits.
QString _hexOf(const QColor &color);
// A story's age at now: whole minutes under an hour, else whole hours.
QString _timeAgo(qint64 createdAtMs, const QDateTime &now);

} // namespace tivu
