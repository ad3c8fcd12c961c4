/*
 * Builds the shared frame of the sign-in pages and holds their request state. The constructor puts
 * a width-capped column between stretches on a scrolling canvas and fills it with the brand, the
 * tag line and the title. Pages then append their children through addChild and the form-line and
 * main-button helpers. beginRequest, setBusy and setError drive the main button and the error line
 * around a request, and enterSession finishes a successful reply. The app bar is synced on polish,
 * on show and on every later change of the navigator's stack.
 */
#include "auth/sign_in/auth_shell.h"

#include "auth/auth.h"
#include "auth/sign_in/auth_canvas.h"
#include "auth/sign_in/auth_style.h"
#include "auth/sign_in/sign_in_texts.h"
#include "ui/buttons/busy_button.h"
#include "ui/frame/navigator.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/brand_title.h"
#include "ui/widgets/plain_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tivu
{

AuthShell::AuthShell(const QString &title, QWidget *parent) : Page(parent)
{
    const AuthCanvas canvas = _authCanvas(24, this);
    // Nothing scrolls sideways; a narrow window squeezes the column instead.
    canvas.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBody(canvas.scroll);

    QVBoxLayout *rows = canvas.column;
    auto *cols = new QHBoxLayout;
    _columnWidget = new QWidget(canvas.scroll->widget());
    _columnWidget->setMaximumWidth(kMaxWidth);
    _columnWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    cols->addStretch(1);
    // With factors 1:100:1 the column takes nearly all free width up to kMaxWidth; beyond that the
    // two stretches split the rest. For example, 1000 wide minus 48 of margins leaves 952: the
    // column gets 420 and each side 266.
    cols->addWidget(_columnWidget, 100);
    cols->addStretch(1);
    // The vertical stretches centre the whole block while it is shorter than the view.
    rows->addStretch(1);
    rows->addLayout(cols);
    rows->addStretch(1);

    _column = new QVBoxLayout(_columnWidget);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(kit::space::ml);
    auto *brand = new QWidget(_columnWidget);
    auto *brandRows = new QVBoxLayout(brand);
    brandRows->setContentsMargins(0, 0, 0, 0);
    brandRows->setSpacing(kit::space::xxs);
    brandRows->addWidget(brandTitle(40, brand), 0, Qt::AlignHCenter);
    PlainLabel *tag = styledLabel(signintexts::tagLine(), authstyle::kTagLine, brand);
    tag->setAlignment(Qt::AlignHCenter);
    brandRows->addWidget(tag);
    _column->addWidget(brand);
    // Added on top of the column's spacing, so the title stands further from the brand.
    _column->addSpacing(kit::space::sm);
    PlainLabel *heading = styledLabel(title, authstyle::kPageTitle, _columnWidget);
    heading->setWordWrap(true);
    _column->addWidget(heading);
}

QString AuthShell::errorText() const
{
    return _shownText(_error);
}

void AuthShell::addChild(QWidget *w)
{
    _column->addWidget(w);
}

void AuthShell::insertChild(QWidget *before, QWidget *w)
{
    const int at = _column->indexOf(before);
    // A before not in the column (index -1) makes the child go at the end.
    _column->insertWidget(at < 0 ? _column->count() : at, w);
}

PlainLabel *AuthShell::addFormLine(const QColor &colour)
{
    PlainLabel *l = styledLabel({}, authstyle::formLine(colour), _columnWidget);
    l->setWordWrap(true);
    // Stays hidden until _setFormText gives it text.
    l->hide();
    addChild(l);
    return l;
}

PlainLabel *AuthShell::addErrorLine()
{
    // Only the last line made here is remembered; setError writes to it.
    _error = addFormLine(palette::error);
    return _error;
}

BusyButton *AuthShell::addMainButton(const QString &text)
{
    _mainButton = new BusyButton(text, _columnWidget);
    addChild(_mainButton);
    return _mainButton;
}

void AuthShell::setError(const QString &text)
{
    _setFormText(_error, text);
}

void AuthShell::setBusy(bool busy)
{
    _busy = busy;
    // Needs addMainButton to have run first; _mainButton starts null.
    _mainButton->setBusy(busy);
}

bool AuthShell::beginRequest()
{
    // While busy, it returns without touching the error line.
    if (_busy)
        return false;
    setBusy(true);
    setError({});
    return true;
}

bool AuthShell::enterSession(const AuthResult &r)
{
    // A failure returns false so the caller can show its own error text.
    if (!r.is200() || !r.flag("ok"))
        return false;
    const std::optional<SessionIdentity> id = sessionFromReply(r);
    // A success with no usable identity counts as handled: no error shows and the page stays.
    if (!id)
        return true;
    // If the session cannot be saved, the page stays and says so.
    if (!_saveSession(*id)) {
        setError(signintexts::sessionNotSaved());
        return true;
    }
    _goHome(this);
    return true;
}

void AuthShell::showEvent(QShowEvent *e)
{
    syncAppBar();
    // Replacing the whole stack shows this page while the old ones still lie
    // below it, so the bar follows the stack, not only the moment of showing.
    if (!_followsStack && navigator()) {
        // The flag keeps each later show from adding another connection.
        _followsStack = true;
        connect(navigator(), &Navigator::pagesChanged, this, &AuthShell::syncAppBar);
    }
    Page::showEvent(e);
}

bool AuthShell::event(QEvent *e)
{
    // A window's first frame may be drawn before it is shown (off screen);
    // every widget is polished first, so the bar is right in that frame too.
    if (e->type() == QEvent::Polish)
        syncAppBar();
    return Page::event(e);
}

// An index of 0, or -1 when the page is not in the stack, hides the bar, as does a missing
// navigator.
void AuthShell::syncAppBar()
{
    // The bar carries only the back button, so the first page goes without it.
    setAppBarVisible(navigator() && navigator()->indexOf(this) > 0);
}

QString _shownText(const PlainLabel *line)
{
    return line->isHidden() ? QString() : line->text();
}

void _setFormText(PlainLabel *label, const QString &text)
{
    label->setText(text);
    // Any text shows the line and an empty one hides it, so setError({}) clears and hides.
    label->setVisible(!text.isEmpty());
}

// The caller fills g->layout(); zero margins keep the group flush with the column's other
// children.
QWidget *_group(int spacing, QWidget *parent)
{
    auto *g = new QWidget(parent);
    auto *rows = new QVBoxLayout(g);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(spacing);
    return g;
}

} // namespace tivu
