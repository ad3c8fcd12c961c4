#include "auth/lock/lock_gate.h"

#include "auth/lock/lock.h"
#include "auth/lock/lock_screen.h"
#include "platform/lifecycle.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/overlay_host.h"
#include "ui/frame/snack_host.h"

namespace tivu
{

LockGate::LockGate(QWidget *parent) : QWidget(parent)
{
    connect(&Lifecycle::instance(), &Lifecycle::stateChanged, this, &LockGate::onLifecycle);
    // The stored switch is read at once, so no page is usable before the decision.
    _loaded = true;
    if (Lock::enabled())
        lock();
    else
        hide();
}

void LockGate::onLifecycle(const QString &state)
{
    if (state == Lifecycle::paused && Lock::enabled())
        lock();
}

void LockGate::lock()
{
    if (_locked)
        return;
    _locked = true;
    _screen = new LockScreen([this] { unlock(); }, this);
    _screen->setGeometry(rect());
    setFocusProxy(_screen);
    _screen->show();
    // Without a parent yet, the frame shows it when it takes it as its layer.
    if (parentWidget()) {
        show();
        raise();
    }
    _screen->setFocus(Qt::OtherFocusReason);
    holdBars(true);
    Q_EMIT lockedChanged(true);
}

void LockGate::unlock()
{
    if (!_locked)
        return;
    _locked = false;
    hide();
    setFocusProxy(nullptr);
    if (_screen)
        _screen->deleteLater();
    _screen = nullptr;
    holdBars(false);
    Q_EMIT lockedChanged(false);
}

void LockGate::resizeEvent(QResizeEvent *)
{
    if (_screen)
        _screen->setGeometry(rect());
}

void LockGate::holdBars(bool held)
{
    // Nothing shows above the lock: bars that arrive meanwhile wait for the unlock.
    if (auto *frame = qobject_cast<AppFrame *>(parentWidget()))
        frame->snacks()->setHeld(held);
}

void LockGate::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (_locked)
        holdBars(true);
    if (_watchingOverlays)
        return;
    if (auto *frame = qobject_cast<AppFrame *>(parentWidget())) {
        _watchingOverlays = true;
        // A dialog opened while locked raises its layer; put the lock back on top.
        connect(frame->overlay(), &OverlayHost::countChanged, this, &LockGate::keepAboveOverlays);
    }
}

void LockGate::keepAboveOverlays()
{
    if (!_locked)
        return;
    raise();
    if (auto *frame = qobject_cast<AppFrame *>(parentWidget()))
        frame->snacks()->raise();
}

} // namespace tivu
