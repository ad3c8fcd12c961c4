// The chats' histories and their id index, local entries, unread counters.
#include "core/service/tivu_service.h"

namespace tivu
{

// --- history index ---

TivuService::ChatIndex &TivuService::_indexFor(const QString &key)
{
    ChatIndex &idx = _index[key];
    // The size catches a list changed behind the service's back.
    if (idx.size != history[key].size())
        _rebuildIndex(key, idx);
    return idx;
}

TivuService::ChatIndex &TivuService::_indexWith(const QString &key, bool ChatIndex::*table)
{
    ChatIndex &idx = _indexFor(key);
    if (!(idx.*table)) {
        idx.*table = true;
        _rebuildIndex(key, idx);
    }
    return idx;
}

void TivuService::_rebuildIndex(const QString &key, ChatIndex &idx)
{
    const QList<MsgPtr> &list = history[key];
    idx.firstById.clear();
    idx.firstByTag.clear();
    idx.locals.clear();
    if (idx.byId)
        idx.firstById.reserve(list.size());
    for (const MsgPtr &m : list) {
        if (!m)
            continue;
        if (idx.byId && m->id && !idx.firstById.contains(*m->id))
            idx.firstById.insert(*m->id, m);
        if (idx.byTag && m->sealTag && !idx.firstByTag.contains(m->sealTag))
            idx.firstByTag.insert(m->sealTag, m);
        if (m->pending || m->uploading)
            idx.locals.append(m);
    }
    idx.size = list.size();
}

void TivuService::_appendMsg(const QString &key, const MsgPtr &msg)
{
    ChatIndex &idx = _indexFor(key);
    QList<MsgPtr> &list = history[key];
    list.append(msg);
    // Only added at the end: not counted as an edit of the shown messages.
    _pendingDelta.chats.insert(key);
    _scheduleDelta();
    if (idx.byId && msg->id && !idx.firstById.contains(*msg->id))
        idx.firstById.insert(*msg->id, msg);
    if (idx.byTag && msg->sealTag && !idx.firstByTag.contains(msg->sealTag))
        idx.firstByTag.insert(msg->sealTag, msg);
    if (msg->pending || msg->uploading)
        idx.locals.append(msg);
    idx.size = list.size();
    // The latest key-change line stays last until it has been in view.
    const auto line = _keyLineAtEnd.constFind(key);
    if (line != _keyLineAtEnd.cend() && *line != msg) {
        const qsizetype at = list.lastIndexOf(*line);
        if (at >= 0)
            list.move(at, list.size() - 1);
    }
}

void TivuService::_replaceHistory(const QString &key, QList<MsgPtr> list)
{
    history[key] = std::move(list);
    _rebuildIndex(key, _index[key]);
    _noteChat(key);
}

MsgPtr TivuService::_findById(const QString &key, qint64 id)
{
    if (!history.contains(key))
        return nullptr;
    return _indexWith(key, &ChatIndex::byId).firstById.value(id);
}

bool TivuService::_removeFirstLocal(const QString &key, const std::function<bool(const Msg &)> &pred)
{
    if (!history.contains(key))
        return false;
    ChatIndex &idx = _indexFor(key);
    for (qsizetype i = 0; i < idx.locals.size(); ++i) {
        const MsgPtr target = idx.locals.at(i);
        if (!pred(*target))
            continue;
        QList<MsgPtr> &list = history[key];
        // Local entries sit near the end, so look from there.
        for (qsizetype pos = list.size() - 1; pos >= 0; --pos) {
            if (list.at(pos) != target)
                continue;
            list.removeAt(pos);
            idx.locals.removeAt(i);
            _noteChat(key);
            if (target->id)
                _rebuildIndex(key, idx);
            else
                idx.size = list.size();
            return true;
        }
        _rebuildIndex(key, idx);
        return false;
    }
    return false;
}

void TivuService::_removeIds(const QString &key, const QSet<qint64> &ids)
{
    auto it = history.find(key);
    if (it == history.end() || ids.isEmpty())
        return;
    const qsizetype removed =
        it->removeIf([&](const MsgPtr &m) { return m && m->id && ids.contains(*m->id); });
    if (removed) {
        _rebuildIndex(key, _index[key]);
        _noteChat(key);
    }
}

void TivuService::_dropHistory(const QString &key)
{
    history.remove(key);
    _index.remove(key);
    _noteChat(key);
}

// --- local entries and counters ---

void TivuService::addOptimistic(const Chat &chat, MsgPtr msg)
{
    if (!msg)
        return;
    _appendMsg(chat.key(), msg);
    notifyListeners();
}

void TivuService::removeUploading(const Chat &chat, const QString &fileName)
{
    const bool removed =
        _removeFirstLocal(chat.key(), [&](const Msg &m) { return m.uploading && m.fileName() == fileName; });
    if (removed)
        notifyListeners();
}

void TivuService::markRead(const QString &key)
{
    if (unread.value(key) == 0)
        return;
    _setUnread(key, 0);
    notifyListeners();
}

void TivuService::_syncUnread() const
{
    if (unread.isSharedWith(_unreadSeen))
        return;
    _unreadTotal = _unreadDirect = _unreadGroups = 0;
    for (auto it = unread.cbegin(); it != unread.cend(); ++it) {
        _unreadTotal += it.value();
        if (it.key().startsWith(QLatin1String("direct:")))
            _unreadDirect += it.value();
        else if (it.key().startsWith(QLatin1String("group:")))
            _unreadGroups += it.value();
    }
    _unreadSeen = unread;
}

void TivuService::_setUnread(const QString &key, int count)
{
    _syncUnread();
    // Not shared while it changes, so the write copies nothing.
    _unreadSeen = QHash<QString, int>();
    const auto it = unread.constFind(key);
    const int old = it != unread.cend() ? *it : 0;
    if (count == 0) {
        if (it == unread.cend()) {
            _unreadSeen = unread;
            return;
        }
        unread.remove(key);
    } else {
        unread.insert(key, count);
    }
    _unreadSeen = unread;
    const int diff = count - old;
    _unreadTotal += diff;
    if (key.startsWith(QLatin1String("direct:")))
        _unreadDirect += diff;
    else if (key.startsWith(QLatin1String("group:")))
        _unreadGroups += diff;
    _noteChat(key);
}

int TivuService::unreadTotal() const
{
    _syncUnread();
    return _unreadTotal;
}

int TivuService::unreadDirect() const
{
    _syncUnread();
    return _unreadDirect;
}

int TivuService::unreadGroups() const
{
    _syncUnread();
    return _unreadGroups;
}

void TivuService::clearMissedCalls()
{
    if (missedCalls == 0)
        return;
    missedCalls = 0;
    _noteLists(ServiceDelta::Calls);
    notifyListeners();
}

void TivuService::deleteChat(const Chat &chat)
{
    const qint64 id = chat.chatId;
    const auto sameId = [id](const Chat &c) { return c.chatId == id; };
    if (chat.chatKind == QLatin1String("group")) {
        if (groups.removeIf(sameId) + channels.removeIf(sameId))
            _noteLists(ServiceDelta::Groups);
    } else if (contacts.removeIf(sameId)) {
        _noteLists(ServiceDelta::Contacts);
    }
    const QString key = chat.key();
    _dropHistory(key);
    // A chat that is gone must not leave a badge nobody can clear.
    _setUnread(key, 0);
    lastText.remove(key);
    notifyListeners();
    _send(CmdBuilder("deleteChat").add("chatKind", chat.chatKind).add("chatId", chat.chatId).cmd());
}

void TivuService::loadHistory(const Chat &chat)
{
    _send(CmdBuilder("history").add("chatKind", chat.chatKind).add("chatId", chat.chatId).cmd());
    if (chat.chatKind == QLatin1String("group"))
        _send(CmdBuilder("groupKeyGet").add("chatId", chat.chatId).cmd());
}

} // namespace tivu
