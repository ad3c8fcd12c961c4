#pragma once
// The look of the conversation page outside the bubbles (bubble_style.h): the
// header, the composer, the message sheets and the picture viewer.
#include <QColor>
#include <QFont>
#include <QString>

#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/text_style.h"
#include "ui/style/theme.h"

namespace tivu::chat_style
{

inline const TextStyle kHeaderName{kit::type::subtitle, QFont::DemiBold, palette::onSurface};
inline const TextStyle kHeaderSubtitle{kit::type::tiny, QFont::Normal, theme::kMutedText};
// The composer's recording and reply bars.
inline const TextStyle kRecordingText{kit::type::detail, QFont::Normal, palette::onSurface};
inline const TextStyle kReplyTitle{kit::type::tiny, QFont::DemiBold, palette::primary};
inline const TextStyle kReplyText{kit::type::detail, QFont::Normal, theme::kMutedText};
// The title and the note of a message sheet (forwarding, disappearing messages).
inline const TextStyle kSheetTitle{kit::type::subtitle, QFont::Bold, palette::onSurface};
inline const TextStyle kSheetNote{kit::type::detail, QFont::Normal, theme::kMutedText};

// The microphone while it records, and the icons on the filled buttons.
inline const QColor kRecording{0xF4, 0x43, 0x36};
inline const QColor kOnFilled{0xFF, 0xFF, 0xFF};
// The picture viewer: black behind the picture, white over it.
inline const QColor kViewerBackdrop{0x00, 0x00, 0x00};
inline const QColor kViewerInk{0xFF, 0xFF, 0xFF};
inline const TextStyle kViewerTitle{kit::type::lead, QFont::Normal, kViewerInk};

// A rounded text field of the page (the in-chat search, the composer's field):
// its fill, text colour and corner, and a teal outline while it has the focus.
inline QString roundFieldSheet(const char *widget, const QColor &fill, int radius, const char *padding)
{
    return QStringLiteral(
               "%1 { background: %2; color: %3; border: 1px solid transparent; border-radius: %4px; "
               "padding: %5; }%1:focus { border: 1px solid %6; }")
        .arg(QLatin1String(widget), fill.name(), palette::onSurface.name(), QString::number(radius),
             QLatin1String(padding), palette::primary.name());
}

} // namespace tivu::chat_style
