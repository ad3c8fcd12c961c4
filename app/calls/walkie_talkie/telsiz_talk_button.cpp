/*
 * Draws the push-to-talk circle and turns mouse and Space presses into tap or long-press signals.
 * _press starts the single-shot _hold timer; if it fires while the press still holds, _longPress
 * is set and longPressStarted is emitted, so _release emits longPressEnded instead of tapped.
 * setLook animates _diameter between kSize and kRecordingSize, and paintEvent scales circle, glow
 * and icon by the room the widget has. Presses on widgets given to addGestureArea go through
 * eventFilter to the same _press and _release pair.
 */
#include "calls/walkie_talkie/telsiz_talk_button.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVariantAnimation>

#include "calls/call/call_style.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"

namespace tivu
{

TelsizTalkButton::TelsizTalkButton(QWidget *parent) : QWidget(parent), _anim(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    _hold.setSingleShot(true);
    _hold.setInterval(kLongPressMs);
    // Guard in case the timer fires after a release that has not stopped it yet.
    connect(&_hold, &QTimer::timeout, this, [this] {
        if (!_pressed)
            return;
        _longPress = true;
        Q_EMIT longPressStarted();
    });
    _anim->setDuration(150);
    // Each animation step repaints with the new diameter.
    connect(_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _diameter = v.toInt();
        update();
    });
}

void TelsizTalkButton::setLook(Look look)
{
    // Repeating the current look must not restart the animation.
    if (look == _look)
        return;
    _look = look;
    // Starting from the current _diameter lets a look change during a running animation continue
    // from where the circle is, without a jump.
    _anim->stop();
    _anim->setStartValue(_diameter);
    _anim->setEndValue(look == Look::Recording ? kRecordingSize : kSize);
    _anim->start();
    update();
}

double TelsizTalkButton::scale() const
{
    // Fraction of kExtent available on the shorter side, capped at 1: a 120 by 200 widget gives
    // 120 / 240 = 0.5, a 300 by 300 one gives 1.
    return qBound(0.0, qMin(width(), height()) / double(kExtent), 1.0);
}

void TelsizTalkButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    const double k = scale();
    const double r = _diameter * k / 2.0;
    const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);

    if (_look != Look::Locked) {
        // A soft glow around the circle in place of a blurred shadow.
        const QColor tint = _look == Look::Recording ? callstyle::kRecording : palette::primary;
        // Worked example at scale 1: Allowed with r = 90 gives outer = 90 + 2 + 17 = 109;
        // Recording with r = 105 gives 105 + 12 + 17 = 134.
        const double spread = (_look == Look::Recording ? 12 : 2) * k;
        const double outer = r + spread + 17 * k;
        QRadialGradient glow(c, outer);
        QColor a = tint;
        a.setAlphaF(0.45);
        QColor z = tint;
        z.setAlphaF(0);
        // The glow starts slightly inside the circle edge, at (90 - 4) / 109, about 0.79 for
        // Allowed, so no gap shows between fill and glow.
        glow.setColorAt((r - 4) / outer, a);
        glow.setColorAt(1, z);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(c, outer, outer);
    }

    QLinearGradient fill(circle.topLeft(), circle.bottomRight());
    switch (_look) {
    case Look::Allowed:
        fill.setColorAt(0, palette::primary);
        fill.setColorAt(1, palette::secondary);
        break;
    case Look::Recording:
        fill.setColorAt(0, callstyle::kRecording);
        fill.setColorAt(1, callstyle::kRecordingEnd);
        break;
    case Look::Locked:
        fill.setColorAt(0, callstyle::kLocked);
        fill.setColorAt(1, callstyle::kLockedEnd);
        break;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(circle);

    // The icon is larger while recording, and it shrinks with the same scale as the circle.
    const int side = qRound((_look == Look::Recording ? 88 : 70) * k);
    const QPixmap glyph = iconPixmap(_look == Look::Locked ? QStringLiteral("lock") : QStringLiteral("mic"),
                                     callstyle::kOnDark, side);
    p.drawPixmap(QRectF(c.x() - side / 2.0, c.y() - side / 2.0, side, side), glyph, QRectF(glyph.rect()));
    // Dotted ring 4 pixels outside the circle as the keyboard focus cue.
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(palette::onSurface, 2, Qt::DotLine));
        p.drawEllipse(circle.adjusted(-4, -4, 4, 4));
    }
}

void TelsizTalkButton::_press()
{
    // A second press source, such as Space during a mouse press, does not restart the hold timer.
    if (_pressed)
        return;
    _pressed = true;
    // Cleared here so a previous long press cannot turn this press into one.
    _longPress = false;
    _hold.start();
}

void TelsizTalkButton::_release()
{
    // A release with no matching press emits nothing.
    if (!_pressed)
        return;
    _pressed = false;
    _hold.stop();
    if (_longPress) {
        _longPress = false;
        Q_EMIT longPressEnded();
    } else {
        Q_EMIT tapped();
    }
}

void TelsizTalkButton::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        _press();
}

void TelsizTalkButton::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        _release();
}

void TelsizTalkButton::keyPressEvent(QKeyEvent *e)
{
    // Auto-repeated Space presses and releases are swallowed without being passed on, so holding
    // Space stays one press.
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat())
        _press();
    else if (e->key() != Qt::Key_Space)
        QWidget::keyPressEvent(e);
}

void TelsizTalkButton::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat())
        _release();
    else if (e->key() != Qt::Key_Space)
        QWidget::keyReleaseEvent(e);
}

void TelsizTalkButton::addGestureArea(QWidget *w)
{
    if (w)
        w->installEventFilter(this);
}

bool TelsizTalkButton::eventFilter(QObject *o, QEvent *e)
{
    // A double click counts as a press: the second click of a pair arrives as a double-click
    // event, and without this its release would find no press and emit nothing.
    if (o != this && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease ||
                      e->type() == QEvent::MouseButtonDblClick)) {
        if (static_cast<QMouseEvent *>(e)->button() != Qt::LeftButton)
            return false;
        if (e->type() == QEvent::MouseButtonRelease)
            _release();
        else
            _press();
        // Handled left-button events are consumed so the gesture widget does not also act on them.
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void TelsizTalkButton::focusOutEvent(QFocusEvent *e)
{
    // A press whose release is lost (focus moved away) must still end, but it
    // is not a tap.
    if (_longPress) {
        // Ends the long press through _release so longPressEnded is still emitted.
        _release();
    } else {
        _pressed = false;
        _hold.stop();
    }
    QWidget::focusOutEvent(e);
}

} // namespace tivu
