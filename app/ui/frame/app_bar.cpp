/*
 * Lays out one row: back button, optional leading widget, title, an inner layout of actions and a
 * "more" button. fitActions does the core work. After any change to the leading slot, title, back
 * button, actions, size or visibility, it counts how many wanted icon actions fit beside the
 * title's minimum width, hides the rest and lists them in _overflow, from which openMoreMenu
 * builds a menu on demand. Each action made by addAction carries the kWanted property, which the
 * event filter updates when the page shows or hides it; orderTabs then makes the tab order match
 * the on-screen order.
 */
#include "ui/frame/app_bar.h"

#include "ui/buttons/icon_button.h"
#include "ui/frame/frame_texts.h"
#include "ui/frame/window_layer.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/text_style.h"
#include "ui/widgets/plain_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

namespace tivu
{

namespace
{
constexpr int kBarHeight = 56;
constexpr int kActionSide = 44;
constexpr int kActionSpacing = kit::space::hair;
// Whether the page shows an action (it may still sit in the "more" menu).
const char *const kWanted = "tivuActionWanted";
} // namespace

AppBar::AppBar(QWidget *parent)
    : QWidget(parent), _row(new QHBoxLayout(this)), _actions(new QHBoxLayout),
      _back(new IconButton(kit::icon(QStringLiteral("arrow_back"), palette::onSurface), frametexts::back(),
                           this)),
      _title(new PlainLabel(this)),
      _more(new IconButton(kit::icon(QStringLiteral("more_vert"), palette::onSurface), frametexts::more(),
                           this))
{
    setFixedHeight(kBarHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _row->setSpacing(kit::space::xxs);
    _back->setSide(44);
    _back->setVisible(false);
    connect(_back, &QAbstractButton::clicked, this, &AppBar::backClicked);
    _title->setElide(Qt::ElideRight);
    applyTextStyle(_title, TextStyle::appBar());
    // The Ignored horizontal policy lets the layout give the title any width; the explicit minimum
    // width set next keeps it from going below kMinTitleWidth.
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _title->setMinimumWidth(kMinTitleWidth);
    _actions->setSpacing(kActionSpacing);
    _more->setSide(kActionSide);
    _more->setObjectName(QStringLiteral("appBarMore"));
    _more->hide();
    // The returned menu pointer is dropped; the menu deletes itself on close.
    connect(_more, &QAbstractButton::clicked, this, [this] { openMoreMenu(); });
    _row->addWidget(_back);
    _row->addWidget(_title, 1);
    _row->addLayout(_actions);
    _row->addWidget(_more);
    updateMargins();
}

void AppBar::updateMargins()
{
    // A back button or a visible leading widget gets the narrow xs left margin; a bare title gets
    // the wider l margin.
    const bool lead = isBackVisible() || (_leading && !_leading->isHidden());
    _row->setContentsMargins(lead ? kit::space::xs : kit::space::l, 0, kit::space::xs, 0);
}

void AppBar::setTitle(const QString &title)
{
    _title->setText(title);
}

QString AppBar::title() const
{
    return _title->text();
}

void AppBar::setTitleWidget(QWidget *w)
{
    if (_titleWidget == w)
        return;
    // Passing the same widget again returns early above, so the current widget is never scheduled
    // for deletion while still in use.
    if (_titleWidget)
        _titleWidget->deleteLater();
    _titleWidget = w;
    if (w) {
        // Inserted just before the hidden text label, so the widget takes the label's place and
        // its stretch of 1.
        _row->insertWidget(_row->indexOf(_title), w, 1);
        _title->hide();
    } else {
        _title->show();
    }
    fitActions();
}

void AppBar::setLeadingWidget(QWidget *w)
{
    if (_leading == w)
        return;
    if (_leading)
        _leading->deleteLater();
    _leading = w;
    // Index 0 puts the leading widget before the back button. setBackVisible keeps the back button
    // hidden while any leading widget is set.
    if (w)
        _row->insertWidget(0, w);
    updateMargins();
    fitActions();
}

void AppBar::setBackVisible(bool visible)
{
    // Back stays hidden whenever a leading widget exists, whatever visible asks for.
    _back->setVisible(visible && !_leading);
    updateMargins();
    fitActions();
}

bool AppBar::isBackVisible() const
{
    return !_back->isHidden();
}

IconButton *AppBar::addAction(const QIcon &icon, const QString &toolTip, std::function<void()> onClick)
{
    auto *b = new IconButton(icon, toolTip, this);
    b->setSide(kActionSide);
    // An empty onClick leaves the button unconnected, so the caller may connect clicked itself.
    if (onClick)
        connect(b, &QAbstractButton::clicked, this, [f = std::move(onClick)] { f(); });
    _actions->addWidget(b);
    b->setProperty(kWanted, true);
    // The filter watches this button's ShowToParent and HideToParent events to keep kWanted
    // current.
    b->installEventFilter(this);
    _buttons << b;
    fitActions();
    return b;
}

void AppBar::addActionWidget(QWidget *w)
{
    _actions->addWidget(w);
    fitActions();
}

QList<IconButton *> AppBar::overflowActions() const
{
    QList<IconButton *> out;
    // The QPointer check drops actions deleted since the last fit.
    for (const QPointer<IconButton> &b : _overflow)
        if (b)
            out << b;
    return out;
}

QMenu *AppBar::openMoreMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("appBarMoreMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (IconButton *b : overflowActions()) {
        QAction *a = menu->addAction(b->icon(), b->toolTip());
        // Each menu item takes its text from the button's tool tip and its enabled state from the
        // moment the menu opens. Triggering it clicks the real button, so that button's own
        // clicked handlers run.
        a->setEnabled(b->isEnabled());
        connect(a, &QAction::triggered, b, [b] { b->click(); });
    }
    const QPoint at = _more->mapToGlobal(QPoint(_more->width(), _more->height()));
    // Shifting left by the menu's width lines the menu's right edge up with the right edge of the
    // "more" button, just below it.
    popupInWindow(menu, at - QPoint(menu->sizeHint().width(), 0));
    return menu;
}

int AppBar::titleMinimum() const
{
    const QWidget *t = _titleWidget ? _titleWidget : _title;
    // The largest of kMinTitleWidth, the widget's explicit minimum width and its minimum size hint
    // width.
    return qMax(kMinTitleWidth, qMax(t->minimumWidth(), t->minimumSizeHint().width()));
}

void AppBar::fitActions()
{
    // Before the bar is shown its width means nothing; the first resize fits it.
    if (_fitting || !isVisible())
        return;
    // _fitting guards against re-entry: the setVisible calls below send ShowToParent and
    // HideToParent to the filter, which must not read them as the page's wishes.
    _fitting = true;
    QList<IconButton *> wanted;
    for (const QPointer<IconButton> &b : std::as_const(_buttons))
        if (b && b->property(kWanted).toBool())
            wanted << b;

    // What the rest of the row takes: margins, leading slot, title, other action widgets.
    const QMargins m = _row->contentsMargins();
    int used = m.left() + m.right() + titleMinimum();
    // items counts the title plus each visible back or leading widget; one row spacing is charged
    // per item.
    int items = 1;
    for (QWidget *w : {static_cast<QWidget *>(_back), _leading})
        if (w && !w->isHidden()) {
            used += w->sizeHint().width();
            ++items;
        }
    for (int i = 0; i < _actions->count(); ++i) {
        QWidget *w = _actions->itemAt(i)->widget();
        auto *b = qobject_cast<IconButton *>(w);
        // Widgets from addActionWidget are charged in full. The addAction buttons are left out
        // because they are what is being fitted.
        if (w && !w->isHidden() && !(b && _buttons.contains(b))) {
            used += w->sizeHint().width() + kActionSpacing;
        }
    }
    used += _row->spacing() * items;

    const int step = kActionSide + kActionSpacing;
    const int avail = width() - used;
    int shown = int(wanted.size());
    // All wanted actions stay when they fit; otherwise one step is kept back for the "more"
    // button. With 5 wanted and avail equal to 3.5 steps, (3.5 − 1) steps truncates to 2 shown and
    // 3 go to the menu. A negative result is clamped to 0.
    if (shown * step > avail)
        shown = qMax(0, (avail - step) / step); // one place goes to the "more" button
    _overflow.clear();
    for (int i = 0; i < wanted.size(); ++i) {
        // The first actions stay on the bar and the later ones overflow, so the menu keeps their
        // order.
        wanted[i]->setVisible(i < shown);
        if (i >= shown)
            _overflow << wanted[i];
    }
    // The "more" button shows only when at least one action has overflowed.
    _more->setVisible(shown < wanted.size());
    _fitting = false;
    orderTabs();
}

void AppBar::orderTabs()
{
    // Tab follows what is on screen, left to right, whatever order the parts were made in.
    QList<QWidget *> line;
    // The nested _actions layout is expanded in place, so its widgets take their on-screen
    // position in the chain.
    for (int i = 0; i < _row->count(); ++i) {
        QLayoutItem *item = _row->itemAt(i);
        if (item->widget())
            line << item->widget();
        else if (item->layout() == _actions)
            for (int j = 0; j < _actions->count(); ++j)
                if (QWidget *w = _actions->itemAt(j)->widget())
                    line << w;
    }
    // Pairwise setTabOrder links each widget to the one on its right.
    for (int i = 1; i < line.size(); ++i)
        QWidget::setTabOrder(line[i - 1], line[i]);
}

void AppBar::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    fitActions();
}

void AppBar::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // fitActions does nothing while the bar is hidden, so the first show performs the first real
    // fit.
    fitActions();
}

bool AppBar::eventFilter(QObject *o, QEvent *e)
{
    // The page showing or hiding an action is its wish; the bar's own hiding is not.
    if (!_fitting && (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent)) {
        auto *b = qobject_cast<IconButton *>(o);
        if (b && _buttons.contains(b)) {
            // These events come from setVisible on the button itself, not from the bar being shown
            // or hidden. The new visibility is stored as the page's wish and the actions are
            // refitted.
            b->setProperty(kWanted, e->type() == QEvent::ShowToParent);
            fitActions();
        }
    }
    return QWidget::eventFilter(o, e);
}

QSize AppBar::sizeHint() const
{
    // The width comes from the default hint; the height is always kBarHeight.
    return {QWidget::sizeHint().width(), kBarHeight};
}

void AppBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette::surface);
}

} // namespace tivu
