#pragma once
// Tells when the view has rendered a frame and runs a one-shot callback after it.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace tivu::engine
{

class FrameWatcher : public QObject
{
public:
    // Watches `view`, a top-level widget whose native window already exists.
    explicit FrameWatcher(QWidget *view);

    // Runs `callback` once after the next rendered frame; replaces a pending one.
    void setNextFrameCallback(std::function<void()> callback);

    // Schedules a new frame. A hidden view is never painted by the window
    // system, so it is rendered off screen instead.
    void forceRedraw();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void frameRendered();
    void renderOffscreen();

    QPointer<QWidget> _view;
    std::function<void()> _callback;
    // Each new callback gets a new number, so a frame drawn before it was set
    // never fires it.
    quint64 _generation = 0;
    quint64 _postedGeneration = 0;
    bool _offscreenPosted = false;
};

} // namespace tivu::engine
