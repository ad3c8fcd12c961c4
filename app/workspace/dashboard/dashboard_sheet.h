#pragma once
// The dashboard's edit sheet: one row per card key with its icon, title and a
// switch; rows are dragged to reorder. Its height is dragged by the grip
// between 30 and 90 percent of the window.
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "workspace/dashboard/dashboard_logic.h"

class QVBoxLayout;

namespace tivu
{

class ToggleSwitch;

// What the sheet edits: its owner's layout and the owner's two changes.
struct DashboardEdits {
    std::function<const DashboardLayout &()> layout;
    std::function<void(int from, int to)> moveKey;
    std::function<void(const QString &key, bool visible)> setKeyVisible;
};

class DashboardSheet : public QWidget
{
    Q_OBJECT
public:
    // The edits are called only while owner lives.
    DashboardSheet(QObject *owner, DashboardEdits edits, int windowHeight);

    void refresh();
    // For the tests: the rows in order and their switches.
    QList<QWidget *> rows() const { return _rows; }
    ToggleSwitch *switchAt(int row) const;
    // The gap a drag at y (in this widget) would drop into: 0..rows.
    int slotAt(int y) const;
    // Sets the height as a fraction of the window, kept within 30 and 90 percent.
    void setHeightFraction(double f);
    double heightFraction() const { return _fraction; }

    // Drag steps of the rows, called by the rows.
    void dragMoved(int row, int y);
    void dragEnded(int row, int y);

private:
    QPointer<QObject> _owner;
    DashboardEdits _edits;
    int _windowHeight;
    double _fraction = 0.6;
    double _gripFraction = 0; // the height when the grip was pressed
    QVBoxLayout *_list = nullptr;
    QWidget *_listArea = nullptr;
    QWidget *_dropMark = nullptr;
    QList<QWidget *> _rows;
    QList<ToggleSwitch *> _switches;
};

} // namespace tivu
