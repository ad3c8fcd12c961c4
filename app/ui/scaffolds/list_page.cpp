/*
 * Shared pieces of list screens. ListPage stacks a list and its empty state in the page body and
 * switches between them, following service deltas and the connection. RowColumn is a vertical
 * scroll area of rows. listRow, rowMenuButton, iconAvatar and emptyNote build the standard parts
 * of a row.
 */
#include "ui/scaffolds/list_page.h"

#include "core/service/tivu_service.h"
#include "ui/buttons/icon_button.h"
#include "ui/scaffolds/empty_state.h"
#include "ui/style/icons.h"
#include "ui/style/scale.h"
#include "ui/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace tivu
{

ListPage::ListPage(const QString &title, QWidget *parent) : Page(title, parent)
{
    _column = new QVBoxLayout(body());
    _column->setContentsMargins(0, 0, 0, 0);
}

bool ListPage::isEmptyShown() const
{
    // Visibility is checked relative to body(), so the answer does not depend on whether the page
    // itself is on screen.
    return _empty && _empty->isVisibleTo(body());
}

bool ListPage::isOfflineShown() const
{
    const QWidget *panel = offlinePanelOf(_empty);
    return panel && panel->isVisibleTo(body());
}

void ListPage::setList(QWidget *list)
{
    _list = list;
    // Stretch 1 lets whichever of the list and empty state is visible fill the body.
    _column->addWidget(list, 1);
}

void ListPage::setEmptyState(QWidget *empty)
{
    _empty = empty;
    _column->addWidget(empty, 1);
}

void ListPage::showEmpty(bool empty)
{
    // The last state is kept so the connection handler can reapply it after a rebuild.
    _shownEmpty = empty;
    // With no list set, only the empty state is toggled.
    if (_list)
        _list->setVisible(!empty);
    showEmptyOrOffline(_empty, empty);
}

void ListPage::followLists(quint32 lists, const std::function<void()> &load, std::function<void()> rebuild)
{
    // Only deltas whose flags overlap lists trigger a rebuild; the page is the context, so the
    // connection ends with it.
    connect(&tivu(), &TivuService::delta, this, [lists, rebuild](const ServiceDelta &d) {
        if (d.touchesList(lists))
            rebuild();
    });
    // A rebuild keeps what it built when the list is the same; the empty state
    // still changes with the connection.
    followConnection(load, [this, rebuild] {
        rebuild();
        showEmpty(_shownEmpty);
    });
    // First asks the server, then builds at once from whatever the service already holds.
    load();
    rebuild();
}

void makeListScroll(QScrollArea *scroll)
{
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

RowColumn::RowColumn(const QString &areaName, QWidget *parent) : QScrollArea(parent)
{
    makeListScroll(this);
    auto *area = new QWidget;
    area->setObjectName(areaName);
    _layout = new QVBoxLayout(area);
    // The 80 px bottom margin leaves room under the last row.
    _layout->setContentsMargins(0, kit::space::xxs, 0, 80);
    _layout->setSpacing(0);
    // The trailing stretch keeps rows at the top; add() inserts before it at count() - 1.
    _layout->addStretch();
    setWidget(area);
}

void RowColumn::clear()
{
    // Deleting the row widgets also takes them out of the layout.
    qDeleteAll(_rows);
    _rows.clear();
}

void RowColumn::add(QWidget *row)
{
    _layout->insertWidget(_layout->count() - 1, row);
    _rows << row;
}

QWidget *RowColumn::rowWith(const char *property, const QVariant &value) const
{
    // Linear search by QVariant equality; the first match wins.
    for (QWidget *r : _rows)
        if (r->property(property) == value)
            return r;
    return nullptr;
}

TapFrame *listRow(const ListRowContent &content)
{
    auto *row = new TapFrame;
    row->setObjectName(content.name);
    // The id is stored as a property so RowColumn::rowWith can find the row later.
    row->setProperty(content.idProperty, content.id);
    row->setCursor(Qt::PointingHandCursor);
    // The row takes focus by Tab only, not by click.
    row->setFocusPolicy(Qt::TabFocus);
    row->setMinimumHeight(64);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(kit::space::l, kit::space::s, content.trailingMargin, kit::space::s);
    h->setSpacing(kit::space::l);
    h->addWidget(content.leading);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(kit::space::hair);
    PlainLabel *title = styledLabel(content.title, listpage::kRowTitle);
    title->setObjectName(content.titleName);
    title->setElide(Qt::ElideRight);
    texts->addWidget(title);
    // The subtitle label exists only when there is subtitle text.
    if (!content.subtitle.isEmpty()) {
        PlainLabel *sub = styledLabel(content.subtitle, listpage::kRowSubtitle);
        sub->setObjectName(content.subtitleName);
        if (content.elideSubtitle)
            sub->setElide(Qt::ElideRight);
        texts->addWidget(sub);
    }
    // The text column takes the spare width, pushing the trailing widget to the right edge.
    h->addLayout(texts, 1);
    if (content.trailing)
        h->addWidget(content.trailing);
    row->onTap = content.onTap;
    return row;
}

IconButton *rowMenuButton(const QString &name, QWidget *context, std::function<void(const QPoint &)> open)
{
    auto *more = new IconButton(icon(QStringLiteral("more_vert"), theme::kMutedText));
    more->setObjectName(name);
    more->setIconColor(theme::kMutedText);
    // The menu opens at the button's bottom-left corner in global coordinates. The guard skips the
    // call if the button is already gone.
    QPointer<IconButton> guard(more);
    QObject::connect(more, &QAbstractButton::clicked, context, [guard, open = std::move(open)] {
        if (guard)
            open(guard->mapToGlobal(QPoint(0, guard->height())));
    });
    return more;
}

QWidget *iconAvatar(const QString &iconName)
{
    auto *w = new QLabel;
    w->setFixedSize(40, 40);
    w->setAlignment(Qt::AlignCenter);
    // A 20 px radius on a 40 px square makes the background a circle.
    w->setStyleSheet(QStringLiteral("background:%1;border-radius:20px;").arg(palette::cardAlt.name()));
    w->setPixmap(iconPixmap(iconName, palette::primary, 22));
    return w;
}

PlainLabel *emptyNote(const QString &text, QWidget *parent)
{
    auto *note = new PlainLabel(text, parent);
    note->setColor(theme::kMutedText);
    note->setAlignment(Qt::AlignCenter);
    note->setContentsMargins(kit::space::huge, kit::space::huge, kit::space::huge, kit::space::huge);
    return note;
}

} // namespace tivu
