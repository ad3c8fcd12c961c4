#include "messaging/chat/spin_driver.h"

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
