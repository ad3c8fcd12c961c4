#pragma once
// The story colours, the look of the story screens and the small conversions
// they share.
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QString>

#include <optional>

#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/text_style.h"
#include "ui/style/theme.h"

namespace tivu
{

// The colours a text story can take, in the order the editor offers them; the
// first is the default.
const QList<QColor> &storyColors();

// Background of a story whose colour is missing or unreadable.
inline const QColor kStoryFallback{0x22, 0x38, 0x4A};

// What the viewer and the editor draw over a story's colour, and its shades.
inline const QColor kStoryInk{0xFF, 0xFF, 0xFF};
inline QColor storyInk(double alpha)
{
    QColor c = kStoryInk;
    c.setAlphaF(alpha);
    return c;
}
// The editor's "Paylaş" button under the pointer or pressed.
inline const QColor kShareButtonDown{0xEE, 0xEE, 0xEE};

// The icon on the broadcast page's orange send button.
inline const QColor kBroadcastSendIcon{0xFF, 0xFF, 0xFF};

inline const TextStyle kStoryCounter{kit::type::caption, QFont::Normal, storyInk(0.7)};
inline const TextStyle kBroadcastIntro{kit::type::detail, QFont::Normal, theme::kMutedText};

// A story's colour text ("#rrggbb", with or without "#") as an opaque colour
// when it names one; anything else gives the fallback.
QColor parseStatusColor(const std::optional<QString> &text);
// The colour as sent in "statusAdd": "#" and six lower-case hex digits.
QString _hexOf(const QColor &color);
// A story's age at now: whole minutes under an hour, else whole hours.
QString _timeAgo(qint64 createdAtMs, const QDateTime &now);

} // namespace tivu
