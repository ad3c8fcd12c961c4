#pragma once
// The navigation drawer: a panel over the left side of its parent with a scrim
// over the rest. A header area on top (gradient; the owner fills its layout)
// and entries built from a table. Scrim click and Escape close it.
#include <QIcon>
#include <QList>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tivu
{

class ActionRow;

class Drawer : public QWidget
{
    Q_OBJECT
public:
    struct Entry {
        QIcon icon;
        QString text;
        std::function<void()> action;
        bool closeFirst = true; // close the drawer before the action runs
        bool divider = false;   // a line instead of an entry

        static Entry line()
        {
            Entry e;
            e.divider = true;
            return e;
        }
    };

    // Covers parent (kept parent-sized); hidden until open().
    explicit Drawer(QWidget *parent);

    // The header area; it has a QVBoxLayout with the header's padding.
    QWidget *header() const { return _header; }
    QVBoxLayout *headerLayout() const;

    void setEntries(const QList<Entry> &entries);
    ActionRow *addEntry(const Entry &entry);
    QList<ActionRow *> rows() const { return _rows; }
    ActionRow *row(const QString &text) const;

    void open();
    void close();
    bool isOpen() const { return !isHidden(); }

    QWidget *panel() const { return _panel; }
    static constexpr int kWidth = 304;

Q_SIGNALS:
    void opened();
    void closed();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    bool focusNextPrevChild(bool next) override;

private:
    void place();

    QWidget *_panel;
    QWidget *_header;
    QWidget *_list;
    QVBoxLayout *_listLayout;
    QList<ActionRow *> _rows;
};

} // namespace tivu
