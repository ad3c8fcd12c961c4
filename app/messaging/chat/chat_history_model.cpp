/*
 * Turns the service's message list for one chat into list-model rows, putting a day chip before
 * the first message of each local calendar day and giving each row a key that lets views keep
 * their state across updates. sync first tries appendOnly, which compares looks and appends a tail
 * when the shown bubbles are an unchanged head of the history; otherwise it rebuilds every row and
 * diffs the result against the current rows by common head and tail. A row's look is a hash of
 * what its bubble shows, so a differing look becomes one dataChanged. Dates go through a hand
 * parser and per-day zone caches before Qt's general parsing.
 */
#include "messaging/chat/chat_history_model.h"

#include <QDateTime>
#include <QTimeZone>

#include "core/clock.h"
#include "core/core_texts.h"
#include "core/service/chat_edits.h"
#include "core/service/tivu_service.h"
#include "core/setting_keys.h"
#include "core/text_match.h"
#include "core/translate_service.h"
#include "messaging/chat/picture_cache.h"

#include <utility>

namespace tivu
{

namespace
{

// Pictures are kept at most this wide; the bubble shows them 220 px wide.
constexpr int kPictureKeepWidth = 660;

// ISO with milliseconds is tried first, then plain ISO; the result is made local so date() is the
// local calendar day. An empty or unparsable string gives none.
std::optional<QDateTime> parseTs(const std::optional<QString> &ts)
{
    if (!ts || ts->isEmpty())
        return std::nullopt;
    QDateTime t = QDateTime::fromString(*ts, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(*ts, Qt::ISODate);
    if (!t.isValid())
        return std::nullopt;
    return t.toLocalTime();
}

// "2026-05-01T10:00:00[.123][Z|+03:00|+0300]" read by hand, or none for any
// other form (which takes the general path).
struct QuickTime {
    QDate date;       // as written
    qint64 epoch = 0; // with a zone only
    bool zoned = false;
};

// Fields are read at fixed positions: a four-digit year, then two-digit fields after the
// separators at positions 4, 7, 10, 13 and 16, an optional fraction, then the end of the string,
// Z, or an offset of the form +HH:MM or +HHMM. For "2026-05-01T10:00:00+03:00" the offset is 10800
// and epoch is the UTC second of 07:00 that day.
std::optional<QuickTime> quickTime(QStringView s)
{
    // Reads n digits starting at position at into out; false when the string is too short or a
    // character is not a digit.
    const auto digits = [&](qsizetype at, int n, int &out) {
        out = 0;
        for (int k = 0; k < n; ++k) {
            if (at + k >= s.size() || !s[at + k].isDigit())
                return false;
            out = out * 10 + (s[at + k].unicode() - '0');
        }
        return true;
    };
    int y, mo, d, h, mi, sec;
    // The length check of 19 keeps the direct reads of the separators at positions 4 to 16 in
    // range.
    if (s.size() < 19 || !digits(0, 4, y) || s[4] != u'-' || !digits(5, 2, mo) || s[7] != u'-' ||
        !digits(8, 2, d) || s[10] != u'T' || !digits(11, 2, h) || s[13] != u':' || !digits(14, 2, mi) ||
        s[16] != u':' || !digits(17, 2, sec))
        return std::nullopt;
    qsizetype i = 19;
    // A fraction of any length is skipped, since it cannot change the date.
    if (i < s.size() && s[i] == u'.') {
        ++i;
        while (i < s.size() && s[i].isDigit())
            ++i;
    }
    int offset = 0;
    bool zoned = true;
    // No suffix means a local time: the offset stays 0 and only the date is used later.
    if (i == s.size()) {
        zoned = false;
    } else if (s[i] == u'Z') {
        ++i;
    } else if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        // +03:00 and +0300 both give 10800 seconds, which is subtracted below to reach UTC; a '-'
        // sign makes the offset negative, so it is added instead.
        const int sign = s[i] == u'-' ? -1 : 1;
        int oh, om;
        if (!digits(i + 1, 2, oh))
            return std::nullopt;
        i += 3;
        if (i < s.size() && s[i] == u':')
            ++i;
        if (!digits(i, 2, om) || oh > 23 || om > 59)
            return std::nullopt;
        i += 2;
        offset = sign * (oh * 3600 + om * 60);
    } else {
        return std::nullopt;
    }
    const QDate date(y, mo, d);
    // Characters left after the zone, an impossible date such as the 30th of February, or time
    // fields out of range send the stamp to the general path.
    if (i != s.size() || !date.isValid() || h > 23 || mi > 59 || sec > 59)
        return std::nullopt;
    QuickTime t;
    t.date = date;
    t.zoned = zoned;
    // Seconds since 1970-01-01 UTC: the days between the two Julian day numbers times 86400, plus
    // the time of day, minus the offset.
    t.epoch =
        (date.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * 86400 + h * 3600 + mi * 60 + sec - offset;
    return t;
}

// Rounds toward negative infinity for a positive b, so instants before 1970 fall on the earlier
// day: floorDiv(-1, 86400) is (-1 - 86400 + 1) / 86400 = -1, not 0.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a >= 0 ? a / b : (a - b + 1) / b;
}

inline void mix(size_t &seed, size_t v)
{
    // Shifts of the seed make the result depend on the order in which values are mixed.
    seed ^= v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// Per received message: its id, or the record itself for a local bubble.
ChatHistoryModel::TranslationKey translationKey(const Msg &m)
{
    // The flag keeps an id key apart from an address key that happens to have the same number.
    return m.id ? ChatHistoryModel::TranslationKey{true, quint64(*m.id)}
                : ChatHistoryModel::TranslationKey{false, quint64(quintptr(&m))};
}

} // namespace

ChatHistoryModel::ChatHistoryModel(const Chat &chat, QObject *parent)
    : QAbstractListModel(parent), _chat(chat)
{
    // Picture cache notifications reach every model; touchRowsWithUrl keeps only the URLs this
    // chat asked for.
    connect(&PictureCache::instance(), &PictureCache::changed, this, &ChatHistoryModel::touchRowsWithUrl);
}

int ChatHistoryModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant ChatHistoryModel::data(const QModelIndex &index, int role) const
{
    const ChatRow *r = rowAt(index.row());
    if (!r)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // Day chips show their label; bubbles show the message text, or nothing when a row holds
        // no message.
        return r->kind == ChatRow::Kind::Day ? r->dayLabel : (r->msg ? r->msg->text : QString());
    case KindRole:
        return int(r->kind);
    case KeyRole:
        return r->key;
    default:
        return {};
    }
}

void ChatHistoryModel::setQuery(const QString &query)
{
    // The query is folded and trimmed before the comparison, so a query equal to the stored one
    // after folding causes no resync.
    const QString q = foldTurkish(query.trimmed());
    if (q == _query)
        return;
    _query = q;
    sync();
}

std::optional<QDate> ChatHistoryModel::_localDate(const std::optional<QString> &ts)
{
    const std::optional<QDateTime> t = parseTs(ts);
    if (!t)
        return std::nullopt;
    return t->date();
}

QString ChatHistoryModel::_fmtDay(const std::optional<QString> &ts, const QDate &today)
{
    const std::optional<QDate> d = _localDate(ts);
    if (!d)
        return {};
    // Calendar days, so a daylight-saving change never makes yesterday "today".
    const qint64 days = d->daysTo(today);
    if (days == 0)
        return coretexts::today();
    if (days == 1)
        return coretexts::yesterday();
    // Two or more days back, or any day after today, is written as the day number, the short month
    // name and the year.
    return QString::number(d->day()) + QLatin1Char(' ') + coretexts::shortMonth(d->month()) +
           QLatin1Char(' ') + QString::number(d->year());
}

QString ChatHistoryModel::_fmtTime(const std::optional<QString> &ts)
{
    const std::optional<QDateTime> t = parseTs(ts);
    // Hours and minutes on a 24-hour clock in local time; empty when the stamp is missing or
    // unreadable.
    return t ? t->toString(QStringLiteral("HH:mm")) : QString();
}

std::optional<QDate> ChatHistoryModel::dayOf(const Msg &m)
{
    // A missing stamp reads as an empty string, which quickDate rejects and _localDate turns into
    // none.
    const QString ts = m.ts.value_or(QString());
    if (const std::optional<QDate> d = quickDate(ts))
        return d;
    // Other forms go the general way once per message.
    auto it = _days.find(&m);
    if (it != _days.end() && it->ts == ts)
        return it->day;
    const std::optional<QDate> d = _localDate(ts);
    _days.insert(&m, DayCache{ts, d});
    return d;
}

std::optional<QDate> ChatHistoryModel::quickDate(const QString &ts)
{
    // The zone's offset is looked up once per day of the history rather than
    // once per message (each lookup asks the system for its zone rules); a day
    // on which the clocks change takes the general path.
    const std::optional<QuickTime> t = quickTime(ts);
    if (!t)
        return std::nullopt;
    const qint64 epochDay = QDate(1970, 1, 1).toJulianDay();
    if (!t->zoned) {
        // A local time is on its own date unless the clocks change that day.
        const qint64 day = t->date.toJulianDay();
        auto it = _plainDays.constFind(day);
        if (it == _plainDays.cend()) {
            const QDateTime a(t->date, QTime(0, 0)), b(t->date, QTime(23, 59, 59));
            // A day counts as plain when midnight and 23:59:59 share one UTC offset; a date whose
            // first or last moment is not a valid local time is marked not plain.
            it = _plainDays.insert(day, a.isValid() && b.isValid() && a.offsetFromUtc() == b.offsetFromUtc());
        }
        // A day that is not plain returns none, which sends dayOf to the general path.
        return *it ? std::optional<QDate>(t->date) : std::nullopt;
    }
    // The UTC day of the instant, floored so negative epochs fall on the earlier day.
    const qint64 utcDay = floorDiv(t->epoch, 86400);
    auto it = _dayOffsets.constFind(utcDay);
    if (it == _dayOffsets.cend()) {
        // The local offset at the first and last second of that UTC day; when they differ, no
        // offset is stored and every stamp of that day takes the general path.
        const int start = QDateTime::fromSecsSinceEpoch(utcDay * 86400).offsetFromUtc();
        const int end = QDateTime::fromSecsSinceEpoch(utcDay * 86400 + 86399).offsetFromUtc();
        it = _dayOffsets.insert(utcDay, start == end ? std::optional<int>(start) : std::nullopt);
    }
    if (!*it)
        return std::nullopt;
    // The local date is the UTC seconds plus the local offset, floored to days and counted from
    // the Julian day of 1970-01-01. Example: 22:30Z in a zone at +3 hours adds 10800 seconds,
    // which crosses midnight and gives the next date.
    return QDate::fromJulianDay(epochDay + floorDiv(t->epoch + **it, 86400));
}

bool ChatHistoryModel::UsedKeys::contains(const QString &key) const
{
    // Only the string set is consulted here; keyFor tracks the key of the first row of an id in
    // ids.
    return other.contains(key);
}

void ChatHistoryModel::UsedKeys::insert(const QString &key)
{
    other.insert(key);
}

// A local record gets "l:" and the next value of _nextLocal, stored per address in _localKeys, so
// the same record keeps the same key on every sync while it is in _localKeys.
QString ChatHistoryModel::keyFor(const Msg *m, UsedKeys &used)
{
    QString key;
    if (m->id) {
        key = QStringLiteral("m:") + QString::number(*m->id);
        // The first row of an id is known by the id alone.
        if (!used.ids.contains(*m->id)) {
            used.ids.insert(*m->id);
            return key;
        }
    } else {
        auto it = _localKeys.find(m);
        if (it == _localKeys.end())
            it = _localKeys.insert(m, QStringLiteral("l:") + QString::number(++_nextLocal));
        key = *it;
    }
    if (used.contains(key)) {
        // The server sent one id twice; the copy gets a key of its own.
        int n = 2;
        while (used.contains(key + QLatin1Char('#') + QString::number(n)))
            ++n;
        key += QLatin1Char('#') + QString::number(n);
    }
    used.insert(key);
    return key;
}

// Hashes what a bubble draws: the text, eight state flags packed as bits 0 to 7, file name and
// URL, quote, sender, each reaction's JSON dump and the translation state. Equal looks are taken
// to mean an unchanged bubble, so a shown field that is not mixed in here will not repaint when it
// changes.
size_t ChatHistoryModel::lookOf(const Msg &m, const Translation *tr, bool playing)
{
    size_t h = qHash(m.text);
    mix(h, size_t(m.delivered) | size_t(m.starred) << 1 | size_t(m.pending) << 2 | size_t(m.uploading) << 3 |
               size_t(m.enc) << 4 | size_t(playing) << 5 | size_t(m.unsealed) << 6 |
               size_t(m.quoteUnverified) << 7);
    if (m.fileName())
        mix(h, qHash(*m.fileName()));
    if (m.fileUrl())
        mix(h, qHash(*m.fileUrl()));
    if (m.quoteText())
        mix(h, qHash(*m.quoteText()));
    if (m.senderName)
        mix(h, qHash(*m.senderName));
    if (!m.reactions().empty())
        for (const Json &r : m.reactions())
            mix(h, std::hash<std::string>{}(r.dump()));
    if (tr) {
        mix(h, size_t(tr->translated.has_value()) | size_t(tr->showOriginal) << 1 |
                   size_t(tr->translating) << 2);
        if (tr->translated)
            mix(h, qHash(*tr->translated));
    }
    return h;
}

bool ChatHistoryModel::appendOnly(const QList<MsgPtr> &history)
{
    // The common case of a new message: the shown messages are the history's
    // head in the same order. Only their looks are compared, and the tail is
    // added; nothing else is rebuilt.
    if (_rows.isEmpty() || _shownMessages > history.size())
        return false;
    // The chat's edit counter; a change since the last comparison means a shown message may look
    // different.
    const quint64 edits = chat_edits::count(_chat.key());
    const bool translateOn = translationOn();
    // Nothing shown was edited since every look was last compared: the new
    // messages at the end are all there is to add.
    const bool tailOnly = _looksCompared && _plainHead && edits == _editsCompared &&
                          translateOn == _translateCompared && _shownMessages > 0 &&
                          history.size() > _shownMessages;
    qsizetype h = 0;
    // With tailOnly, only the last shown bubble is checked against its history entry; otherwise
    // every shown bubble must be the history entry at the same position, and h counts them.
    if (tailOnly) {
        const ChatRow *last = nullptr;
        for (qsizetype i = _rows.size() - 1; i >= 0 && !last; --i)
            if (_rows[i].kind == ChatRow::Kind::Bubble)
                last = &_rows[i];
        if (!last || history[_shownMessages - 1] != last->msg)
            return false;
        h = _shownMessages;
    } else {
        for (const ChatRow &r : std::as_const(_rows)) {
            if (r.kind != ChatRow::Kind::Bubble)
                continue;
            if (h >= history.size() || history[h] != r.msg)
                return false;
            ++h;
        }
    }
    // A null entry among the new messages falls back to the full rebuild, which skips null
    // entries.
    for (qsizetype i = h; i < history.size(); ++i)
        if (!history[i])
            return false;

    Stats st;
    // Looks are compared only without tailOnly, as after an edit, a translation toggle or a new
    // voice note playing; each difference is one dataChanged.
    for (int i = 0; i < _rows.size() && !tailOnly; ++i) {
        ChatRow &r = _rows[i];
        if (r.kind != ChatRow::Kind::Bubble)
            continue;
        const Msg &m = *r.msg;
        const bool playing =
            m.fileUrl() && _playingUrl && tivu().fileFull(*m.fileUrl()).toString() == *_playingUrl;
        const size_t look = lookOf(m, translationFor(m, translateOn), playing);
        if (look != r.look) {
            r.look = look;
            const QModelIndex ix = index(i);
            Q_EMIT dataChanged(ix, ix);
            ++st.changed;
        }
    }
    if (h < history.size()) {
        // The day of the last shown message, searched from the end, decides whether the first new
        // message needs a chip.
        std::optional<QDate> lastDay;
        for (qsizetype i = _rows.size() - 1; i >= 0 && !lastDay; --i)
            if (_rows[i].msg)
                lastDay = dayOf(*_rows[i].msg);
        QList<ChatRow> tail;
        for (qsizetype i = h; i < history.size(); ++i) {
            const MsgPtr &m = history[i];
            const std::optional<QDate> day = dayOf(*m);
            if (day && day != lastDay) {
                ChatRow chip;
                chip.kind = ChatRow::Kind::Day;
                chip.key = QStringLiteral("d:") + day->toString(Qt::ISODate);
                // A day already used elsewhere in the list gets the chip's future row index
                // appended to its key.
                if (_usedKeys.contains(chip.key))
                    chip.key += QLatin1Char('#') + QString::number(_rows.size() + tail.size());
                _usedKeys.insert(chip.key);
                // Labels are relative to _syncedDay; sync takes this path only while that is still
                // today.
                chip.dayLabel = _fmtDay(m->ts, _syncedDay);
                chip.look = qHash(chip.dayLabel);
                tail.append(std::move(chip));
                lastDay = day;
            }
            ChatRow row;
            row.msg = m;
            row.key = keyFor(m.get(), _usedKeys);
            // New rows are hashed with playing false.
            row.look = lookOf(*m, translationFor(*m, translateOn), false);
            tail.append(std::move(row));
        }
        const int first = int(_rows.size());
        // One insertion covers the whole tail, chips included.
        beginInsertRows({}, first, first + int(tail.size()) - 1);
        _rows.append(tail);
        endInsertRows();
        st.inserted = int(tail.size());
    }
    // Without a search the shown count is the history size; the flags record that every look is
    // now compared at this edit count and translation setting.
    _historySize = int(history.size());
    _shownMessages = int(history.size());
    _last = st;
    _editsCompared = edits;
    _translateCompared = translateOn;
    _looksCompared = true;
    _plainHead = true;
    return true;
}

void ChatHistoryModel::sync()
{
    const QList<MsgPtr> empty;
    const auto hit = tivu().history.constFind(_chat.key());
    const QList<MsgPtr> &history = hit == tivu().history.cend() ? empty : *hit;
    const QDate today = clock().now().date();
    // The fast path needs no search and the same calendar day, because every day label is relative
    // to today and a new day changes the chips' labels.
    if (_query.isEmpty() && today == _syncedDay && appendOnly(history))
        return;
    _syncedDay = today;
    const quint64 edits = chat_edits::count(_chat.key());

    QList<ChatRow> next;
    next.reserve(history.size() + 16);
    UsedKeys used;
    used.ids.reserve(history.size());
    const bool translateOn = translationOn();
    std::optional<QDate> lastDay;
    int shown = 0;
    for (const MsgPtr &m : history) {
        if (!m)
            continue;
        // Messages that do not match the folded query get no row and bring no chip.
        if (!_query.isEmpty() && !matchesFilter(m->text, _query))
            continue;
        ++shown;
        const std::optional<QDate> day = dayOf(*m);
        // A chip comes before the first message of each run of a new day; a message with an
        // unreadable stamp gets no chip and does not end the run.
        if (day && day != lastDay) {
            ChatRow chip;
            chip.kind = ChatRow::Kind::Day;
            chip.key = QStringLiteral("d:") + day->toString(Qt::ISODate);
            if (used.contains(chip.key))
                chip.key += QLatin1Char('#') + QString::number(next.size());
            used.insert(chip.key);
            chip.dayLabel = _fmtDay(m->ts, today);
            chip.look = qHash(chip.dayLabel);
            next.append(std::move(chip));
            lastDay = day;
        }
        ChatRow row;
        row.kind = ChatRow::Kind::Bubble;
        row.msg = m;
        row.key = keyFor(m.get(), used);
        const bool playing =
            m->fileUrl() && _playingUrl && tivu().fileFull(*m->fileUrl()).toString() == *_playingUrl;
        row.look = lookOf(*m, translationFor(*m, translateOn), playing);
        next.append(std::move(row));
    }
    _historySize = int(history.size());
    _shownMessages = shown;
    _usedKeys = used;
    _editsCompared = edits;
    _translateCompared = translateOn;
    _looksCompared = true;
    // _plainHead holds only when no message was filtered out and no entry was null, which is what
    // the tail-only check in appendOnly relies on.
    _plainHead = _query.isEmpty() && shown == history.size();

    // Previews leave with their placeholders.
    _previews.removeIf([](const auto &it) { return it.value().msg.expired(); });
    // Forget what belonged to messages that are gone.
    if (_localKeys.size() > shown || _days.size() > qsizetype(shown) * 2 + 64) {
        // Pruning runs only when the caches outgrow the shown rows (more local keys than shown
        // messages, or more day entries than twice that plus 64); entries for records in no new
        // row are then dropped.
        QSet<const Msg *> alive;
        alive.reserve(shown);
        for (const ChatRow &r : std::as_const(next))
            if (r.msg)
                alive.insert(r.msg.get());
        _localKeys.removeIf([&](const auto &it) { return !alive.contains(it.key()); });
        _days.removeIf([&](const auto &it) { return !alive.contains(it.key()); });
    }

    // Keep the common head and tail; replace only the run between them.
    Stats st;
    // The head is the leading rows with the same key and the same record in old and new, the tail
    // the trailing ones, kept from overlapping. Old A B C D against new A X C D gives head 1 and
    // tail 2, so B is removed and X is inserted.
    const qsizetype oldN = _rows.size(), newN = next.size();
    qsizetype head = 0;
    while (head < oldN && head < newN && _rows[head].key == next[head].key &&
           _rows[head].msg == next[head].msg)
        ++head;
    qsizetype tail = 0;
    while (tail < oldN - head && tail < newN - head &&
           _rows[oldN - 1 - tail].key == next[newN - 1 - tail].key &&
           _rows[oldN - 1 - tail].msg == next[newN - 1 - tail].msg)
        ++tail;

    QList<int> changed;
    // Kept rows whose look or day label differ are replaced in place and signalled as changed, not
    // removed and inserted.
    for (qsizetype i = 0; i < head; ++i)
        if (_rows[i].look != next[i].look || _rows[i].dayLabel != next[i].dayLabel)
            changed.append(int(i));
    // Tail rows are recorded by their new index, so the dataChanged loop below must run after the
    // removal and the insertion.
    for (qsizetype t = 0; t < tail; ++t) {
        const qsizetype o = oldN - 1 - t, n = newN - 1 - t;
        if (_rows[o].look != next[n].look || _rows[o].dayLabel != next[n].dayLabel)
            changed.append(int(n)); // index after the middle is replaced
    }

    const qsizetype oldMid = oldN - head - tail, newMid = newN - head - tail;
    if (oldMid > 0) {
        // Removal comes first so both ranges start at head in the numbering the view currently
        // has.
        beginRemoveRows({}, int(head), int(head + oldMid - 1));
        _rows.remove(head, oldMid);
        endRemoveRows();
        st.removed = int(oldMid);
    }
    if (newMid > 0) {
        beginInsertRows({}, int(head), int(head + newMid - 1));
        // Placeholders are inserted and then filled by moving out of next; changed indexes lie
        // only in the head or the tail, so no moved-from entry is read again.
        _rows.insert(head, newMid, ChatRow{});
        for (qsizetype i = 0; i < newMid; ++i)
            _rows[head + i] = std::move(next[head + i]);
        endInsertRows();
        st.inserted = int(newMid);
    }
    for (int i : std::as_const(changed)) {
        _rows[i] = next[i];
        const QModelIndex ix = index(i);
        Q_EMIT dataChanged(ix, ix);
    }
    st.changed = int(changed.size());
    _last = st;
}

int ChatHistoryModel::indexOfKey(const QString &key) const
{
    for (int i = 0; i < _rows.size(); ++i)
        if (_rows[i].key == key)
            return i;
    return -1;
}

int ChatHistoryModel::indexOfMsg(const Msg *m) const
{
    // Searching from the end finds the last row that holds the record.
    for (int i = int(_rows.size()) - 1; i >= 0; --i)
        if (_rows[i].msg.get() == m)
            return i;
    return -1;
}

// --- pictures ---

ChatHistoryModel::Picture ChatHistoryModel::picture(const Msg &msg)
{
    // A message without a file URL fails at once and its URL is not recorded.
    if (!msg.fileUrl())
        return Picture{Picture::State::Failed, {}};
    const QString &url = *msg.fileUrl();
    // Recording the URL lets touchRowsWithUrl react when the cache reports it changed.
    _asked.insert(url);
    switch (PictureCache::instance().state(msg, _chat.chatKind, _chat.chatId)) {
    case PictureCache::State::Loading:
        // A default Picture is Loading with no image.
        return Picture{};
    case PictureCache::State::Ready:
        return Picture{Picture::State::Ready, PictureCache::instance().preview(url)};
    case PictureCache::State::Failed:
        break;
    }
    return Picture{Picture::State::Failed, {}};
}

void ChatHistoryModel::touchRowsWithUrl(const QString &url)
{
    if (!_asked.contains(url))
        return;
    for (int i = 0; i < _rows.size(); ++i) {
        const ChatRow &r = _rows[i];
        if (r.msg && r.msg->fileUrl() == url) {
            // Dropping the stored geometry makes the delegate measure the row again with the new
            // picture.
            _geometry.remove(r.key);
            const QModelIndex ix = index(i);
            Q_EMIT dataChanged(ix, ix);
        }
    }
}

QImage ChatHistoryModel::localPreview(const MsgPtr &msg)
{
    if (!msg)
        return {};
    auto it = _previews.find(msg.get());
    if (it == _previews.end() || it->msg.lock() != msg) {
        QImage img;
        // The bytes are decoded once per record and, when wider than kPictureKeepWidth, scaled
        // down to that width keeping the aspect ratio; missing or undecodable bytes store a null
        // image.
        if (msg->localBytes() && img.loadFromData(*msg->localBytes()) && img.width() > kPictureKeepWidth)
            img = img.scaledToWidth(kPictureKeepWidth, Qt::SmoothTransformation);
        it = _previews.insert(msg.get(), Preview{msg, img});
    }
    return it->image;
}

// --- translation ---

const ChatHistoryModel::Translation *ChatHistoryModel::translation(const Msg &msg) const
{
    // Only looks the state up; nothing is created here.
    const auto it = _translations.constFind(translationKey(msg));
    return it == _translations.cend() ? nullptr : &*it;
}

bool ChatHistoryModel::translationOn()
{
    return settingkeys::readBool(QStringLiteral("translate.enabled"));
}

const ChatHistoryModel::Translation *ChatHistoryModel::translationFor(const Msg &m, bool enabled)
{
    // Received texts are translated; other messages and local lines keep what they have.
    if (m.dir == QLatin1String("snd") || TivuService::isKeyNotice(m))
        return nullptr;
    // A file message only reads an existing state and never creates one.
    if (m.fileUrl())
        return translation(m);
    const TranslationKey key = translationKey(m);
    auto it = _translations.find(key);
    // Reused only while the stored text matches, so an edited message is translated again.
    if (it != _translations.end() && it->forText == m.text)
        return &*it;
    // A changed text drops the old translation first.
    Translation t;
    t.forText = m.text;
    // With the setting on and a non-blank text, the language is detected and, when it differs from
    // the target, the translation is asked for right here; an undetected language or the target
    // language leaves translated empty.
    if (enabled && !m.text.trimmed().isEmpty()) {
        const std::optional<QString> lang = translateService().detectLanguage(m.text);
        const QString target = translateService().targetLang();
        if (lang && *lang != target)
            t.translated = translateService().translate(m.text, *lang, target);
    }
    // insert replaces any old entry for the key; the returned pointer refers into _translations
    // and callers use it right away.
    return &*_translations.insert(key, t);
}

void ChatHistoryModel::toggleOriginal(const Msg &msg)
{
    auto it = _translations.find(translationKey(msg));
    if (it == _translations.end() || !it->translated)
        return;
    it->showOriginal = !it->showOriginal;
    // Clearing _looksCompared makes appendOnly compare every look again, so the toggled bubble
    // gets its dataChanged.
    _looksCompared = false;
    sync();
}

void ChatHistoryModel::setPlayingUrl(const std::optional<QString> &url)
{
    if (url == _playingUrl)
        return;
    _playingUrl = url;
    // Playing is part of the look, so every look is compared again on this sync.
    _looksCompared = false;
    sync();
}

} // namespace tivu
