/*
 * Keeps the signed-in account's pinned contact keys in a hash by contact id and mirrors them to
 * one protected-storage entry: a JSON object holding the account and a list of pins. use loads
 * that entry once per account. observe updates a pin from the key the server sends and marks the
 * set dirty, leaving the write to the caller. save writes the whole set back only when something
 * is dirty. An unreadable store sets _blocked, which refuses every write until use switches
 * account or forget runs.
 */
#include "core/key_pins.h"

#include "platform/secret_store.h"

#include <nlohmann/json.hpp>

namespace tivu
{

namespace
{

using nlohmann::json;

// An empty key is treated like no key, so callers only need to test has_value.
std::optional<QString> usable(const std::optional<QString> &key)
{
    if (!key || key->isEmpty())
        return std::nullopt;
    return key;
}

// A missing member, or one of another type, reads as an empty string, so it behaves as absent.
QString storedText(const json &j, const char *name)
{
    const auto it = j.find(name);
    return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// False unless the member is present and a boolean true.
bool storedFlag(const json &j, const char *name)
{
    const auto it = j.find(name);
    return it != j.end() && it->is_boolean() && it->get<bool>();
}

std::string utf8(const QString &s)
{
    return s.toStdString();
}

} // namespace

SecretStore &KeyPins::store() const
{
    return SecretStore::instance();
}

// _loaded stops a reread for the same account. The first call, or a switch of account, drops
// everything held, including unsaved changes, before reading.
void KeyPins::use(const QString &account)
{
    if (_loaded && account == _account)
        return;
    _pins.clear();
    _account = account;
    _loaded = true;
    _blocked = false;
    _dirty = false;
    // Unreadable blocks writing, so this run's pins never replace an entry that could not be read.
    // Any other failed read starts with no pins and stays writable.
    const SecretRead r = store().read(entryName());
    if (r.status == SecretStatus::Unreadable) {
        _blocked = true;
        return;
    }
    if (!r.ok())
        return;
    // With exceptions off, bad JSON parses to a discarded value that is_object rejects. Corrupt
    // text therefore starts empty, and the next save replaces it.
    const json stored = json::parse(r.value.toStdString(), nullptr, false);
    // Pins of another account (one that left without signing out) are not ours.
    if (!stored.is_object() || storedText(stored, "account") != account)
        return;
    const auto list = stored.find("pins");
    if (list == stored.end() || !list->is_array())
        return;
    // Entries with no integer id or an empty key are skipped one by one. Other members fall back
    // to their defaults when missing or of another type.
    for (const json &p : *list) {
        if (!p.is_object() || !p.contains("id") || !p["id"].is_number_integer())
            continue;
        KeyPin pin;
        pin.key = storedText(p, "key");
        if (pin.key.isEmpty())
            continue;
        pin.gone = storedFlag(p, "gone");
        if (const QString v = storedText(p, "verified"); !v.isEmpty())
            pin.verifiedKey = v;
        pin.unseenChange = storedFlag(p, "unseen");
        pin.askBeforeSend = storedFlag(p, "ask");
        // Only the first kMaxChanges string stamps are kept; entries of other types are ignored.
        if (const auto ch = p.find("changes"); ch != p.end() && ch->is_array())
            for (const json &c : *ch)
                if (c.is_string() && pin.changes.size() < kMaxChanges)
                    pin.changes << QString::fromStdString(c.get<std::string>());
        // A later entry with the same id replaces an earlier one.
        _pins.insert(p["id"].get<qint64>(), std::move(pin));
    }
}

// True only when the key of an existing pin changes. The first key of a contact is pinned without
// a notice, and an unknown contact with no key is ignored. Nothing is saved here.
bool KeyPins::observe(qint64 contactId, const std::optional<QString> &given, const QDateTime &at)
{
    const std::optional<QString> key = usable(given);
    auto it = _pins.find(contactId);
    if (it == _pins.end()) {
        if (!key)
            return false;
        KeyPin pin;
        pin.key = *key;
        _pins.insert(contactId, std::move(pin));
        _dirty = true;
        return false;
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
    // Example: pin A, verified as A, then the server sends B. The ask flag is set, the pin moves
    // to B, unseenChange is set, a stamp is appended and the call returns true. Another B
    // afterwards returns false.
    if (key) {
        pin.key = *key;
        pin.gone = false;
    } else {
        pin.gone = true;
    }
    pin.unseenChange = true;
    // The stamp is the ISO text of `at` with milliseconds. The oldest stamps are dropped past
    // kMaxChanges.
    pin.changes << at.toString(Qt::ISODateWithMs);
    while (pin.changes.size() > kMaxChanges)
        pin.changes.removeFirst();
    _dirty = true;
    return true;
}

// With nothing dirty this returns true without writing, even when blocked. Dirty and blocked, it
// refuses.
bool KeyPins::save()
{
    if (!_dirty)
        return true;
    if (_blocked)
        return false;
    json list = json::array();
    for (auto it = _pins.cbegin(); it != _pins.cend(); ++it) {
        const KeyPin &p = it.value();
        // Only true flags and present values are written, so the defaults in use reproduce the
        // rest.
        json j = {{"id", it.key()}, {"key", utf8(p.key)}};
        if (p.gone)
            j["gone"] = true;
        if (p.verifiedKey)
            j["verified"] = utf8(*p.verifiedKey);
        if (p.unseenChange)
            j["unseen"] = true;
        if (p.askBeforeSend)
            j["ask"] = true;
        if (!p.changes.isEmpty()) {
            json changes = json::array();
            for (const QString &c : p.changes)
                changes.push_back(utf8(c));
            j["changes"] = std::move(changes);
        }
        list.push_back(std::move(j));
    }
    const json stored = {{"account", utf8(_account)}, {"pins", std::move(list)}};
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

// A missing or empty key is a no-op that reports success. operator[] creates a pin for an unknown
// contact, so the verified key also becomes its first pin. The result is save's.
bool KeyPins::recordVerified(qint64 contactId, const std::optional<QString> &given)
{
    const std::optional<QString> key = usable(given);
    if (!key)
        return true;
    KeyPin &pin = _pins[contactId];
    if (pin.key.isEmpty())
        pin.key = *key;
    pin.verifiedKey = key;
    pin.unseenChange = false;
    pin.askBeforeSend = false;
    _dirty = true;
    return save();
}

// False when either key is missing; an empty given key never matches.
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

// Writes only when the flag actually flips, so repeated calls cost nothing.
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

// The stored entry is removed only when it was readable; an unreadable one stays in place.
// Clearing _loaded and _blocked lets a later use read it again.
void KeyPins::forget()
{
    _pins.clear();
    _account.clear();
    _loaded = false;
    _dirty = false;
    if (!_blocked)
        store().remove(entryName());
    _blocked = false;
}

} // namespace tivu
