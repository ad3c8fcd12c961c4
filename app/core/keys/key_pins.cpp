/*
 * Holds the account's pinned keys for contacts (by contact id) and group members (by user id),
 * plus the key-change lines of groups, and mirrors them all to one protected-storage JSON entry.
 * use and retryRead go through read. read first finishes a removal a sign-out left pending, then
 * parses the entry strictly. An entry that is read but not understood is set aside under a second
 * name and makes every contact count as changed once. _blocked (store unreadable) stops observing
 * and writing until a read succeeds, and _keepStored stops writing when the set-aside copy could
 * not be secured.
 */
#include "core/keys/key_pins.h"

#include "core/app_settings.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace tivu
{

namespace
{

using nlohmann::json;

// Preference key: a sign-out could not remove the stored pins yet.
const QString kForgetPending = QStringLiteral("pins.forget");

// An empty key is treated like no key.
std::optional<QString> usable(const std::optional<QString> &key)
{
    if (!key || key->isEmpty())
        return std::nullopt;
    return key;
}

std::string utf8(const QString &s)
{
    return s.toStdString();
}

// The caller must have checked that the value is a string; get throws otherwise.
QString text(const json &j)
{
    return QString::fromStdString(j.get<std::string>());
}

// Readers of the stored form, strict: a member of another type than this
// build writes fails the whole entry, so no pin is ever dropped in silence.
struct Reader {
    // Once a read fails, ok stays false. Readers record failures here instead of throwing, and
    // callers check ok after a group of reads.
    bool ok = true;

    const json *member(const json &j, const char *name)
    {
        const auto it = j.find(name);
        return it == j.end() ? nullptr : &*it;
    }
    // A missing member fails only when required; a member of another type always fails. Both cases
    // return an empty string.
    QString str(const json &j, const char *name, bool required = false)
    {
        const json *m = member(j, name);
        if (!m) {
            ok = ok && !required;
            return {};
        }
        if (!m->is_string()) {
            ok = false;
            return {};
        }
        return text(*m);
    }
    // A missing flag is false and leaves ok alone; a flag of another type fails.
    bool flag(const json &j, const char *name)
    {
        const json *m = member(j, name);
        if (!m)
            return false;
        if (!m->is_boolean()) {
            ok = false;
            return false;
        }
        return m->get<bool>();
    }
    // A missing optional member leaves ok alone; a missing required one fails, and so does a
    // non-integer. Example: "id": "5" gives nullopt and ok false.
    std::optional<qint64> integer(const json &j, const char *name, bool required = false)
    {
        const json *m = member(j, name);
        if (!m || !m->is_number_integer()) {
            ok = ok && !m && !required;
            return std::nullopt;
        }
        return m->get<qint64>();
    }
    // Returns null both when the member is absent (ok unchanged) and when it has another type (ok
    // false), so callers tell the two apart by ok.
    const json *list(const json &j, const char *name)
    {
        const json *m = member(j, name);
        if (m && !m->is_array()) {
            ok = false;
            return nullptr;
        }
        return m;
    }
    // Marks as written now, or the bare time stamps of earlier builds.
    QList<KeyNoticeMark> marks(const json &j, const char *name)
    {
        QList<KeyNoticeMark> out;
        const json *l = list(j, name);
        if (!l)
            return out;
        // A bare string is the stamp, with no position and no text. An object needs a string "at".
        // Anything else fails the entry. Marks past kMaxChanges are still checked but not kept, so
        // the first kMaxChanges survive.
        for (const json &m : *l) {
            KeyNoticeMark mark;
            if (m.is_string()) {
                mark.at = text(m);
            } else if (m.is_object()) {
                mark.at = str(m, "at", true);
                mark.after = integer(m, "after");
                mark.text = str(m, "text");
            } else {
                ok = false;
            }
            if (out.size() < KeyPins::kMaxChanges)
                out << mark;
        }
        return out;
    }
};

// "after" and "text" are written only when set, which is what marks reads back; "at" is always
// written.
json marksJson(const QList<KeyNoticeMark> &marks)
{
    json out = json::array();
    for (const KeyNoticeMark &m : marks) {
        json j = {{"at", utf8(m.at)}};
        if (m.after)
            j["after"] = *m.after;
        if (!m.text.isEmpty())
            j["text"] = utf8(m.text);
        out.push_back(std::move(j));
    }
    return out;
}

// Appends, then trims from the front, so the newest kMaxChanges stay.
void addMark(QList<KeyNoticeMark> &marks, KeyNoticeMark mark)
{
    marks << std::move(mark);
    while (marks.size() > KeyPins::kMaxChanges)
        marks.removeFirst();
}

} // namespace

SecretStore &KeyPins::store() const
{
    return SecretStore::instance();
}

// The first call, or another account, rereads. The same account again does nothing even when
// blocked; retryRead covers that case.
void KeyPins::use(const QString &account)
{
    if (_loaded && account == _account)
        return;
    _account = account;
    _loaded = true;
    read();
}

// Every held state is reset first, so a failed read leaves nothing of a previous account behind.
void KeyPins::read()
{
    _pins.clear();
    _members.clear();
    _groups.clear();
    _blocked = false;
    _keepStored = false;
    _unknownPass = false;
    _dirty = false;
    // Pins of an account that signed out while the store was locked go
    // before anything could read them as current.
    if (forgetPending() && !removeStored()) {
        // Kept blocked; retryRead or the next read tries the removal again.
        _blocked = true;
        return;
    }
    // Unreadable blocks. Any other non-ok read starts empty and unblocked.
    const SecretRead r = store().read(entryName());
    if (r.status == SecretStatus::Unreadable) {
        _blocked = true;
        return;
    }
    if (r.ok() && !parse(r.value)) {
        // Not ours to throw away: kept aside, and since nothing of it can be
        // trusted every contact's key counts as changed once.
        setAside(r.value);
        // parse may have filled part of the maps before it failed; they are emptied so nothing
        // half-read is used.
        _pins.clear();
        _members.clear();
        _groups.clear();
        _unknownPass = true;
        _unparsableNotice = true;
    }
}

// False only for an entry it cannot understand. An entry of another account counts as understood
// but contributes nothing, so the next save replaces it.
bool KeyPins::parse(const QString &value)
{
    const json stored = json::parse(value.toStdString(), nullptr, false);
    if (!stored.is_object())
        return false;
    // One Reader serves the whole entry, so a failure anywhere makes the result false.
    Reader rd;
    const QString account = rd.str(stored, "account", true);
    if (!rd.ok)
        return false;
    // Pins of another account (one that left without signing out) are not ours.
    if (account != _account)
        return true;
    if (const json *list = rd.list(stored, "pins")) {
        for (const json &p : *list) {
            if (!p.is_object())
                return false;
            // Every member of a pin is read before ok is checked. A bad id, key, flag or mark, or
            // an empty key, therefore fails the whole entry instead of dropping one pin.
            const std::optional<qint64> id = rd.integer(p, "id", true);
            KeyPin pin;
            pin.key = rd.str(p, "key", true);
            pin.gone = rd.flag(p, "gone");
            if (const QString v = rd.str(p, "verified"); !v.isEmpty())
                pin.verifiedKey = v;
            pin.unseenChange = rd.flag(p, "unseen");
            pin.askBeforeSend = rd.flag(p, "ask");
            pin.lineUnseen = rd.flag(p, "trail");
            pin.name = rd.str(p, "name");
            pin.changes = rd.marks(p, "changes");
            if (!rd.ok || !id || pin.key.isEmpty())
                return false;
            // A later entry with the same id replaces an earlier one.
            _pins.insert(*id, std::move(pin));
        }
    }
    if (const json *list = rd.list(stored, "members")) {
        for (const json &m : *list) {
            if (!m.is_object())
                return false;
            const QString uid = rd.str(m, "uid", true);
            const QString key = rd.str(m, "key", true);
            if (!rd.ok || key.isEmpty())
                return false;
            // Past kMaxMembers, valid member entries are still checked but dropped.
            if (_members.size() < kMaxMembers)
                _members.insert(uid, key);
        }
    }
    if (const json *list = rd.list(stored, "groups")) {
        for (const json &g : *list) {
            if (!g.is_object())
                return false;
            const std::optional<qint64> id = rd.integer(g, "id", true);
            GroupKeyLines lines;
            lines.lines = rd.marks(g, "lines");
            lines.lineUnseen = rd.flag(g, "trail");
            if (!rd.ok || !id)
                return false;
            // Past kMaxGroups, valid group entries are still checked but dropped.
            if (_groups.size() < kMaxGroups)
                _groups.insert(*id, std::move(lines));
        }
    }
    return rd.ok;
}

// Keeps one copy under setAsideName. It is written when none is there; an existing copy equal to
// value is enough. In every other case (another copy already aside, an unreadable aside entry, a
// failed write) _keepStored stops save from overwriting the only copy of value.
void KeyPins::setAside(const QString &value)
{
    const SecretRead aside = store().read(setAsideName());
    // An older copy set aside stays; the entry is then never written over.
    if (aside.status == SecretStatus::Absent && store().write(setAsideName(), value))
        return;
    if (aside.ok() && aside.value == value)
        return;
    _keepStored = true;
}

// Reports the notice once, then clears it.
bool KeyPins::takeUnparsableNotice()
{
    return std::exchange(_unparsableNotice, false);
}

// False when there is no preference store.
bool KeyPins::forgetPending() const
{
    const PrefStore *prefs = settings().prefs();
    return prefs && prefs->getBool(AppSettings::storedKey(kForgetPending)).value_or(false);
}

// On failure the pending flag is set once and flushed at once, so a later read or retryRead
// finishes the removal. On success the flag is cleared. With no preference store, a failure is not
// remembered.
bool KeyPins::removeStored()
{
    PrefStore *prefs = settings().prefs();
    if (!store().remove(entryName())) {
        if (prefs && !forgetPending()) {
            prefs->setBool(AppSettings::storedKey(kForgetPending), true);
            prefs->flush();
        }
        return false;
    }
    if (prefs && forgetPending()) {
        prefs->remove(AppSettings::storedKey(kForgetPending));
        prefs->flush();
    }
    return true;
}

// True only when a blocked store was read now. A loaded, unblocked state is left alone.
bool KeyPins::retryRead()
{
    if (!_loaded) {
        // Signed out: only the pins the sign-out left behind have to go.
        if (forgetPending())
            removeStored();
        return false;
    }
    if (!_blocked)
        return false;
    read();
    return !_blocked;
}

// True for a change of an existing pin. Also true for a contact first seen during an unknown pass,
// because its earlier pin could not be read.
bool KeyPins::observe(qint64 contactId, const std::optional<QString> &given, const QDateTime &at,
                      std::optional<qint64> after)
{
    // Nothing is taken as first seen before the stored pins are known.
    if (_blocked)
        return false;
    const std::optional<QString> key = usable(given);
    // The mark carries the time and position but no text.
    const KeyNoticeMark mark{at.toString(Qt::ISODateWithMs), after, QString()};
    auto it = _pins.find(contactId);
    if (it == _pins.end()) {
        if (!key)
            return false;
        KeyPin pin;
        pin.key = *key;
        if (_unknownPass) {
            // What was pinned before could not be read: not a first key.
            pin.unseenChange = true;
            pin.lineUnseen = true;
            addMark(pin.changes, mark);
        }
        _pins.insert(contactId, std::move(pin));
        _dirty = true;
        return _unknownPass;
    }
    KeyPin &pin = *it;
    if (key && *key == pin.key) {
        // The pinned key is back after the server had sent none: same peer.
        if (pin.gone) {
            pin.gone = false;
            _dirty = true;
        }
        return false;
    }
    // No key again while already gone is not a second change.
    if (!key && pin.gone)
        return false;
    // Only a contact verified for the key that goes asks before the next send.
    if (!pin.gone && pin.verifiedKey == pin.key)
        pin.askBeforeSend = true;
    // Example: pin A, verified as A, then the server sends none. The ask flag is set, the pin
    // keeps A and is marked gone, a mark is added and the call returns true. A sent next only
    // clears gone and returns false.
    if (key) {
        pin.key = *key;
        pin.gone = false;
    } else {
        pin.gone = true;
    }
    pin.unseenChange = true;
    pin.lineUnseen = true;
    addMark(pin.changes, mark);
    _dirty = true;
    return true;
}

// Only contacts already pinned keep a name. It marks dirty without saving.
void KeyPins::rememberName(qint64 contactId, const QString &name)
{
    auto it = _pins.find(contactId);
    if (it == _pins.end() || it->name == name)
        return;
    it->name = name;
    _dirty = true;
}

// A blocked store or an empty key does nothing. A new uid is pinned only while under kMaxMembers,
// without a notice. A different key for a known uid replaces the pin and returns true. Nothing is
// saved here.
bool KeyPins::observeMember(const QString &uid, const QString &key)
{
    if (_blocked || key.isEmpty())
        return false;
    auto it = _members.find(uid);
    if (it == _members.end()) {
        if (_members.size() < kMaxMembers) {
            _members.insert(uid, key);
            _dirty = true;
        }
        return false;
    }
    if (*it == key)
        return false;
    *it = key;
    _dirty = true;
    return true;
}

// Scans every member and contact pin. A gone contact's old key does not count.
bool KeyPins::pinnedForSomeone(const QString &key) const
{
    if (key.isEmpty())
        return false;
    for (const QString &k : _members)
        if (k == key)
            return true;
    for (const KeyPin &p : _pins)
        if (!p.gone && p.key == key)
            return true;
    return false;
}

// A new group is taken only while under kMaxGroups, and its lines keep the newest kMaxChanges.
// Nothing is saved here.
void KeyPins::addGroupLine(qint64 groupId, KeyNoticeMark mark)
{
    if (!_groups.contains(groupId) && _groups.size() >= kMaxGroups)
        return;
    GroupKeyLines &g = _groups[groupId];
    addMark(g.lines, std::move(mark));
    g.lineUnseen = true;
    _dirty = true;
}

const GroupKeyLines *KeyPins::groupLines(qint64 groupId) const
{
    const auto it = _groups.constFind(groupId);
    return it == _groups.cend() ? nullptr : &*it;
}

// Unknown kinds or ids, or a line already seen, change nothing. Otherwise the flag clears and the
// pins are saved at once.
void KeyPins::lineShown(const QString &chatKind, qint64 chatId)
{
    bool *unseen = nullptr;
    if (chatKind == QLatin1String("direct")) {
        const auto it = _pins.find(chatId);
        if (it != _pins.end())
            unseen = &it->lineUnseen;
    } else if (chatKind == QLatin1String("group")) {
        const auto it = _groups.find(chatId);
        if (it != _groups.end())
            unseen = &it->lineUnseen;
    }
    if (!unseen || !*unseen)
        return;
    *unseen = false;
    _dirty = true;
    save();
}

// Refuses while blocked or while a set-aside entry must be kept; _dirty stays, so a later save
// retries. "members" and "groups" are written only when non-empty, and parse reads missing lists
// as empty.
bool KeyPins::save()
{
    if (!_dirty)
        return true;
    if (_blocked || _keepStored)
        return false;
    json list = json::array();
    for (auto it = _pins.cbegin(); it != _pins.cend(); ++it) {
        const KeyPin &p = it.value();
        json j = {{"id", it.key()}, {"key", utf8(p.key)}};
        if (p.gone)
            j["gone"] = true;
        if (p.verifiedKey)
            j["verified"] = utf8(*p.verifiedKey);
        if (p.unseenChange)
            j["unseen"] = true;
        if (p.askBeforeSend)
            j["ask"] = true;
        if (p.lineUnseen)
            j["trail"] = true;
        if (!p.name.isEmpty())
            j["name"] = utf8(p.name);
        if (!p.changes.isEmpty())
            j["changes"] = marksJson(p.changes);
        list.push_back(std::move(j));
    }
    json stored = {{"account", utf8(_account)}, {"pins", std::move(list)}};
    if (!_members.isEmpty()) {
        json members = json::array();
        for (auto it = _members.cbegin(); it != _members.cend(); ++it)
            members.push_back({{"uid", utf8(it.key())}, {"key", utf8(it.value())}});
        stored["members"] = std::move(members);
    }
    if (!_groups.isEmpty()) {
        json groups = json::array();
        for (auto it = _groups.cbegin(); it != _groups.cend(); ++it) {
            json g = {{"id", it.key()}, {"lines", marksJson(it->lines)}};
            if (it->lineUnseen)
                g["trail"] = true;
            groups.push_back(std::move(g));
        }
        stored["groups"] = std::move(groups);
    }
    // Kept dirty when the write fails, so the next change tries again.
    if (!store().write(entryName(), QString::fromStdString(stored.dump())))
        return false;
    _dirty = false;
    return true;
}

const KeyPin *KeyPins::pin(qint64 contactId) const
{
    const auto it = _pins.constFind(contactId);
    return it == _pins.cend() ? nullptr : &*it;
}

// A blocked store refuses. operator[] may create the pin, pinning the verified key as its first
// key. The result is save's, which also fails under _keepStored.
bool KeyPins::recordVerified(qint64 contactId, const std::optional<QString> &given)
{
    const std::optional<QString> key = usable(given);
    if (!key)
        return true;
    if (_blocked)
        return false;
    KeyPin &pin = _pins[contactId];
    if (pin.key.isEmpty())
        pin.key = *key;
    pin.verifiedKey = key;
    pin.unseenChange = false;
    pin.askBeforeSend = false;
    _dirty = true;
    return save();
}

bool KeyPins::isVerifiedKey(qint64 contactId, const std::optional<QString> &given) const
{
    const std::optional<QString> key = usable(given);
    const KeyPin *p = pin(contactId);
    return key && p && p->verifiedKey == key;
}

bool KeyPins::changeUnseen(qint64 contactId) const
{
    const KeyPin *p = pin(contactId);
    return p && p->unseenChange;
}

// Writes only when the flag actually flips.
void KeyPins::markSeen(qint64 contactId)
{
    auto it = _pins.find(contactId);
    if (it == _pins.end() || !it->unseenChange)
        return;
    it->unseenChange = false;
    _dirty = true;
    save();
}

bool KeyPins::asksBeforeSend(qint64 contactId) const
{
    const KeyPin *p = pin(contactId);
    return p && p->askBeforeSend;
}

// Writes only when the flag actually flips.
void KeyPins::sendConfirmed(qint64 contactId)
{
    auto it = _pins.find(contactId);
    if (it == _pins.end() || !it->askBeforeSend)
        return;
    it->askBeforeSend = false;
    _dirty = true;
    save();
}

// Clears everything held, then always tries to remove the stored entry. If that fails, the pending
// flag is left for retryRead or the next read. Clearing _loaded lets use for the same account read
// again.
void KeyPins::forget()
{
    _pins.clear();
    _members.clear();
    _groups.clear();
    _account.clear();
    _loaded = false;
    _dirty = false;
    _unknownPass = false;
    _unparsableNotice = false;
    // A store that cannot be read now loses them once it can (retryRead).
    removeStored();
    _blocked = false;
    _keepStored = false;
}

} // namespace tivu
