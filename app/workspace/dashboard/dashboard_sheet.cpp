/*
 * The dashboard edit sheet: a grip that sets its height between 30% and 90% of the window, and one
 * row per layout key with a visibility switch. refresh rebuilds the rows from _edits.layout().
 * Switch clicks and finished drags go back through the DashboardEdits callbacks to the owner,
 * which changes its layout and calls refresh again. During a drag, SheetRow reports the pointer's
 * y in sheet coordinates. slotAt turns that into a gap index from 0 to the row count, the same
 * `to` that reorderKeys takes, and a drop mark shows the gap.
 */
#include "workspace/dashboard/dashboard_sheet.h"

#include "ui/buttons/toggle_switch.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme_colours.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/sheet_grip.h"
#include "workspace/dashboard/dashboard_style.h"
#include "workspace/dashboard/dashboard_texts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace tivu
{

namespace
{

// A row of the sheet; pressing anywhere but its switch and moving drags it.
class SheetRow : public QFrame
{
public:
    SheetRow(DashboardSheet *sheet, int index) : _sheet(sheet), _index(index) {}

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        // Only a left press is tracked. A _pressY of -1 means no press is being tracked.
        if (e->button() == Qt::LeftButton)
            _pressY = e->position().toPoint().y();
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (_pressY < 0)
            return;
        const int y = e->position().toPoint().y();
        // A drag starts only after the pointer moves the system drag distance vertically, so a
        // plain click never drags. Once a drag has started, every move is reported.
        if (!_dragging && std::abs(y - _pressY) < QApplication::startDragDistance())
            return;
        _dragging = true;
        setCursor(Qt::ClosedHandCursor);
        // Mapped into sheet coordinates, the same ones slotAt uses for the rows.
        _sheet->dragMoved(_index, mapTo(_sheet, QPoint(0, y)).y());
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Every release resets the state, but only a real drag reports a drop.
        const bool dragged = _dragging;
        _dragging = false;
        _pressY = -1;
        unsetCursor();
        if (dragged)
            _sheet->dragEnded(_index, mapTo(_sheet, e->position().toPoint()).y());
    }

private:
    DashboardSheet *_sheet;
    int _index;
    int _pressY = -1;
    bool _dragging = false;
};

// The handle on the sheet's top edge that sets its height.
constexpr SheetGrip::Look kEditSheetGrip{22, 40, 9};

} // namespace

DashboardSheet::DashboardSheet(QObject *owner, DashboardEdits edits, int windowHeight)
    : _owner(owner), _edits(std::move(edits)), _windowHeight(windowHeight)
{
    setObjectName(QStringLiteral("dashboardSheet"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, kit::space::m);
    v->setSpacing(0);
    auto *grip = new SheetGrip(kEditSheetGrip);
    // The fraction at press is kept so each drag step applies the total movement since then.
    // Example: a 1000 px window at 0.6, dragged up 100 px, gives 0.7, which is 700 px.
    grip->onPress = [this] { _gripFraction = heightFraction(); };
    grip->onDrag = [this](qreal up) {
        // Skipped when the window height is not positive, which also avoids dividing by zero.
        if (_windowHeight > 0)
            setHeightFraction(_gripFraction + up / _windowHeight);
    };
    v->addWidget(grip);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(kit::space::xl, 0, kit::space::xl, 0);
    head->setSpacing(kit::space::sm);
    head->addWidget(iconLabel(QStringLiteral("edit"), 22, palette::primary));
    head->addWidget(styledLabel(dashboardtexts::editDashboard(), dashstyle::kSheetTitle), 1);
    v->addLayout(head);
    v->addSpacing(kit::space::xs);
    PlainLabel *hint = styledLabel(dashboardtexts::sheetHint(), dashstyle::kSheetHint);
    hint->setContentsMargins(kit::space::xl, 0, kit::space::xl, 0);
    v->addWidget(hint);
    v->addSpacing(kit::space::s);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    _listArea = new QWidget;
    _listArea->setObjectName(QStringLiteral("dashboardSheetRows"));
    _listArea->setStyleSheet(QStringLiteral("QWidget#dashboardSheetRows{background:transparent;}"));
    _list = new QVBoxLayout(_listArea);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(0);
    _list->addStretch();
    scroll->setWidget(_listArea);
    v->addWidget(scroll, 1);
    // A child of the list area but not in its layout. dragMoved places it by hand over the rows.
    _dropMark = new QWidget(_listArea);
    _dropMark->setStyleSheet(QStringLiteral("background:%1;").arg(dashstyle::kDropMark.name()));
    _dropMark->hide();
    setHeightFraction(0.6);
    refresh();
}

void DashboardSheet::setHeightFraction(double f)
{
    // Example: 0.95 becomes 0.9 and 0.1 becomes 0.3.
    _fraction = std::clamp(f, 0.3, 0.9);
    if (_windowHeight > 0)
        setFixedHeight(int(_windowHeight * _fraction));
    // The overlay places its panel again when its content asks for a layout.
    QEvent request(QEvent::LayoutRequest);
    QApplication::sendEvent(this, &request);
}

void DashboardSheet::refresh()
{
    // The edit callbacks reach the owner, so nothing is built once the owner is gone.
    if (!_owner)
        return;
    // Later: a switch of these rows may be what is being clicked.
    for (QWidget *r : std::as_const(_rows)) {
        _list->removeWidget(r);
        // Hidden at once, because deletion waits for the event loop.
        r->hide();
        r->deleteLater();
    }
    _rows.clear();
    _switches.clear();
    const DashboardLayout &layout = _edits.layout();
    for (int i = 0; i < layout.order.size(); ++i) {
        const QString key = layout.order[i];
        const CardLook look = cardLook(key);
        // The row keeps its index in the order as it was when built, which is why a move rebuilds
        // every row.
        auto *row = new SheetRow(this, i);
        row->setObjectName(QStringLiteral("dashboardSheetRow"));
        row->setProperty("cardKey", key);
        row->setCursor(Qt::OpenHandCursor);
        row->setMinimumHeight(52);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(kit::space::xl, kit::space::xxs, kit::space::xl, kit::space::xxs);
        h->setSpacing(kit::space::ml);
        h->addWidget(iconLabel(QStringLiteral("drag_indicator"), 20, theme::kMutedText));
        h->addWidget(iconLabel(look.icon, 22, look.color));
        PlainLabel *title = styledLabel(look.title, dashstyle::kSheetRowTitle);
        title->setElide(Qt::ElideRight);
        h->addWidget(title, 1);
        auto *sw = new ToggleSwitch;
        sw->setObjectName(QStringLiteral("dashboardSwitch"));
        sw->setOn(layout.visible.contains(key));
        sw->setAccessibleName(look.title);
        // The new visibility is the opposite of the switch's state at click time. The owner then
        // refreshes, which rebuilds each switch from the layout.
        connect(sw, &QAbstractButton::clicked, this, [this, key, sw] {
            if (_owner)
                _edits.setKeyVisible(key, !sw->isOn());
        });
        h->addWidget(sw);
        // Inserted before the trailing stretch.
        _list->insertWidget(_list->count() - 1, row);
        _rows << row;
        _switches << sw;
    }
}

ToggleSwitch *DashboardSheet::switchAt(int row) const
{
    // A row out of range gives null.
    return _switches.value(row);
}

int DashboardSheet::slotAt(int y) const
{
    int slot = 0;
    for (QWidget *r : _rows) {
        const QRect g(r->mapTo(this, QPoint(0, 0)), r->size());
        // Counts the rows whose centre lies above y. Example: with row centres at 26, 78 and 130,
        // a y of 90 gives slot 2, the gap before the third row.
        if (y > g.center().y())
            ++slot;
    }
    return slot;
}

void DashboardSheet::dragMoved(int row, int y)
{
    Q_UNUSED(row);
    const int slot = slotAt(y);
    int top = 0;
    if (!_rows.isEmpty())
        top = slot < _rows.size() ? _rows[slot]->y() : _rows.last()->geometry().bottom();
    // A 3 px bar starting 1 px above the gap, inset 12 px on each side.
    _dropMark->setGeometry(12, std::max(0, top - 1), _listArea->width() - 24, 3);
    _dropMark->show();
    _dropMark->raise();
}

void DashboardSheet::dragEnded(int row, int y)
{
    _dropMark->hide();
    const int slot = slotAt(y);
    // Deferred: the move rebuilds the rows, the one being released among them.
    QMetaObject::invokeMethod(
        this,
        [this, row, slot] {
            // Runs later, so the owner may be gone by then.
            if (_owner)
                _edits.moveKey(row, slot);
        },
        Qt::QueuedConnection);
}

} // namespace tivu
