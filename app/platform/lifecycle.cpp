/*
 * Turns the state of a watched widget's top-level window into lifecycle reports. One event filter
 * sits on the widget to catch reparenting, and a second on its current window catches minimising
 * and activation; followWindow moves that second filter whenever the window changes. report drops
 * repeats, so each state is signalled only when it changes.
 */
#include "platform/lifecycle.h"

#include <QEvent>
#include <QWidget>

namespace tivu
{

Lifecycle::Lifecycle(QObject *parent) : QObject(parent) {}

Lifecycle &Lifecycle::instance()
{
    static Lifecycle *one = new Lifecycle;
    return *one;
}

void Lifecycle::watch(QWidget *w)
{
    if (_watched)
        _watched->removeEventFilter(this);
    _watched = w;
    if (w)
        w->installEventFilter(this);
    followWindow();
}

void Lifecycle::followWindow()
{
    QWidget *window = _watched ? _watched->window() : nullptr;
    if (window == _window)
        return;
    // When the widget is its own window, this filter belongs to watch and stays.
    if (_window && _window != _watched)
        _window->removeEventFilter(this);
    _window = window;
    if (window && window != _watched)
        window->installEventFilter(this);
}

void Lifecycle::report(const QString &state)
{
    if (state == _state)
        return;
    _state = state;
    Q_EMIT stateChanged(state);
}

void Lifecycle::windowChanged()
{
    if (!_window)
        return;
    // A minimised window reports paused whatever its activation.
    if (_window->isMinimized())
        report(paused);
    else
        report(_window->isActiveWindow() ? resumed : inactive);
}

bool Lifecycle::eventFilter(QObject *o, QEvent *e)
{
    switch (e->type()) {
    case QEvent::ParentChange:
        if (o == _watched)
            followWindow();
        break;
    case QEvent::WindowStateChange:
    case QEvent::ActivationChange:
        if (o == _window)
            windowChanged();
        break;
    default:
        break;
    }
    return QObject::eventFilter(o, e);
}

} // namespace tivu
