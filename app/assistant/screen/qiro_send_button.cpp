#include "assistant/screen/qiro_send_button.h"

#include <QPainter>

#include "assistant/screen/qiro_style.h"
#include "ui/style/icons.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"

namespace tivu
{

QiroSendButton::QiroSendButton(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("qiroSendButton"));
    setCursor(Qt::PointingHandCursor);
    // A click never takes the focus: after a send the button is the microphone,
    // and the next question (and its spaces) must go to the field.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(46, 46);
}

void QiroSendButton::setMode(Mode m)
{
    _mode = m;
    update();
}

void QiroSendButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor bg = _mode == Mode::send  ? palette::secondary
                : _mode == Mode::mic ? palette::primary
                                     : palette::error;
    if (isDown())
        bg = bg.darker(115);
    p.setPen(kit::showsFocus(this) ? QPen(palette::onSurface, 2) : Qt::NoPen);
    p.setBrush(bg);
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    const QString name = _mode == Mode::send  ? QStringLiteral("send")
                         : _mode == Mode::mic ? QStringLiteral("mic")
                                              : QStringLiteral("stop");
    kit::drawIcon(p, QRectF(rect()).adjusted(11, 11, -11, -11), tivu::icon(name, qiro_style::kOnAccent),
                  qiro_style::kOnAccent, 24);
}

} // namespace tivu
