/*
 * A Page is a vertical layout with an AppBar on top and a stretched body below, and most setters
 * forward to the bar. The navigator sets and clears _stack; navigator(), isShown, finish, back and
 * the back-button state all go through it. followConnection watches the service for connection
 * changes and runs the page's reload at once if the page is on top. Otherwise it leaves a flag
 * that showEvent picks up at the next showing.
 */
#include "ui/frame/page.h"

#include "core/service/tivu_service.h"
#include "ui/buttons/icon_button.h"
#include "ui/frame/app_bar.h"
#include "ui/style/palette.h"

#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tivu
{

Page::Page(QWidget *parent) : Page(QString(), parent) {}

Page::Page(const QString &title, QWidget *parent)
    : QWidget(parent), _layout(new QVBoxLayout(this)), _bar(new AppBar(this)), _body(new QWidget(this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    _layout->addWidget(_bar);
    _layout->addWidget(_body, 1);
    _bar->setTitle(title);
    // The back button goes through back(), which refuses to remove the first page.
    connect(_bar, &AppBar::backClicked, this, &Page::back);
}

Page::~Page() = default;

void Page::setTitle(const QString &title)
{
    _bar->setTitle(title);
}

QString Page::title() const
{
    return _bar->title();
}

void Page::setTitleWidget(QWidget *w)
{
    _bar->setTitleWidget(w);
}

void Page::setLeadingWidget(QWidget *w)
{
    _bar->setLeadingWidget(w);
    updateBackButton();
}

void Page::setBackEnabled(bool enabled)
{
    _backEnabled = enabled;
    updateBackButton();
}

bool Page::isBackShown() const
{
    // A hidden app bar means no back button, so Escape and Alt+Left do not go back on such a page.
    return !_bar->isHidden() && _bar->isBackVisible();
}

IconButton *Page::addAction(const QIcon &icon, const QString &toolTip, std::function<void()> onClick)
{
    return _bar->addAction(icon, toolTip, std::move(onClick));
}

void Page::addActionWidget(QWidget *w)
{
    _bar->addActionWidget(w);
}

void Page::setAppBarVisible(bool visible)
{
    _bar->setVisible(visible);
}

void Page::setBody(QWidget *w)
{
    // A null body, or the current one, is ignored.
    if (!w || w == _body)
        return;
    // The layout hands back the old body's item; it is ours to delete.
    delete _layout->replaceWidget(_body, w);
    _body->deleteLater();
    _body = w;
    w->setParent(this);
    // Shown with the page. A show() now would polish and lay out w before the
    // page is in place and has its size, only for both to be redone then.
    if (w->isHidden())
        w->show();
}

Navigator *Page::navigator() const
{
    return _stack ? _stack->navigator() : nullptr;
}

bool Page::isInStack() const
{
    return _stack != nullptr;
}

bool Page::isShown() const
{
    // Pages below the top are hidden by the navigator; being on top also requires the page itself
    // to be visible.
    return _stack && _stack->top() == this && isVisible();
}

void Page::followConnection(std::function<void()> load, std::function<void()> refresh)
{
    _reload = std::move(load);
    // Every change of the connection state notes the profile list.
    connect(&tivu(), &TivuService::delta, this,
            [this, refresh = std::move(refresh), was = tivu().connected](const ServiceDelta &what) mutable {
                if (!what.touchesList(ServiceDelta::Profile))
                    return;
                const bool now = tivu().connected;
                if (now == was)
                    return;
                was = now;
                if (refresh)
                    refresh();
                // Going offline runs only refresh; there is nothing to load.
                if (!now)
                    return;
                if (isShown()) {
                    if (_reload)
                        _reload();
                } else {
                    // A covered page sets a flag that showEvent reads when the page next comes to
                    // the top.
                    _reloadWhenShown = true;
                }
            });
}

void Page::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The flag stays set if the page shows while offline or not on top, so a later showing
    // retries.
    if (!_reloadWhenShown || !tivu().connected || !isShown())
        return;
    _reloadWhenShown = false;
    if (_reload)
        _reload();
}

void Page::finish(const QVariant &result)
{
    // Outside a stack this does nothing; the navigator's remove also returns false when this is
    // the last page.
    if (_stack)
        _stack->remove(this, result);
}

void Page::back()
{
    // The first page in the stack (index 0) never leaves through back.
    if (_stack && _backEnabled && _stack->indexOf(this) > 0)
        _stack->remove(this, {});
}

namespace
{

bool isTextInput(const QWidget *w)
{
    // Read-only editors are skipped; spin boxes count whatever their state.
    if (const auto *e = qobject_cast<const QLineEdit *>(w))
        return !e->isReadOnly();
    if (const auto *e = qobject_cast<const QTextEdit *>(w))
        return !e->isReadOnly();
    if (const auto *e = qobject_cast<const QPlainTextEdit *>(w))
        return !e->isReadOnly();
    return qobject_cast<const QAbstractSpinBox *>(w) != nullptr;
}

} // namespace

void Page::focusFirstField()
{
    const auto usable = [this](const QWidget *w) {
        return w && w->isEnabled() && w->isVisibleTo(this) && (w->focusPolicy() & Qt::TabFocus);
    };
    QWidget *target = nullptr;
    // _initialFocus wins when it is enabled and visible within the page; its focus policy is not
    // checked.
    if (_initialFocus && _initialFocus->isEnabled() && _initialFocus->isVisibleTo(this))
        target = _initialFocus;
    // The walk follows the focus chain until it returns to the page, and it stops at the first
    // usable text input.
    for (QWidget *w = nextInFocusChain(); !target && w && w != this; w = w->nextInFocusChain())
        if (isAncestorOf(w) && usable(w) && isTextInput(w))
            target = w;
    (target ? target : this)->setFocus(Qt::OtherFocusReason);
}

void Page::updateBackButton()
{
    // This is the same condition back() uses, so the button shows exactly when back() would act.
    _bar->setBackVisible(_backEnabled && _stack && _stack->indexOf(this) > 0);
}

bool Page::isBackKey(const QKeyEvent *e)
{
    // The modifiers must match exactly: Shift+Escape or Ctrl+Alt+Left do not count.
    return (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) ||
           (e->key() == Qt::Key_Left && e->modifiers() == Qt::AltModifier);
}

void Page::keyPressEvent(QKeyEvent *e)
{
    if (isBackKey(e) && isBackShown()) {
        e->accept();
        back();
        return;
    }
    // Keys go to QWidget when the back button is not shown, so they propagate to the parent.
    QWidget::keyPressEvent(e);
}

void Page::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette::pageBackground);
}

} // namespace tivu
