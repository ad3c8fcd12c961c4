#pragma once
// Keys pinned on first use: contacts' by contact id, group members' by user
// id. The server hands out every key, so a key it swaps would otherwise be
// taken in silence: the first key seen is pinned, and a different one later
// (or none after one) is a change that is kept, shown and asked about. The
// pins of the signed-in account live in protected storage beside the other
// key material, and so do the lines the changes left in groups.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tivu
{

class SecretStore;

// One key-change line of a conversation: when the change was seen, and
// where, in the order messages arrived on this device: after the message
// with this id (none: before every message, as nothing of the chat had
// arrived yet).
struct KeyNoticeMark {
    QString at; // UTC ISO
    std::optional<qint64> after;
    QString text; // group lines keep their text; a contact's is made from its name
};

struct KeyPin {
    QString key;       // the pinned key
    bool gone = false; // the server sent none (or left the contact out) since the key was pinned
    // The key the user compared when the contact was marked verified.
    std::optional<QString> verifiedKey;
    bool unseenChange = false;    // changed since the safety code was last looked at
    bool askBeforeSend = false;   // a verified contact's key changed and nothing was sent since
    bool lineUnseen = false;      // the latest change's line has not been in view in the chat yet
    QString name;                 // the contact's name when last listed
    QList<KeyNoticeMark> changes; // oldest first
};

// The key-change lines of one group.
struct GroupKeyLines {
    QList<KeyNoticeMark> lines; // oldest first
    bool lineUnseen = false;
};

class KeyPins
{
public:
    // Protected-storage entry of the pins, and where an entry that could be
    // read but not understood is kept.
    static QString entryName() { return QStringLiteral("key_pins"); }
    static QString setAsideName() { return QStringLiteral("key_pins_unparsed"); }
    // Changes remembered per contact and lines per group; older ones are dropped.
    static constexpr qsizetype kMaxChanges = 20;
    // Members pinned and groups with lines; beyond them nothing new is pinned.
    static constexpr qsizetype kMaxMembers = 10000;
    static constexpr qsizetype kMaxGroups = 1000;

    // Reads the account's pins once (again when the account changes). A store
    // that cannot be read is never written over: nothing is pinned until it
    // can be read (retryRead), so no key is taken as first seen meanwhile.
    void use(const QString &account);
    // The stored pins could not be read yet.
    bool waitingForStore() const { return _blocked; }
    // A sign-out or deletion could not remove the stored pins yet.
    bool forgetPending() const;
    // Protected storage may answer now: pins left by a sign-out go, and pins
    // not read yet are read. True when pins were read now.
    bool retryRead();
    // Once after an entry was found that could be read but not understood:
    // it was set aside, and every contact counts as changed once.
    bool takeUnparsableNotice();

    // The contact's key as the server gives it now (none or empty: no key).
    // The first key is pinned; true when it differs from the pin, which then
    // moves to it and the change is recorded at `at`, after the message
    // `after` (its mark is the last of the pin's changes).
    bool observe(qint64 contactId, const std::optional<QString> &key, const QDateTime &at,
                 std::optional<qint64> after = std::nullopt);
    // The end of one look at every contact: an entry that was not understood
    // makes only the first look count every contact as changed.
    void endPass() { _unknownPass = false; }
    // The contact's name as listed now, for its lines once it is left out.
    void rememberName(qint64 contactId, const QString &name);
    QList<qint64> pinnedContacts() const { return _pins.keys(); }

    // A group member's key as a "groupKey" event lists it. The first key of
    // the user id is pinned; true when it differs from the pin, which moves.
    bool observeMember(const QString &uid, const QString &key);
    // Whether the key is pinned for someone: a member, or a contact (its
    // current key).
    bool pinnedForSomeone(const QString &key) const;
    // A line left in a group.
    void addGroupLine(qint64 groupId, KeyNoticeMark mark);
    const GroupKeyLines *groupLines(qint64 groupId) const;

    // The latest change's line of the chat was in view.
    void lineShown(const QString &chatKind, qint64 chatId);

    // Writes the pins when something changed since the last write; false when
    // they could not be stored (kept for this run only).
    bool save();

    const KeyPin *pin(qint64 contactId) const;
    // The user compared the safety code for this key and the server agreed;
    // false when the mark could not be stored.
    bool recordVerified(qint64 contactId, const std::optional<QString> &key);
    // Whether the key is the one the user verified.
    bool isVerifiedKey(qint64 contactId, const std::optional<QString> &key) const;
    bool changeUnseen(qint64 contactId) const;
    void markSeen(qint64 contactId);
    bool asksBeforeSend(qint64 contactId) const;
    void sendConfirmed(qint64 contactId);

    // Drops every pin, held and stored (sign-out, account deleted); a store
    // that cannot be read loses them once it can.
    void forget();

private:
    SecretStore &store() const;
    void read();
    bool parse(const QString &stored);
    void setAside(const QString &stored);
    bool removeStored();

    QHash<qint64, KeyPin> _pins;
    QHash<QString, QString> _members; // user id -> pinned key
    QHash<qint64, GroupKeyLines> _groups;
    QString _account;
    bool _loaded = false;
    bool _blocked = false;     // the stored pins could not be read
    bool _keepStored = false;  // an entry not understood could not be set aside: never written over
    bool _unknownPass = false; // every contact counts as changed on the next look
    bool _unparsableNotice = false;
    bool _dirty = false;
};

} // namespace tivu
