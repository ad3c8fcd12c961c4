#pragma once
// The app lock over the whole application. It is the frame's lock layer
// (AppFrame::setLockLayer): hidden while unlocked, and while locked a full
// LockScreen above every page, dialog and sheet, taking all input. It locks at
// start when the lock is on and whenever the application is paused while it is
// on; replacing the pages beneath it never touches it.
#include <QPointer>

#include "auth/lock/lock_screen.h"
#include <QWidget>

namespace tivu
{

class LockGate : public QWidget
{
    Q_OBJECT
public:
    explicit LockGate(QWidget *parent = nullptr);

    bool isLoaded() const { return _loaded; }
    bool isLocked() const { return _locked; }
    LockScreen *lockScreen() const { return _screen; }

    void lock();
    void unlock();

Q_SIGNALS:
    void lockedChanged(bool locked);

protected:
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *e) override;

private:
    void onLifecycle(const QString &state);
    void keepAboveOverlays();
    void holdBars(bool held);

    bool _loaded = false;
    bool _locked = false;
    bool _watchingOverlays = false;
    QPointer<LockScreen> _screen;
};

} // namespace tivu
