/*
 * Holds the navigator, overlay host and snack host as children and keeps their stacking fixed
 * through restack(), with the snack host always on top. An optional lock layer is reparented into
 * the frame beneath the snacks. Its Show and Hide events, caught by an event filter, drive
 * lockChanged(), which disables the navigator and overlay while the layer is visible and pulls
 * focus into it. An application-wide filter also catches wheel events aimed at this window and
 * clears stale hover state once the event loop turns.
 */
#include "ui/frame/app_frame.h"

#include "ui/frame/navigator.h"
#include "ui/frame/overlay_host.h"
#include "ui/frame/pointer_hover.h"
#include "ui/frame/snack_host.h"
#include "ui/style/palette.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QTimer>

namespace tivu
{

AppFrame::AppFrame(QWidget *parent)
    : QWidget(parent), _navigator(new Navigator(this)), _overlay(new OverlayHost(this)),
      _snacks(new SnackHost(this))
{
    // A bar shown on one page keeps clear of the next page's tab bar and fields.
    connect(_navigator, &Navigator::pagesChanged, _snacks, &SnackHost::updatePlace);
    // A wheel scroll moves rows from under the pointer without telling them.
    qApp->installEventFilter(this);
    restack();
}

AppFrame *AppFrame::of(const QWidget *w)
{
    // Walks up from w itself through its parents and returns the nearest AppFrame. The const_cast
    // is needed only because qobject_cast takes a non-const pointer.
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (auto *f = qobject_cast<AppFrame *>(const_cast<QWidget *>(p)))
            return f;
    return nullptr;
}

void AppFrame::setLockLayer(QWidget *layer)
{
    if (_lock == layer)
        return;
    if (_lock) {
        _lock->removeEventFilter(this);
        // The filter is removed before deleteLater, so the old layer's later Show and Hide events
        // no longer reach lockChanged.
        _lock->deleteLater();
    }
    _lock = layer;
    if (layer) {
        // WA_WState_ExplicitShowHide tells a layer hidden on purpose from one never shown. Only an
        // explicitly hidden layer stays hidden; a fresh layer becomes visible.
        const bool hidden = layer->isHidden() && layer->testAttribute(Qt::WA_WState_ExplicitShowHide);
        layer->setParent(this);
        layer->setGeometry(rect());
        layer->installEventFilter(this);
        // Reparenting hides a widget; keep the owner's choice of visibility.
        layer->setVisible(!hidden);
    }
    restack();
    // This also runs when layer is nullptr, so removing the lock re-enables the navigator and
    // overlay.
    lockChanged();
}

bool AppFrame::isLocked() const
{
    return _lock && !_lock->isHidden();
}

void AppFrame::restack()
{
    _navigator->lower();
    _overlay->stackUnder(_snacks);
    if (_lock)
        _lock->stackUnder(_snacks);
    _snacks->raise();
}

void AppFrame::lockChanged()
{
    const bool locked = isLocked();
    _navigator->setEnabled(!locked);
    _overlay->setEnabled(!locked);
    if (locked) {
        _lock->raise();
        _snacks->raise();
        // Focus moves into the lock only when it is not already inside it, which keeps a field the
        // user is typing in focused.
        if (!_lock->isAncestorOf(focusWidget()))
            _lock->setFocus(Qt::OtherFocusReason);
    }
}

bool AppFrame::eventFilter(QObject *o, QEvent *e)
{
    if (o == _lock && (e->type() == QEvent::Show || e->type() == QEvent::Hide))
        lockChanged();
    // Only wheel events on widgets in this frame's window count. singleShot(0) runs dropStaleHover
    // after the wheel has scrolled, when the rows have moved under the pointer.
    if (e->type() == QEvent::Wheel && o->isWidgetType() && static_cast<QWidget *>(o)->window() == window())
        QTimer::singleShot(0, this, [this] { dropStaleHover(this); });
    return QWidget::eventFilter(o, e);
}

void AppFrame::resizeEvent(QResizeEvent *)
{
    const QRect r = rect();
    // The navigator, overlay and lock layer are kept frame-sized here; the snack host is left to
    // place itself.
    _navigator->setGeometry(r);
    _overlay->setGeometry(r);
    if (_lock)
        _lock->setGeometry(r);
}

void AppFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette::pageBackground);
}

} // namespace tivu
