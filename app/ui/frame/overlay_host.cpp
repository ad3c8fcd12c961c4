/*
 * Each Overlay is a scrim-painted child that covers the host. It holds one rounded OverlayPanel
 * with the caller's content in a layout without margins. Overlay::place sizes and positions that
 * panel from the content's size hint, and it runs again on every resize and on every layout
 * request the content posts. OverlayHost keeps its overlays as guarded pointers, oldest first, and
 * it is shown only while some overlay is shown. When an overlay closes, the host forgets it and
 * hands focus to the next top overlay, or to the widget that had focus before the overlay opened.
 */
#include "ui/frame/overlay_host.h"

#include "ui/frame/focus_cycle.h"
#include "ui/frame/window_layer.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

constexpr int kMargin = kit::space::xxxl; // least space between a dialog and the window edge
constexpr int kDialogMaxWidth = 440;
constexpr int kSheetMaxWidth = 640;
constexpr int kRadius = 16;

// The rounded surface that holds an overlay's content.
class OverlayPanel : public QWidget
{
public:
    OverlayPanel(Overlay::Kind kind, QWidget *parent) : QWidget(parent), _kind(kind) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF r = rect();
        if (_kind == Overlay::Kind::Sheet) {
            // Round the top corners only; the sheet sits on the window's bottom edge.
            path.addRoundedRect(r.adjusted(0, 0, 0, kRadius), kRadius, kRadius);
            // The rounded rect reaches kRadius below the widget. Clipping it to the widget's own
            // rect cuts off its rounded bottom corners, which leaves them square.
            path = path.intersected([&] {
                QPainterPath clip;
                clip.addRect(r);
                return clip;
            }());
        } else {
            path.addRoundedRect(r, kRadius, kRadius);
        }
        p.fillPath(path, palette::surface);
    }
    // Presses on the panel are accepted here so they do not propagate to the Overlay, where they
    // would count as scrim clicks.
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }

private:
    Overlay::Kind _kind;
};

} // namespace

Overlay::Overlay(Kind kind, QWidget *content, QWidget *host)
    : QWidget(host), _kind(kind), _panel(new OverlayPanel(kind, this))
{
    // A click on the scrim gives the overlay the focus, so that key presses such as Escape reach
    // its keyPressEvent.
    setFocusPolicy(Qt::ClickFocus);
    auto *lay = new QVBoxLayout(_panel);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(content);
    // When the content posts LayoutRequest because its size needs changed, eventFilter re-runs
    // place().
    content->installEventFilter(this);
}

void Overlay::place()
{
    QWidget *content = _panel->layout()->itemAt(0) ? _panel->layout()->itemAt(0)->widget() : nullptr;
    // With no content, the panel falls back to 320x120.
    const QSize hint = content ? content->sizeHint().expandedTo(content->minimumSizeHint()) : QSize(320, 120);
    if (_kind == Kind::Dialog) {
        const int maxW = qMax(200, width() - 2 * kMargin);
        // A dialog is at least 300 and at most 440 wide, and never wider than the host minus both
        // margins. For example, a hint of 250 gives 300 and a hint of 500 gives 440.
        const int w = qMin(qMin(qMax(hint.width(), 300), kDialogMaxWidth), maxW);
        int h = content && content->hasHeightForWidth() ? content->heightForWidth(w) : hint.height();
        // The height is at least 60 but capped at the host height minus both margins, and the
        // panel is centred.
        h = qMin(qMax(h, 60), height() - 2 * kMargin);
        _panel->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    } else {
        const int w = qMin(width(), kSheetMaxWidth);
        int h = content && content->hasHeightForWidth() ? content->heightForWidth(w) : hint.height();
        // A sheet sits on the bottom edge, centred, up to 640 wide. Its height is between 48 and
        // 90% of the host: on a host 500 high, a hint of 600 becomes 450.
        h = qMin(qMax(h, 48), int(height() * 0.9));
        _panel->setGeometry((width() - w) / 2, height() - h, w, h);
    }
}

void Overlay::close()
{
    // Repeated calls, such as Escape followed by a slot, do nothing, so closed() is emitted once.
    if (_closed)
        return;
    _closed = true;
    hide();
    Q_EMIT closed();
    // Deletion is deferred, so the overlay still exists for the slots that closed() runs.
    deleteLater();
}

void Overlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), kit::scrim);
}

void Overlay::mousePressEvent(QMouseEvent *e)
{
    e->accept();
    // The press is accepted even when the overlay is not dismissible, so it stops here instead of
    // propagating to the host.
    if (_dismissible && !_panel->geometry().contains(e->position().toPoint()))
        close();
}

void Overlay::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && _dismissible) {
        e->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void Overlay::resizeEvent(QResizeEvent *)
{
    place();
}

bool Overlay::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::LayoutRequest)
        place();
    // The event is passed on unchanged; placing the panel only observes it.
    return QWidget::eventFilter(o, e);
}

bool Overlay::focusNextPrevChild(bool next)
{
    // Keep Tab inside the overlay: the pages beneath are out of reach while it is open.
    cycleFocus(this, next, window());
    // Returning true tells Qt the move is handled. The candidates must be visible up to the
    // window, not just within the overlay.
    return true;
}

OverlayHost::OverlayHost(QWidget *parent) : QWidget(parent)
{
    // The host stays hidden until the first overlay opens.
    hide();
}

Overlay *OverlayHost::open(QWidget *content, Overlay::Kind kind)
{
    auto *o = new Overlay(kind, content, this);
    // This is captured before the new overlay takes the focus. It is a QPointer, so a widget
    // deleted in the meantime is never refocused.
    QPointer<QWidget> restore = QApplication::focusWidget();
    connect(o, &Overlay::closed, this, [this, o, restore] {
        forget(o);
        if (Overlay *t = top())
            t->setFocus(Qt::OtherFocusReason);
        else if (restore && restore->isVisible() && restore->isEnabled())
            restore->setFocus(Qt::OtherFocusReason);
    });
    // The host is shown and raised above its siblings first. Then the overlay is sized to the
    // host, and only then is its panel placed.
    _open.emplace_back(o);
    show();
    raise();
    o->setGeometry(rect());
    o->show();
    o->raise();
    o->place();
    // The first field or button gets the keyboard, so Escape and Enter reach the overlay.
    o->setFocus(Qt::OtherFocusReason);
    // The overlay holds the focus at this point and is not in its own chain, so cycleFocus starts
    // at the first Tab-reachable widget.
    o->focusNextPrevChild(true);
    // The count includes overlays that are put aside.
    Q_EMIT countChanged(count());
    return o;
}

Overlay *OverlayHost::top() const
{
    // The search goes newest first and skips deleted, closed and held overlays.
    for (auto it = _open.rbegin(); it != _open.rend(); ++it)
        if (*it && !(*it)->isClosed() && !(*it)->_held)
            return it->data();
    return nullptr;
}

bool OverlayHost::anyShown() const
{
    return top() != nullptr;
}

void OverlayHost::holdOpen()
{
    for (const auto &o : _open) {
        if (o && !o->_held) {
            // _held marks the overlays for releaseHeld. Overlays opened later carry no mark, so
            // they are not affected.
            o->_held = true;
            o->hide();
        }
    }
    hide();
}

void OverlayHost::releaseHeld()
{
    bool any = false;
    for (const auto &o : _open) {
        if (o && o->_held) {
            o->_held = false;
            o->show();
            any = true;
        }
    }
    // The host stays hidden when nothing was held, or when every overlay that came back is already
    // closed.
    if (!any || !anyShown())
        return;
    show();
    raise();
    if (Overlay *t = top())
        t->setFocus(Qt::OtherFocusReason);
}

void OverlayHost::closeAll()
{
    // A copy is iterated because each close() emits closed(), and forget then erases from _open
    // during the loop. Overlays close newest first.
    const auto open = _open;
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (*it)
            (*it)->close();
}

void OverlayHost::forget(Overlay *o)
{
    // This also drops pointers to overlays that are already deleted.
    std::erase_if(_open, [o](const QPointer<Overlay> &p) { return !p || p == o; });
    // Overlays put aside stay hidden: the host would cover the page with nothing on it.
    if (!anyShown())
        hide();
    Q_EMIT countChanged(count());
}

void OverlayHost::resizeEvent(QResizeEvent *)
{
    // Held overlays are resized as well, so they fit the host when they come back; each resize
    // re-places its panel.
    for (const auto &o : _open)
        if (o)
            o->setGeometry(rect());
}

OverlayHost *OverlayHost::of(const QWidget *w)
{
    return windowLayer<OverlayHost>(w);
}

} // namespace tivu
