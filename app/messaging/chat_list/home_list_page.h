#pragma once
// The frame of the chats, groups and status pages: the filter field over a
// keyed list. A page follows the service's change sets (one per turn of the
// event loop): when one of the lists it shows was replaced it rebuilds its
// rows; otherwise it updates only the rows of the chats named, through the
// model's index, so a message costs the same with ten chats or ten thousand.
// A hidden page only remembers what to do and catches up when it appears. A
// shown page updates at once, then gathers the chats named during the next
// frame (16 ms) and updates them in one pass at its end, so a burst of
// messages costs one pass per frame. The field, its focus and the list's
// scroll position are never rebuilt.
#include <QList>
#include <QSet>
#include <QWidget>

#include "messaging/chat_list/chat_list_model.h"

class QStackedLayout;
class QTimer;

namespace tivu
{

class ChatListView;
class SearchBar;
struct ServiceDelta;

class HomeListPage : public QWidget
{
    Q_OBJECT
public:
    HomeListPage(const QString &hint, QWidget *parent = nullptr);

    SearchBar *searchBar() const { return _search; }
    ChatListView *list() const { return _list; }
    ChatListModel *model() const;

    // The home screen's filter: trimmed and lower-cased.
    void setFilter(const QString &filter);
    QString filter() const { return _filter; }
    // Puts text into the field without reporting an edit.
    void setFieldText(const QString &text);

    void scheduleRefresh();
    // Rebuilds the rows now.
    void refreshNow();
    // How many rebuilds ran, for tests.
    int refreshCount() const { return _refreshes; }
    // How many rows were updated in place (without a rebuild), for tests.
    int rowUpdateCount() const { return _rowUpdates; }
    // Row updates are being gathered for the end of the current frame.
    bool frameOpen() const;
    static constexpr int kFrameMs = 16;

Q_SIGNALS:
    // The user edited the field (raw text).
    void filterEdited(const QString &typed);

protected:
    virtual QList<HomeRow> buildRows() = 0;
    // The lists (ServiceDelta::List flags) whose replacement rebuilds the page.
    virtual quint32 listsShown() const = 0;
    // A conversation row made again from the service's state, after its chat
    // changed; the default is the conversation row of the lists.
    virtual HomeRow updatedChatRow(const HomeRow &row) const;
    // Rows of the page that follow chat keys without being conversation rows.
    virtual void updateOtherRows(const QSet<QString> &chatKeys) { Q_UNUSED(chatKeys); }
    // A click or Enter on a row; the default opens conversations.
    virtual void activate(const HomeRow &row);
    // The row's menu (more button, right-click, press-and-hold).
    virtual void requestMenu(const HomeRow &row);
    // When true the page shows its empty panel instead of the field and list.
    virtual bool showsEmptyPanel() const { return false; }
    void setEmptyPanel(QWidget *panel);

    void showEvent(QShowEvent *e) override;
    bool event(QEvent *e) override;

private:
    void _onDelta(const ServiceDelta &what);
    void _updateChats(const QSet<QString> &chatKeys);
    void _endFrame();

    SearchBar *_search;
    ChatListView *_list;
    QStackedLayout *_stack;
    QWidget *_content;
    QWidget *_emptyPanel = nullptr;
    QString _filter;
    bool _pending = false;
    bool _stale = true;
    QSet<QString> _dirtyChats; // named while hidden, or during the current frame
    QTimer *_frame;
    int _refreshes = 0;
    int _rowUpdates = 0;
};

} // namespace tivu
