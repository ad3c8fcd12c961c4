#pragma once
// The order in which the keys of a capped hash container were last touched,
// so that a full container gives up its oldest key rather than an arbitrary
// one. The container stays the owner of the keys: a key it no longer holds
// is skipped when the oldest is asked for.
#include <QHash>

#include <deque>
#include <optional>
#include <utility>

namespace tivu
{

template <class Key> class InsertionOrder
{
public:
    // key was added to the container, or (for an order by last change) changed.
    void touch(const Key &key)
    {
        const quint64 seq = ++_counter;
        _seq.insert(key, seq);
        _order.emplace_back(key, seq);
    }

    // The oldest key that `holds` confirms; it is forgotten here (the caller
    // removes it from the container).
    template <class Holds> std::optional<Key> takeOldest(Holds holds)
    {
        while (!_order.empty()) {
            std::pair<Key, quint64> front = std::move(_order.front());
            _order.pop_front();
            const auto it = _seq.constFind(front.first);
            if (it == _seq.cend() || *it != front.second)
                continue; // touched again later, or forgotten
            _seq.erase(it);
            if (holds(front.first))
                return std::move(front.first);
        }
        return std::nullopt;
    }

    // Drops what the container no longer holds once stale records pile up, so
    // the order stays within a small multiple of the container's size.
    template <class Holds> void compact(qsizetype containerSize, Holds holds)
    {
        if (qsizetype(_order.size()) <= 2 * containerSize + 64)
            return;
        std::deque<std::pair<Key, quint64>> kept;
        QHash<Key, quint64> seq;
        for (auto &entry : _order) {
            const auto it = _seq.constFind(entry.first);
            if (it == _seq.cend() || *it != entry.second || !holds(entry.first))
                continue;
            seq.insert(entry.first, entry.second);
            kept.push_back(std::move(entry));
        }
        _order = std::move(kept);
        _seq = std::move(seq);
    }

    void clear()
    {
        _order.clear();
        _seq.clear();
    }

private:
    std::deque<std::pair<Key, quint64>> _order;
    QHash<Key, quint64> _seq;
    quint64 _counter = 0;
};

} // namespace tivu
