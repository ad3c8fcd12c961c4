#pragma once
// Contact keys pinned on first use. The server hands out every contact's
// public key, so a key it swaps would otherwise be taken in silence: the first
// key seen for a contact is pinned, and a different one later (or none after
// one) is a change that is kept, shown and asked about. The pins of the
// signed-in account live in protected storage beside the other key material.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tivu
{

class SecretStore;

struct KeyPin {
    QString key;       // the pinned key
    bool gone = false; // the server sent none since the key was pinned
    // The key the user compared when the contact was marked verified.
    std::optional<QString> verifiedKey;
    bool unseenChange = false;  // changed since the safety code was last looked at
    bool askBeforeSend = false; // a verified contact's key changed and nothing was sent since
    QStringList changes;        // when each change was seen (UTC ISO), oldest first
};

class KeyPins
{
public:
    // Protected-storage entry of the pins.
    static QString entryName() { return QStringLiteral("key_pins"); }
    // Changes remembered per contact; older ones are dropped.
    static constexpr qsizetype kMaxChanges = 20;

    // Reads the account's pins once (again when the account changes). A store
    // that cannot be read is never written over: the pins are then kept for
    // this run only.
    void use(const QString &account);
    // The contact's key as the server gives it now (none or empty: no key).
    // The first key is pinned; true when it differs from the pin, which then
    // moves to it and the change is recorded at `at` (its stamp is the last of
    // the pin's changes).
    bool observe(qint64 contactId, const std::optional<QString> &key, const QDateTime &at);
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

    // Drops every pin, held and stored (sign-out, account deleted).
    void forget();

private:
    SecretStore &store() const;

    QHash<qint64, KeyPin> _pins;
    QString _account;
    bool _loaded = false;
    bool _blocked = false; // the stored pins could not be read
    bool _dirty = false;
};

} // namespace tivu
