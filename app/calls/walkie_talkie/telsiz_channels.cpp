// Which group or channel the tab shows, what it holds, and the newest clip
// from others played as it arrives.
#include "calls/walkie_talkie/telsiz_tab.h"

#include <QComboBox>
#include <QSignalBlocker>

#include <algorithm>

#include "core/service/tivu_service.h"

namespace tivu
{

namespace
{

// Builds a throwaway Msg only to reuse its audio check on a bare file name.
bool isAudioName(const std::optional<QString> &name)
{
    Msg m;
    m.setFileName(name);
    return m.isAudio();
}

// A clip counts as having a file only when its URL is present and non-empty.
bool hasFile(const Msg &m)
{
    return m.fileUrl() && !m.fileUrl()->isEmpty();
}

} // namespace

// Groups come before channels, and this order decides both the drop-down's order and which chat
// counts as first.
QList<Chat> TelsizTab::_channels() const
{
    QList<Chat> list = tivu().groups;
    list << tivu().channels;
    return list;
}

// Falls back to the first chat without storing it, so nothing is loaded for it until _select runs.
std::optional<Chat> TelsizTab::_shownChat() const
{
    if (_selectedChat)
        return _selectedChat;
    const QList<Chat> list = _channels();
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

// Uses TelsizInfo::fallback() when no chat is shown, the chat has no entry, or its entry is null.
const TelsizInfo &TelsizTab::_info() const
{
    const std::optional<Chat> chat = _shownChat();
    if (chat) {
        const auto it = tivu().telsiz.constFind(chat->name);
        if (it != tivu().telsiz.constEnd() && *it)
            return **it;
    }
    return TelsizInfo::fallback();
}

// Walks the history backwards, so the newest clip comes first in the list.
QList<MsgPtr> TelsizTab::_clips() const
{
    QList<MsgPtr> out;
    const std::optional<Chat> chat = _shownChat();
    if (!chat)
        return out;
    const auto it = tivu().history.constFind(chat->key());
    if (it == tivu().history.constEnd())
        return out;
    for (auto m = it->crbegin(); m != it->crend(); ++m)
        if (*m && (*m)->isAudio() && hasFile(**m))
            out << *m;
    return out;
}

void TelsizTab::_select(const Chat &chat)
{
    _selectedChat = chat;
    const auto it = tivu().history.constFind(chat.key());
    // Starting the seen count at the current history length means clips already present are never
    // auto-played; only later arrivals are.
    _seenCount = it == tivu().history.constEnd() ? 0 : int(it->size());
    _redraw();
    // The tab redraws with what is already known before history and telsiz info are requested.
    tivu().loadHistory(chat);
    tivu().telsizGet(chat);
}

void TelsizTab::_ensureChannel()
{
    if (_selectedChat)
        return;
    const QList<Chat> list = _channels();
    if (!list.isEmpty())
        _select(list.first());
}

void TelsizTab::_onTivu()
{
    if (!_selectedChat) {
        _ensureChannel();
        _scheduleRedraw();
        return;
    }
    // The selected group left the lists: the drop-down and the clips' target
    // move to the first group together, never one without the other.
    const QList<Chat> list = _channels();
    // Matching is by key, not by name, so a renamed chat is still found.
    const auto still = std::find_if(list.cbegin(), list.cend(),
                                    [&](const Chat &c) { return c.key() == _selectedChat->key(); });
    if (still == list.cend()) {
        _selectedChat.reset();
        _ensureChannel();
        _scheduleRedraw();
        return;
    }
    _selectedChat = *still; // a renamed group keeps its rights and transcript under the new name
    const auto it = tivu().history.constFind(_selectedChat->key());
    // A history that shrank (a reload without placeholders) counts from its new length.
    const int length = it == tivu().history.constEnd() ? 0 : int(it->size());
    // For example, if 10 messages were seen and a reload leaves 6, the count drops to 6, so the
    // next message added is treated as new.
    if (length < _seenCount)
        _seenCount = length;
    if (it != tivu().history.constEnd() && it->size() > _seenCount) {
        const QList<MsgPtr> &h = *it;
        MsgPtr newest;
        // Only the last received audio clip among the new messages is kept, so a burst plays once.
        // With 4 seen and 7 in history and clips at indexes 4 and 6, index 6 plays.
        for (qsizetype i = _seenCount; i < h.size(); ++i) {
            const MsgPtr &m = h[i];
            if (m && isAudioName(m->fileName()) && m->dir == QLatin1String("rcv") && hasFile(*m))
                newest = m;
        }
        // Every new message is marked seen, even when none is played.
        _seenCount = int(h.size());
        if (newest) {
            const QUrl url = tivu().fileFull(*newest->fileUrl());
            if (!url.isEmpty())
                _play(url.toString());
        }
    }
    _scheduleRedraw();
}

void TelsizTab::_rebuildSelector()
{
    const QList<Chat> list = _channels();
    const std::optional<Chat> shown = _shownChat();
    // The blocker keeps clear, addItems and setCurrentIndex from emitting index-change signals
    // back into selection.
    QSignalBlocker block(_selector);
    QStringList names;
    for (const Chat &c : list)
        names << c.name;
    QStringList now;
    for (int i = 0; i < _selector->count(); ++i)
        now << _selector->itemText(i);
    // The items are rebuilt only when the names differ, so an unchanged list keeps its items.
    if (now != names) {
        _selector->clear();
        _selector->addItems(names);
    }
    int index = 0;
    for (int i = 0; shown && i < list.size(); ++i)
        if (list[i].key() == shown->key()) {
            index = i;
            break;
        }
    // -1 clears the selection when there are no chats; index 0 is used when the shown chat is not
    // found.
    _selector->setCurrentIndex(list.isEmpty() ? -1 : index);
}

} // namespace tivu
