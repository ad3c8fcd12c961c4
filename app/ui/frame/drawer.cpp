/*
 * A modal side drawer drawn over its parent. The Drawer itself covers the whole parent with a
 * scrim and catches clicks outside the panel, while an inner panel holds a gradient header and a
 * scrolling list. Entries are ActionRows or divider spacers inserted before a trailing stretch,
 * and a row's click may close the drawer before running its action. The drawer filters its parent,
 * to re-fit on resize while open, and each row, to turn Up and Down into the same focus walk Tab
 * uses; that walk scrolls the focused row into view.
 */
#include "ui/frame/drawer.h"

#include "ui/frame/focus_cycle.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/widgets/action_row.h"
#include "ui/widgets/divider.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

class DrawerHeader : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, kit::drawerTop);
        g.setColorAt(1, palette::cardAlt);
        p.fillRect(rect(), g);
    }
};

class DrawerPanel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette::surface);
    }
    // Accepting presses here stops them from reaching Drawer::mousePressEvent, which would close
    // the drawer.
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
};

} // namespace

Drawer::Drawer(QWidget *parent)
    : QWidget(parent), _panel(new DrawerPanel(this)), _header(new DrawerHeader(_panel)), _list(new QWidget),
      _listLayout(new QVBoxLayout(_list))
{
    // A parent is required: the constructor installs a filter on it, and place() uses it without a
    // check.
    Q_ASSERT(parent);
    setFocusPolicy(Qt::ClickFocus);
    auto *col = new QVBoxLayout(_panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *hl = new QVBoxLayout(_header);
    hl->setContentsMargins(kit::space::xxl, kit::space::xxxl, kit::space::xxl, 22);
    hl->setSpacing(kit::space::s);
    col->addWidget(_header);

    auto *scroll = new QScrollArea(_panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab and the arrows go to the entries, never to the list's frame.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    _list->setAutoFillBackground(false);
    _listLayout->setContentsMargins(0, kit::space::s, 0, kit::space::s);
    _listLayout->setSpacing(0);
    _listLayout->addStretch(1);
    scroll->setWidget(_list);
    // Transparent backgrounds let the panel's surface colour show through the scroll area and
    // list.
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    col->addWidget(scroll, 1);

    parent->installEventFilter(this);
    // The drawer starts hidden; open() fits and shows it.
    hide();
}

QVBoxLayout *Drawer::headerLayout() const
{
    return static_cast<QVBoxLayout *>(_header->layout());
}

void Drawer::setEntries(const QList<Entry> &entries)
{
    // takeAt empties every item, including the old stretch. Row widgets are deleted later, so
    // pointers to them stay valid until control returns to the event loop.
    while (QLayoutItem *it = _listLayout->takeAt(0)) {
        if (QWidget *w = it->widget())
            w->deleteLater();
        delete it;
    }
    _rows.clear();
    // A new stretch goes back at the end, because addEntry inserts each entry just before the last
    // item.
    _listLayout->addStretch(1);
    for (const Entry &e : entries)
        addEntry(e);
}

ActionRow *Drawer::addEntry(const Entry &entry)
{
    // With only the stretch in the layout the count is 1, so the first entry goes in at index 0.
    const int at = _listLayout->count() - 1; // before the stretch
    if (entry.divider) {
        auto *d = new Divider(_list);
        auto *wrap = new QWidget(_list);
        auto *wl = new QVBoxLayout(wrap);
        wl->setContentsMargins(0, kit::space::xs, 0, kit::space::xs);
        wl->addWidget(d);
        _listLayout->insertWidget(at, wrap);
        // Dividers return nullptr and never join _rows, so row() and the arrow-key walk skip them.
        return nullptr;
    }
    auto *row = new ActionRow(entry.icon, entry.text, palette::primary, palette::onSurface, _list);
    connect(row, &QAbstractButton::clicked, this,
            [this, action = entry.action, closeFirst = entry.closeFirst] {
                // With closeFirst, focus returns to the parent and closed() is emitted before the
                // action runs.
                if (closeFirst)
                    close();
                if (action)
                    action();
            });
    _listLayout->insertWidget(at, row);
    row->installEventFilter(this);
    _rows << row;
    return row;
}

ActionRow *Drawer::row(const QString &text) const
{
    // Returns the first row whose text matches, so among duplicate labels the earlier one wins.
    for (ActionRow *r : _rows)
        if (r->text() == text)
            return r;
    return nullptr;
}

void Drawer::place()
{
    QWidget *p = parentWidget();
    setGeometry(p->rect());
    // The panel is at most kWidth wide but always leaves 56 px of scrim on the right; a 300 px
    // parent gives at most 244 px, and the width never drops below 0.
    _panel->setGeometry(0, 0, qMin(kWidth, qMax(0, p->width() - 56)), p->height());
}

void Drawer::open()
{
    place();
    show();
    raise();
    // Focus on the drawer itself lets Escape reach keyPressEvent.
    setFocus(Qt::OtherFocusReason);
    Q_EMIT opened();
}

void Drawer::close()
{
    // Closing a hidden drawer returns early, so closed() is not emitted twice.
    if (isHidden())
        return;
    hide();
    if (QWidget *p = parentWidget())
        p->setFocus(Qt::OtherFocusReason);
    Q_EMIT closed();
}

void Drawer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), kit::scrim);
}

void Drawer::mousePressEvent(QMouseEvent *e)
{
    e->accept();
    // Only presses on the scrim outside the panel close the drawer.
    if (!_panel->geometry().contains(e->position().toPoint()))
        close();
}

void Drawer::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool Drawer::eventFilter(QObject *o, QEvent *e)
{
    if (o == parentWidget() && e->type() == QEvent::Resize && isOpen())
        place();
    // The arrows walk the entries like Tab (the scroll area would take them to scroll).
    if (auto *r = qobject_cast<ActionRow *>(o); r && e->type() == QEvent::KeyPress && _rows.contains(r)) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            // Returning true keeps the arrow key from also reaching the scroll area, which would
            // scroll it.
            focusNextPrevChild(key == Qt::Key_Down);
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

bool Drawer::focusNextPrevChild(bool next)
{
    // Tab walks the drawer's entries only while it is open.
    QWidget *focused = cycleFocus(this, next);
    // Returning true in every case keeps Qt from moving focus out of the drawer.
    if (!focused)
        return true;
    // The list's parent is the scroll viewport, whose parent is the scroll area. The focused row
    // is scrolled into view with an 8 px vertical margin.
    if (auto *scroll = qobject_cast<QScrollArea *>(
            _list->parentWidget() ? _list->parentWidget()->parentWidget() : nullptr);
        scroll && _list->isAncestorOf(focused))
        scroll->ensureWidgetVisible(focused, 0, 8);
    return true;
}

} // namespace tivu
