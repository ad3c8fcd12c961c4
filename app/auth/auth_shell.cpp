#include "auth/auth_shell.h"

#include "auth/texts.h"
#include "ui/navigator.h"
#include "ui/palette.h"
#include "ui/plain_label.h"
#include "ui/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tivu
{

AuthShell::AuthShell(const QString &title, QWidget *parent) : Page(parent)
{
    // Built from the top down, every widget inside its final parent, and the
    // scroll area takes its canvas while it is still empty: moving a filled
    // subtree restyles all of it, and the scroll area would measure it at once.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);

    auto *canvas = new QWidget(scroll->viewport());
    canvas->setAutoFillBackground(false);
    scroll->setWidget(canvas);
    setBody(scroll);

    auto *rows = new QVBoxLayout(canvas);
    rows->setContentsMargins(24, 24, 24, 24);
    auto *cols = new QHBoxLayout;
    _columnWidget = new QWidget(canvas);
    _columnWidget->setMaximumWidth(kMaxWidth);
    _columnWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    cols->addStretch(1);
    cols->addWidget(_columnWidget, 100);
    cols->addStretch(1);
    rows->addStretch(1);
    rows->addLayout(cols);
    rows->addStretch(1);

    _column = new QVBoxLayout(_columnWidget);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(14);
    auto *brand = new QWidget(_columnWidget);
    auto *brandRows = new QVBoxLayout(brand);
    brandRows->setContentsMargins(0, 0, 0, 0);
    brandRows->setSpacing(4);
    brandRows->addWidget(brandTitle(40, brand), 0, Qt::AlignHCenter);
    auto *tag = new PlainLabel(authtext::tagLine(), brand);
    tag->setAlignment(Qt::AlignHCenter);
    tag->setColor(theme::kMutedText);
    tag->setPixelSize(14);
    brandRows->addWidget(tag);
    _column->addWidget(brand);
    _column->addSpacing(10);
    _title = new PlainLabel(title, _columnWidget);
    _title->setColor(palette::onSurface);
    _title->setPixelSize(24, QFont::Bold);
    _title->setWordWrap(true);
    _column->addWidget(_title);
}

QString AuthShell::shellTitle() const
{
    return _title->text();
}

void AuthShell::addChild(QWidget *w)
{
    _column->addWidget(w);
}

void AuthShell::insertChild(QWidget *before, QWidget *w)
{
    const int at = _column->indexOf(before);
    _column->insertWidget(at < 0 ? _column->count() : at, w);
}

void AuthShell::addSpacing(int px)
{
    _column->addSpacing(px);
}

void AuthShell::showEvent(QShowEvent *e)
{
    syncAppBar();
    // Replacing the whole stack shows this page while the old ones still lie
    // below it, so the bar follows the stack, not only the moment of showing.
    if (!_followsStack && navigator()) {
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

void AuthShell::syncAppBar()
{
    // The bar carries only the back button, so the first page goes without it.
    setAppBarVisible(navigator() && navigator()->indexOf(this) > 0);
}

PlainLabel *_formText(const QColor &color, QWidget *parent)
{
    auto *l = new PlainLabel(parent);
    l->setColor(color);
    l->setPixelSize(14);
    l->setWordWrap(true);
    l->hide();
    return l;
}

void _setFormText(PlainLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

QWidget *_group(std::initializer_list<QWidget *> widgets, int spacing, QWidget *parent)
{
    auto *g = new QWidget(parent);
    auto *rows = new QVBoxLayout(g);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(spacing);
    for (QWidget *w : widgets)
        rows->addWidget(w);
    return g;
}

} // namespace tivu
