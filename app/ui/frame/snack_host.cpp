/*
 * Runs one message bar at a time over its parent widget. show, showError and showWithAction wrap
 * their arguments in an Item and enqueue it. showNext moves the queue's front into _current, fills
 * the label and button, places the bar and starts a single-shot timer whose timeout calls
 * dismissCurrent, which hides the bar and calls showNext again. setHeld interrupts this loop by
 * pushing the current bar back to the front of the queue. place is rerun on parent resizes and
 * focus changes, and the newest host is kept in g_appHost as the target of the core sink.
 */
#include "ui/frame/snack_host.h"

#include "ui/frame/window_layer.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/text_button.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

namespace tivu
{

namespace
{
// Changed only through setTimeScale; showNext multiplies every bar's duration by it.
double g_timeScale = 1.0;
// A guarded pointer, so appHost yields nullptr once that host is destroyed.
QPointer<SnackHost> g_appHost;
// Bars are at most 560 px wide; 12 px is both the side margin on narrow parents and the gap above
// the bottom edge or a kept-clear widget.
constexpr int kMaxWidth = 560;
constexpr int kSnackMargin = 12;
} // namespace

// Starts hidden and transparent to clicks, and registers as the application sink at once, so a
// host constructed later replaces this one as showAppSnack's target.
SnackHost::SnackHost(QWidget *parent)
    : QWidget(parent), _timer(new QTimer(this)), _label(new PlainLabel(this)),
      _action(new TextButton({}, palette::primary, this))
{
    // Single-shot, so each bar ends once; showNext restarts it for the next bar.
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &SnackHost::dismissCurrent);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(16, 13, 16, 13);
    _label->setWordWrap(true);
    _label->setPixelSize(14);
    _label->setColor(palette::onSurface);
    lay->addWidget(_label, 1);
    lay->addWidget(_action);
    _action->hide();
    connect(_action, &QAbstractButton::clicked, this, &SnackHost::runAction);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // This filter on the parent is what lets eventFilter re-place the bar when the parent is
    // resized.
    if (parent)
        parent->installEventFilter(this);
    // Qualified because the member show(text, ms) hides the base class's show and hide names, here
    // and throughout.
    QWidget::hide();
    installAsAppSink();
    // Focus moving into or out of a text field can change where the bar must sit.
    connect(qApp, &QApplication::focusChanged, this, &SnackHost::updatePlace);
}

SnackHost::~SnackHost()
{
    // Only the host that is the current sink clears it; destroying an older host leaves the newer
    // sink in place.
    if (g_appHost == this) {
        setSnackSink({});
        g_appHost = nullptr;
    }
}

void SnackHost::installAsAppSink()
{
    g_appHost = this;
    // The sink holds a guarded pointer, so a message arriving after this host is deleted does
    // nothing.
    QPointer<SnackHost> self(this);
    setSnackSink([self](const QString &text, int ms) {
        if (self)
            self->show(text, ms);
    });
}

SnackHost *SnackHost::appHost()
{
    return g_appHost.data();
}

void SnackHost::setTimeScale(double factor)
{
    // Zero or negative factors fall back to 1.0; for example, setTimeScale(0) restores real
    // durations.
    g_timeScale = factor > 0 ? factor : 1.0;
}

double SnackHost::timeScale()
{
    return g_timeScale;
}

SnackHost *SnackHost::of(const QWidget *w)
{
    // A host in w's frame wins; a null w or a widget outside any frame falls to the application
    // host.
    if (SnackHost *host = windowLayer<SnackHost>(w))
        return host;
    return appHost();
}

void SnackHost::show(const QString &text, int ms)
{
    Item item;
    item.text = text;
    item.ms = ms;
    enqueue(std::move(item));
}

void SnackHost::showError(const QString &text, int ms)
{
    Item item;
    item.text = text;
    item.ms = ms;
    item.error = true;
    enqueue(std::move(item));
}

void SnackHost::showWithAction(const QString &text, int ms, const QString &actionText, const QObject *context,
                               std::function<void()> action)
{
    Item item;
    item.text = text;
    item.ms = ms;
    item.actionText = actionText;
    item.context = context;
    item.action = std::move(action);
    enqueue(std::move(item));
}

TextButton *SnackHost::actionButton() const
{
    return _showing && _current.action ? _action : nullptr;
}

void SnackHost::runAction()
{
    if (!_showing || !_current.action)
        return;
    // Copied before dismissCurrent, which resets _current and may already show the next bar.
    const std::function<void()> action = _current.action;
    const bool alive = !_current.context.isNull();
    dismissCurrent();
    // A bar whose context object has died is still dismissed, but its action does not run.
    if (alive)
        action();
}

void SnackHost::enqueue(Item item)
{
    _queue.push_back(std::move(item));
    // While a bar is on screen the new item waits until the current bar's timer ends it.
    if (!_showing)
        showNext();
}

QString SnackHost::currentText() const
{
    return _showing ? _current.text : QString();
}

QStringList SnackHost::queuedTexts() const
{
    QStringList out;
    for (const Item &i : _queue)
        out << i.text;
    return out;
}

void SnackHost::setHeld(bool held)
{
    if (_held == held)
        return;
    _held = held;
    // The remaining time is dropped, and no barHidden is emitted for the bar sent back to the
    // queue.
    if (held && _showing) {
        // Shown again in full once the hold ends.
        _timer->stop();
        _showing = false;
        _queue.push_front(std::move(_current));
        _current = {};
        QWidget::hide();
    }
    if (!held && !_showing)
        showNext();
}

void SnackHost::showNext()
{
    // While held, nothing shows even with items queued; setHeld(false) calls back here.
    if (_queue.empty() || _held)
        return;
    _current = std::move(_queue.front());
    _queue.pop_front();
    _showing = true;
    _label->setText(_current.text);
    const bool hasAction = bool(_current.action);
    _action->setText(_current.actionText);
    _action->setVisible(hasAction);
    // Only a bar with an action takes clicks; the others let them through.
    setAttribute(Qt::WA_TransparentForMouseEvents, !hasAction);
    place();
    QWidget::show();
    raise();
    update();
    // Scaled duration, at least 1 ms: 3000 ms at scale 0.01 gives 30 ms, and 0 ms gives 1 ms.
    _timer->start(qMax(1, int(_current.ms * g_timeScale)));
    Q_EMIT barShown(_current.text, _current.ms);
}

void SnackHost::dismissCurrent()
{
    if (!_showing)
        return;
    _timer->stop();
    _showing = false;
    // The text is saved before _current is reset so that barHidden can report it.
    const QString gone = _current.text;
    _current = {};
    QWidget::hide();
    Q_EMIT barHidden(gone);
    showNext();
}

void SnackHost::clear()
{
    // Unlike dismissCurrent, this calls no showNext, since the queue is already empty.
    _queue.clear();
    _timer->stop();
    if (_showing) {
        _showing = false;
        const QString gone = _current.text;
        _current = {};
        QWidget::hide();
        Q_EMIT barHidden(gone);
    }
}

void SnackHost::place()
{
    QWidget *p = parentWidget();
    if (!p)
        return;
    // For example, a 400 px parent gives 376 px, and a 1000 px parent gives 560 px.
    const int w = qMin(kMaxWidth, p->width() - 2 * kSnackMargin);
    const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : sizeHint().height();
    int bottom = p->height();
    // bottom becomes the top of the highest visible kept-clear descendant; for example, a 62 px
    // tab bar at the foot of a 700 px parent gives 638.
    for (const QWidget *c : p->findChildren<QWidget *>())
        if (c->isVisible() && c->property(kKeepClearOfBars).toBool())
            bottom = qMin(bottom, c->mapTo(p, QPoint(0, 0)).y());
    QRect r((p->width() - w) / 2, bottom - h - kSnackMargin, w, h);
    // The field being typed in stays readable: the bar goes above it.
    const QWidget *f = QApplication::focusWidget();
    if (f && f != this && p->isAncestorOf(f) && f->isVisible() &&
        (qobject_cast<const QLineEdit *>(f) || qobject_cast<const QAbstractSpinBox *>(f) ||
         qobject_cast<const QTextEdit *>(f) || qobject_cast<const QPlainTextEdit *>(f))) {
        const QRect fr(f->mapTo(p, QPoint(0, 0)), f->size());
        // The bar moves only on overlap, and then its bottom ends 12 px above the field's top.
        if (fr.intersects(r))
            r.moveBottom(fr.top() - 1 - kSnackMargin);
    }
    setGeometry(r);
}

void SnackHost::updatePlace()
{
    if (_showing)
        place();
}

bool SnackHost::eventFilter(QObject *o, QEvent *e)
{
    if (o == parentWidget() && e->type() == QEvent::Resize && _showing)
        place();
    return QWidget::eventFilter(o, e);
}

void SnackHost::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // After clear or dismiss, _current is empty, so the default background is used.
    p.setBrush(_current.error ? kit::errorBar : palette::snackBackground);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
}

void showSnack(const QWidget *context, const QString &text, int ms)
{
    // With no host found, the message is dropped.
    if (SnackHost *h = SnackHost::of(context))
        h->show(text, ms);
}

void showErrorSnack(const QWidget *context, const QString &text, int ms)
{
    if (SnackHost *h = SnackHost::of(context))
        h->showError(text, ms);
}

} // namespace tivu
