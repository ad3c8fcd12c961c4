#include "messaging/chat/spin_driver.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace tivu
{

SpinDriver::SpinDriver(QWidget *viewport) : QObject(viewport), _viewport(viewport), _timer(new QTimer(this))
{
    _timer->setInterval(kIntervalMs);
    connect(_timer, &QTimer::timeout, this, [this] {
        _angle = (_angle + kStepDegrees) % 360;
        _viewport->update();
    });
    // A page covered by another gets no paint that would stop the timer.
    viewport->installEventFilter(this);
}

bool SpinDriver::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == _viewport) {
        if (e->type() == QEvent::Hide && _timer->isActive()) {
            _timer->stop();
            _resume = true;
        } else if (e->type() == QEvent::Show && _resume) {
            _resume = false;
            // The next paint starts it again if a spinner is still drawn.
            _timer->start();
            _viewport->update();
        }
    }
    return QObject::eventFilter(watched, e);
}

bool SpinDriver::isTurning() const
{
    return _timer->isActive();
}

void SpinDriver::endPaint(bool wholeViewport)
{
    if (_drawn && !_timer->isActive())
        _timer->start();
    else if (!_drawn && wholeViewport && _timer->isActive())
        _timer->stop(); // a partial paint may just have missed the spinner
}

} // namespace tivu
