#pragma once
// The application's root: the frame whose first page is the one the stored
// sign-in leads to (home or sign-in) and whose lock layer is the app lock. A
// settings change refreshes the frame (title, text scale) in place, so open
// pages, dialogs and the lock keep their state.
#include "ui/frame/app_frame.h"

namespace tivu
{

class LockGate;

class TivuApp : public AppFrame
{
    Q_OBJECT
public:
    explicit TivuApp(QWidget *parent = nullptr);
    ~TivuApp() override;

    LockGate *lockGate() const { return _lock; }
    // How many times the frame has been refreshed for a settings change.
    int rebuildCount() const { return _rebuilds; }

private:
    void rebuild();

    LockGate *_lock;
    int _rebuilds = 0;
};

} // namespace tivu
