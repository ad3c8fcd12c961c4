/*
 * Keeps a home page's list in step with the service's change sets. A change set either marks the
 * page stale for a full rebuild, or collects the changed chat keys so that only their rows are
 * patched. refreshNow clears both kinds of pending work, picks the empty panel or the content, and
 * replaces the model's rows with buildRows. On a shown page the chat patches run at once and then
 * open a 16 ms frame; keys named during that frame are applied together by _endFrame. Showing or
 * polishing the widget catches up on work put off while it was hidden.
 */
#include "messaging/chat_list/home_list_page.h"

#include "core/service/tivu_service.h"
#include "messaging/chat_list/chat_list_view.h"
#include "messaging/chat_list/home_rows.h"
#include "messaging/home/chat_menu.h"
#include "messaging/home/home_targets.h"
#include "messaging/home/search_bar.h"

#include <QEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace tivu
{

HomeListPage::HomeListPage(const QString &hint, QWidget *parent) : QWidget(parent), _frame(new QTimer(this))
{
    _frame->setSingleShot(true);
    _frame->setInterval(kFrameMs);
    connect(_frame, &QTimer::timeout, this, &HomeListPage::_endFrame);
    _stack = new QStackedLayout(this);
    _content = new QWidget(this);
    auto *col = new QVBoxLayout(_content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _search = new SearchBar(hint, _content);
    col->addWidget(_search);
    _list = new ChatListView(_content);
    col->addWidget(_list, 1);
    _stack->addWidget(_content);

    connect(_search, &SearchBar::edited, this, &HomeListPage::filterEdited);
    connect(_list, &ChatListView::rowActivated, this, [this](int row) {
        if (const HomeRow *r = model()->rowAt(row)) {
            const HomeRow copy = *r; // the action may change the rows
            activate(copy);
        }
    });
    connect(_list, &ChatListView::menuRequested, this, [this](int row) {
        if (const HomeRow *r = model()->rowAt(row)) {
            const HomeRow copy = *r;
            requestMenu(copy);
        }
    });
    connect(&tivu(), &TivuService::delta, this, &HomeListPage::_onDelta);
}

ChatListModel *HomeListPage::model() const
{
    return _list->listModel();
}

void HomeListPage::setEmptyPanel(QWidget *panel)
{
    _emptyPanel = panel;
    _stack->addWidget(panel);
}

void HomeListPage::setFilter(const QString &filter)
{
    if (filter == _filter)
        return;
    _filter = filter;
    scheduleRefresh();
}

void HomeListPage::setFieldText(const QString &text)
{
    _search->setTextSilently(text);
}

void HomeListPage::scheduleRefresh()
{
    _stale = true;
    // Calls made before the queued call runs post nothing more, so a burst of calls gives one
    // rebuild. The stale flag stays set, so a page hidden at that moment rebuilds when it is
    // shown.
    if (_pending)
        return;
    _pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _pending = false;
            if (isVisible())
                refreshNow();
        },
        Qt::QueuedConnection);
}

void HomeListPage::_onDelta(const ServiceDelta &what)
{
    if (what.touchesList(listsShown())) {
        // Already at the end of the turn: rebuild now when shown.
        _stale = true;
        if (isVisible())
            refreshNow();
        return;
    }
    if (what.chats.isEmpty() || _stale)
        return; // nothing here, or a rebuild is due anyway
    _dirtyChats.unite(what.chats);
    if (!isVisible() || _frame->isActive())
        return; // on showing, or at the end of the frame
    _endFrame();
}

void HomeListPage::_endFrame()
{
    if (_dirtyChats.isEmpty() || !isVisible())
        return;
    // std::exchange hands over the keys and empties the set before the update runs, so any key
    // named during the update starts a new batch.
    const QSet<QString> keys = std::exchange(_dirtyChats, {});
    _updateChats(keys);
    // Restarting the single-shot timer opens the next frame. Until it fires, _onDelta only gathers
    // keys, and the timeout flushes them.
    _frame->start();
}

bool HomeListPage::frameOpen() const
{
    return _frame->isActive();
}

void HomeListPage::_updateChats(const QSet<QString> &chatKeys)
{
    ChatListModel *m = model();
    m->beginUpdates();
    for (const QString &key : chatKeys)
        for (const int i : m->rowsOfChat(key))
            if (m->updateRow(i, updatedChatRow(*m->rowAt(i))))
                ++_rowUpdates;
    updateOtherRows(chatKeys);
}

HomeRow HomeListPage::updatedChatRow(const HomeRow &row) const
{
    const QString chatKey = row.chat.key();
    // The prefix is whatever comes before the chat key in the row key. For example, a row keyed
    // "ch/" plus the chat key gives the prefix "ch/", so the remade row keeps its old key.
    const QString prefix = row.key.left(row.key.size() - chatKey.size());
    return _chatTile(tivu(), row.chat, prefix, row.color, row.icon);
}

void HomeListPage::refreshNow()
{
    _stale = false;
    _dirtyChats.clear();
    ++_refreshes;
    // Without a panel set, the content is shown even when showsEmptyPanel returns true.
    const bool empty = showsEmptyPanel() && _emptyPanel;
    _stack->setCurrentWidget(empty ? _emptyPanel : _content);
    model()->setRows(empty ? QList<HomeRow>() : buildRows());
}

void HomeListPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (_stale) {
        refreshNow();
    } else if (!_dirtyChats.isEmpty()) {
        const QSet<QString> keys = std::exchange(_dirtyChats, {});
        _updateChats(keys);
    }
}

bool HomeListPage::event(QEvent *e)
{
    // A window's first frame may be drawn before it is shown (off screen);
    // the rows are there by then, as every widget is polished first.
    if (e->type() == QEvent::Polish && _stale)
        refreshNow();
    return QWidget::event(e);
}

void HomeListPage::activate(const HomeRow &row)
{
    if (row.act == HomeRow::Act::OpenChat)
        openConversation(this, row.chat);
}

void HomeListPage::requestMenu(const HomeRow &row)
{
    if (row.kind == HomeRow::Kind::Chat)
        _tileMenu(this, row.chat, row.isChannel);
}

} // namespace tivu
