/*
 * CallButton and CallControlBar are the round call buttons and the row that holds them. A
 * CallButton is a fixed square of twice its radius. It paints a filled circle, a focus ring when
 * focused and a centred icon, and it repaints whenever setLook() changes the icon or the fill.
 * CallControlBar builds mute, then either camera or speaker, then hang-up, centred between two
 * stretches. showState() updates their looks from the call's mute, camera and speaker state.
 */
#include "calls/call/call_controls.h"

#include "ui/frame/snack_host.h"
#include "ui/style/icons.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tivu
{

CallButton::CallButton(const CallPageLook &look, const QString &iconName, const QColor &fill, int radius,
                       QWidget *parent)
    : QAbstractButton(parent), _look(look), _radius(radius)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // _radius is set in the initializer list before this line, so sizeHint() already gives the
    // 2×radius square here.
    setFixedSize(sizeHint());
    setLook(iconName, fill);
}

void CallButton::setLook(const QString &iconName, const QColor &fill)
{
    _icon = iconName;
    _fill = fill;
    // The properties mirror the icon and fill so that whoever inspects the page can read them, as
    // the header describes.
    setProperty("iconName", iconName);
    setProperty("fill", fill);
    update();
}

void CallButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pressed button darkens its fill: darker(120) divides the color's value by 1.2, so a value
    // of 240 becomes 200.
    const QColor fill = isDown() ? _fill.darker(120) : _fill;
    // With insetCircle the focus ring is the outline of the 1 px inset fill itself. Otherwise the
    // fill covers the whole rect and the ring is drawn over its edge.
    if (_look.insetCircle) {
        p.setPen(hasFocus() ? QPen(_look.focusRing, 2) : Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(rect());
        if (hasFocus()) {
            p.setPen(QPen(_look.focusRing, 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }
    // The icon's side is the radius times iconScale, centred in the button. For example, radius 30
    // and scale 0.8 give a 24 px icon.
    const int px = int(_radius * _look.iconScale);
    p.drawPixmap(QRect((width() - px) / 2, (height() - px) / 2, px, px),
                 iconPixmap(_icon, callstyle::kOnDark, px));
}

CallControlBar::CallControlBar(const CallPageLook &look, bool video, QWidget *parent)
    : QWidget(parent), _look(look)
{
    // Message bars (the camera's notice) show above the buttons, never over them.
    setProperty(kKeepClearOfBars, true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(look.barMargins);
    row->setSpacing(look.barSpacing);
    row->addStretch(1);
    // Buttons are appended in call order, so the row reads mute, then camera or speaker, then
    // hang-up, centred by the stretches on both sides.
    const auto control = [&](const char *objectName, const QString &iconName, const QColor &fill) {
        auto *b = new CallButton(look, iconName, fill, callstyle::kControlRadius);
        b->setObjectName(QLatin1String(objectName));
        row->addWidget(b);
        return b;
    };
    _mute = control("muteButton", QStringLiteral("mic"), look.glass);
    if (video)
        _camera = control("cameraButton", QStringLiteral("videocam"), look.glass);
    else
        _speaker = control("speakerButton", QStringLiteral("volume_up"), look.glass);
    _hangUp = control("hangUpButton", QStringLiteral("call_end"), callstyle::kEnd);
    row->addStretch(1);
}

void CallControlBar::showState(bool muted, bool camOff, bool speakerOn)
{
    _mute->setLook(muted ? QStringLiteral("mic_off") : QStringLiteral("mic"),
                   muted ? callstyle::kEnd : _look.glass);
    // Only one of camera and speaker exists, so the null one is skipped. The speaker changes only
    // its icon and never turns red.
    if (_camera)
        _camera->setLook(camOff ? QStringLiteral("videocam_off") : QStringLiteral("videocam"),
                         camOff ? callstyle::kEnd : _look.glass);
    if (_speaker)
        _speaker->setLook(speakerOn ? QStringLiteral("volume_up") : QStringLiteral("hearing"), _look.glass);
}

} // namespace tivu
