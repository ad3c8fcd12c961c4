#pragma once
// "Evrensel Arama": one query, typed into the title field, searches contacts,
// groups and channels, messages, tasks, events and notes on the server; the
// last reply is drawn as six sections, and a hit opens its page. The query
// goes out a short pause after the last keystroke.
#include <QString>
#include <QTimer>

#include "ui/frame/page.h"

class QLineEdit;
class QStackedWidget;

namespace tivu
{

class PlainLabel;
class ResultListView;
struct ServiceDelta;

class UniversalSearchScreen : public Page
{
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 250;
    // What the body shows.
    enum class Body { Hint, NoResults, Offline, Results };
    // Which list of the results a hit row comes from (ResultRow::group).
    enum Section { Contacts, Groups, Messages, Tasks, Events, Notes };

    // query: shown in the field as if typed, over the results the service
    // holds, without asking again (for pages built with given data).
    explicit UniversalSearchScreen(const QString &query = {}, QWidget *parent = nullptr);

    QLineEdit *field() const { return _field; }
    ResultListView *list() const { return _list; }
    Body bodyState() const { return _body; }
    QString bodyText() const;
    // A query waits for the pause to end, or for the connection to return.
    bool isSearchPending() const { return _timer.isActive(); }
    bool isWaitingForConnection() const { return _offline; }
    // The search field's change handler.
    void _onChanged(const QString &text);
    // Opens the page of the hit in row.
    void openRow(int row);

private:
    void fire();
    void redraw(bool resultsChanged);
    void rebuildRows();

    QLineEdit *_field;
    QStackedWidget *_stack;
    QWidget *_hint;
    PlainLabel *_message;
    ResultListView *_list;
    QTimer _timer;
    QString _query;
    // The pause ended offline: the query goes out when the connection returns.
    bool _offline = false;
    QString _offlineQuery;
    Body _body = Body::Hint;
    bool _rowsBuilt = false;
};

} // namespace tivu
