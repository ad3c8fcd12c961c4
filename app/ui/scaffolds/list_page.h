#pragma once
// The page of one list the service holds: the list, or its empty state while
// the list has nothing; rebuilt when the service says the list changed. Each
// screen keeps only its rows, texts and actions.
#include "ui/frame/page.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/text_style.h"
#include "ui/style/theme.h"
#include "ui/widgets/tap_frame.h"

#include <QList>
#include <QScrollArea>
#include <QVariant>

#include <functional>

class QVBoxLayout;

namespace tivu
{

class IconButton;
class PlainLabel;

class ListPage : public Page
{
    Q_OBJECT
public:
    explicit ListPage(const QString &title, QWidget *parent = nullptr);

    // Whether the empty state stands in for the list; the offline panel.
    bool isEmptyShown() const;
    bool isOfflineShown() const;

protected:
    // The two fill the body, one at a time; the body holds them in the order
    // they are given.
    void setList(QWidget *list);
    void setEmptyState(QWidget *empty);
    // Shows the empty state instead of the list, or the list. Offline an empty
    // list shows the offline panel instead of its own empty state
    // (showEmptyOrOffline).
    void showEmpty(bool empty);

    // rebuild runs whenever the service reports a change to one of lists
    // (ServiceDelta list flags) and when the connection goes or comes back;
    // load asks the server, then rebuild runs once; load asks again when the
    // connection comes back (Page::followConnection).
    void followLists(quint32 lists, const std::function<void()> &load, std::function<void()> rebuild);

private:
    QVBoxLayout *_column;
    QWidget *_list = nullptr;
    QWidget *_empty = nullptr;
    bool _shownEmpty = false;
};

// Whether a list the service holds is a new one since the last look. The
// service replaces a list whole, so one still shared with the copy kept here
// is the same list.
template <typename T> class ListSnapshot
{
public:
    bool changed(const QList<T> &now)
    {
        if (_taken && _copy.isSharedWith(now))
            return false;
        _taken = true;
        _copy = now;
        return true;
    }

private:
    QList<T> _copy;
    bool _taken = false;
};

// A frameless scroll area that scrolls only up and down.
void makeListScroll(QScrollArea *scroll);

// A scrolling column of rows, with room under the last one for the page's
// floating button.
class RowColumn : public QScrollArea
{
public:
    // areaName names the widget the rows sit in.
    explicit RowColumn(const QString &areaName, QWidget *parent = nullptr);

    // Deletes every row.
    void clear();
    void add(QWidget *row);
    const QList<QWidget *> &rows() const { return _rows; }
    // The first row whose property holds value, or nullptr.
    QWidget *rowWith(const char *property, const QVariant &value) const;

private:
    QVBoxLayout *_layout;
    QList<QWidget *> _rows;
};

namespace listpage
{
inline const TextStyle kRowTitle{kit::type::lead, QFont::Normal, palette::onSurface};
inline const TextStyle kRowSubtitle{kit::type::caption, QFont::Normal, theme::kMutedText};
} // namespace listpage

// What one row of a RowColumn shows: a leading picture, a title, an optional
// line under it, and a trailing widget (a chevron, a menu button).
struct ListRowContent {
    QString name;             // the row's object name
    const char *idProperty{}; // the property that holds id
    QVariant id;
    QWidget *leading = nullptr;
    QString title;
    QString titleName;
    QString subtitle; // none when empty
    QString subtitleName;
    bool elideSubtitle = false;
    QWidget *trailing = nullptr;
    int trailingMargin = 12; // a menu button brings its own room
    std::function<void()> onTap;
};
TapFrame *listRow(const ListRowContent &content);

// The three-dot button that opens a row's menu; open gets the global point
// under the button.
IconButton *rowMenuButton(const QString &name, QWidget *context, std::function<void(const QPoint &)> open);

// A row's round avatar holding a teal icon.
QWidget *iconAvatar(const QString &iconName);

// The grey centred line an empty list shows.
PlainLabel *emptyNote(const QString &text, QWidget *parent = nullptr);

} // namespace tivu
