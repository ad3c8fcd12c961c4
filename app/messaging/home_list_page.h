#pragma once
// The frame of the chats, groups and status pages: the filter field over a
// keyed list. A page rebuilds its rows after each change of the service, at
// most once per turn of the event loop, and only while it is shown (a hidden
// page catches up when it appears). The field, its focus and the list's scroll
// position are never rebuilt.
#include <QList>
#include <QWidget>

#include "messaging/chat_list_model.h"

class QStackedLayout;

namespace tivu
{

class ChatListView;
class SearchBar;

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

Q_SIGNALS:
    // The user edited the field (raw text).
    void filterEdited(const QString &typed);

protected:
    virtual QList<HomeRow> buildRows() = 0;
    // A click or Enter on a row; the default opens conversations.
    virtual void activate(const HomeRow &row);
    // The row's menu (more button, right-click, press-and-hold).
    virtual void requestMenu(const HomeRow &row);
    // When true the page shows its empty panel instead of the field and list.
    virtual bool showsEmptyPanel() const { return false; }
    void setEmptyPanel(QWidget *panel);

    void showEvent(QShowEvent *e) override;

private:
    SearchBar *_search;
    ChatListView *_list;
    QStackedLayout *_stack;
    QWidget *_content;
    QWidget *_emptyPanel = nullptr;
    QString _filter;
    bool _pending = false;
    bool _stale = true;
    int _refreshes = 0;
};

} // namespace tivu
