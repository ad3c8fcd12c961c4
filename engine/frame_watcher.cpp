#include "frame_watcher.h"

#include <QEvent>
#include <QImage>
#include <QLayout>
#include <QWindow>

namespace tivu::engine
{

FrameWatcher::FrameWatcher(QWidget *view) : _view(view)
{
    view->installEventFilter(this);
    if (QWindow *window = view->windowHandle())
        window->installEventFilter(this);
}

void FrameWatcher::setNextFrameCallback(std::function<void()> callback)
{
    _callback = std::move(callback);
    ++_generation;
}

void FrameWatcher::forceRedraw()
{
    if (!_view)
        return;
    _view->update();
    if (_view->isVisible() || _offscreenPosted)
        return;
    // Deferred, so that what the application posted at start (layouts, polish)
    // is in place before the frame is drawn.
    _offscreenPosted = true;
    QMetaObject::invokeMethod(
        this, [this] { renderOffscreen(); }, Qt::QueuedConnection);
}

void FrameWatcher::renderOffscreen()
{
    _offscreenPosted = false;
    if (!_view)
        return;
    if (_view->isVisible()) {
        _view->update();
        return;
    }
    _view->ensurePolished();
    if (QLayout *layout = _view->layout())
        layout->activate();
    // Drawn in bands into one small image: every pixel of the frame is drawn
    // once, without faulting in a frame-sized buffer that is thrown away.
    const qreal ratio = _view->devicePixelRatioF();
    const int width = _view->width();
    constexpr int kBandHeight = 64;
    const int bandHeight = qMin(_view->height(), kBandHeight);
    QImage band((QSizeF(width, bandHeight) * ratio).toSize().expandedTo(QSize(1, 1)),
                QImage::Format_ARGB32_Premultiplied);
    band.setDevicePixelRatio(ratio);
    for (int y = 0; y < _view->height(); y += bandHeight) {
        band.fill(Qt::transparent);
        _view->render(&band, QPoint(), QRegion(0, y, width, bandHeight),
                      QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    }
    frameRendered();
}

bool FrameWatcher::eventFilter(QObject *watched, QEvent *event)
{
    // The widget window paints and flushes while it handles these events, so
    // a call queued now runs after the frame is on screen. An expose is how the
    // first frame after showing arrives; repaints come as update requests.
    switch (event->type()) {
    case QEvent::Expose:
        if (auto *window = qobject_cast<QWindow *>(watched); window && window->isExposed())
            frameRendered();
        break;
    case QEvent::UpdateRequest:
    case QEvent::Paint:
        frameRendered();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void FrameWatcher::frameRendered()
{
    if (!_callback || _postedGeneration == _generation)
        return;
    _postedGeneration = _generation;
    const quint64 generation = _generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation != _generation || !_callback)
                return;
            // Taken out first: the callback may set the next one.
            std::function<void()> callback = std::move(_callback);
            _callback = nullptr;
            callback();
        },
        Qt::QueuedConnection);
}

} // namespace tivu::engine
