// Sending texts and the offline outbox: queued while they cannot go out,
// sealed at rest, flushed in order once they can.
#include "core/service/tivu_service.h"

#include <QDateTime>
#include <QTimer>

#include "core/app_settings.h"
#include "core/app_snack.h"
#include "core/clock.h"
#include "core/core_texts.h"
#include "core/keys/chat_sealed.h"
#include "core/service/service_texts.h"
#include "core/setting_keys.h"
#include "e2e/e2e.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"

#include <sodium.h>

#include <algorithm>
#include <utility>

namespace tivu
{

namespace
{

const QString kOutboxSetting = QStringLiteral("outbox");
// Prefix of the sealed stored form: version tag, then Base64 of nonce and box.
const QString kSealedPrefix = QStringLiteral("sb1:");

QString localIsoNow()
{
    return clock().now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

MsgPtr pendingBubble(const QString &text, const QString &ts)
{
    MsgOptions o;
    o.pending = true;
    return std::make_shared<Msg>(QStringLiteral("snd"), text, ts, std::move(o));
}

const std::string *stringMember(const Cmd &obj, const char *key)
{
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_string())
        return nullptr;
    return &it->get_ref<const std::string &>();
}

// An outbox entry as this build writes it: key and text are texts, the
// payload a map, ts a text when present.
bool wellFormedEntry(const Cmd &e)
{
    if (!e.is_object() || !stringMember(e, "key") || !stringMember(e, "text"))
        return false;
    const auto p = e.find("payload");
    if (p == e.end() || !p->is_object())
        return false;
    const auto ts = e.find("ts");
    return ts == e.end() || ts->is_null() || ts->is_string();
}

// Entries remember the account that queued them; entries written before
// that carry none and belong to whoever is signed in.
bool belongsTo(const Cmd &e, const std::string &account)
{
    const auto it = e.find("account");
    if (it == e.end() || it->is_null())
        return true;
    return it->is_string() && it->get_ref<const std::string &>() == account;
}

QString entryTs(const Cmd &e)
{
    const std::string *ts = stringMember(e, "ts");
    return ts ? toQString(*ts) : localIsoNow();
}

// How often an entry was flushed into a socket without its echo coming back.
int sentCount(const Cmd &e)
{
    const auto it = e.find("sent");
    return it != e.end() && it->is_number_integer() ? int(std::clamp<qint64>(it->get<qint64>(), 0, 99)) : 0;
}

// The payload was built unsealed on purpose (the key it needs could not be
// used yet): it is sealed at the flush, never sent plain where a key exists.
bool sealAtFlush(const Cmd &e)
{
    const auto it = e.find("seal");
    return it != e.end() && it->is_boolean() && it->get<bool>();
}

// The same queued text: one outbox set aside and one written later may both
// hold it after a merge that was cut short.
bool sameEntry(const Cmd &a, const Cmd &b)
{
    for (const char *member : {"key", "text", "ts", "account"}) {
        const auto x = a.find(member);
        const auto y = b.find(member);
        if ((x == a.end()) != (y == b.end()) || (x != a.end() && *x != *y))
            return false;
    }
    return true;
}

// Entries of a stored list, up to the first malformed one.
QList<Cmd> wellFormedEntries(const QByteArray &json)
{
    // Ordered, so each payload is sent with the member order it was built with.
    const Cmd list = Cmd::parse(json.constData(), json.constData() + json.size(), nullptr, false);
    QList<Cmd> out;
    if (!list.is_array())
        return out;
    for (const Cmd &e : list) {
        if (!wellFormedEntry(e))
            break;
        out.append(e);
    }
    return out;
}

// A contact known to have no public key gets plain texts anyway.
bool mayHaveKey(const QHash<qint64, std::optional<QString>> &pubkeys, qint64 contactId)
{
    const auto it = pubkeys.constFind(contactId);
    return it == pubkeys.cend() || (it.value() && !it.value()->isEmpty());
}

} // namespace

// --- sending ---

Cmd TivuService::_buildSend(const QString &chatKind, qint64 chatId, const QString &text,
                            std::optional<qint64> quotedItemId, bool *encrypted)
{
    std::optional<E2ECipher> sealed;
    if (isChatSealed(*this, chatKind, chatId))
        sealed = chatKind == QLatin1String("direct") ? E2E::encrypt(text, pubkeys.value(chatId))
                                                     : E2E::encGroup(chatId, text);

    CmdBuilder b("send");
    b.add("chatKind", chatKind).add("chatId", chatId);
    if (sealed)
        b.add("text", sealed->cipher).add("nonce", sealed->nonce).add("enc", true);
    else
        b.add("text", text);
    b.add("quotedItemId", quotedItemId);
    if (encrypted)
        *encrypted = sealed.has_value();
    return std::move(b).cmd();
}

void TivuService::_reshowQueuedTexts()
{
    // Texts that came back from a set-aside outbox were queued before the
    // ones shown: the pending bubbles are laid out again in outbox order.
    QSet<QString> keys;
    for (const Cmd &e : std::as_const(outbox))
        if (const std::string *k = stringMember(e, "key"))
            keys.insert(toQString(*k));
    for (const QString &key : std::as_const(keys)) {
        while (_removeFirstLocal(key, [](const Msg &m) { return m.pending && !m.id; })) {
        }
    }
    showQueuedTexts();
}

Cmd TivuService::_buildPlain(const QString &chatKind, qint64 chatId, const QString &text,
                             std::optional<qint64> quotedItemId)
{
    CmdBuilder b("send");
    b.add("chatKind", chatKind).add("chatId", chatId).add("text", text).add("quotedItemId", quotedItemId);
    return std::move(b).cmd();
}

bool TivuService::_waitsForDeviceKey(const QString &chatKind, qint64 chatId) const
{
    if (!E2E::keyUnreadable())
        return false;
    if (chatKind == QLatin1String("group"))
        return true;
    return chatKind == QLatin1String("direct") && mayHaveKey(pubkeys, chatId);
}

bool TivuService::_waitsForPins(const QString &chatKind, qint64 chatId) const
{
    return chatKind == QLatin1String("direct") && keyPins.waitingForStore() && mayHaveKey(pubkeys, chatId);
}

TivuService::Hold TivuService::_holdFor(const QString &chatKind, qint64 chatId) const
{
    if (_waitsForDeviceKey(chatKind, chatId) || _waitsForPins(chatKind, chatId))
        return Hold::Store;
    if (chatKind == QLatin1String("direct") && keyPins.asksBeforeSend(chatId))
        return Hold::Answer;
    return Hold::None;
}

bool TivuService::holdsForAnswer(const Chat &chat) const
{
    if (!asksBeforeSend(chat))
        return false;
    const std::string key = toStd(chat.key());
    const std::string account = toStd(_outboxAccount());
    for (const Cmd &e : outbox) {
        const std::string *k = stringMember(e, "key");
        if (k && *k == key && belongsTo(e, account))
            return true;
    }
    return std::any_of(_heldUploads.cbegin(), _heldUploads.cend(),
                       [&](const HeldUpload &u) { return u.chat.key() == chat.key(); });
}

void TivuService::_releaseHeld()
{
    _flushQueued(false);
    _sendHeldUploads();
    _armKeyRetry();
    _noteAll();
    notifyListeners();
}

bool TivuService::_sealLater(const QString &chatKind, qint64 chatId) const
{
    // Sealed only once it may go: never for a key not compared with its pin.
    if (_holdFor(chatKind, chatId) != Hold::None)
        return true;
    // Offline a waiting rotation cannot run (its envelopes would be lost):
    // the text is sealed at the flush, after the rotation.
    return !connected && chatKind == QLatin1String("group") && _rotationWaiting(chatId);
}

void TivuService::sendText(const Chat &chat, const QString &text, std::optional<qint64> quotedItemId)
{
    if (text.trimmed().isEmpty())
        return;
    const bool later = _sealLater(chat.chatKind, chat.chatId);
    Cmd command = later ? _buildPlain(chat.chatKind, chat.chatId, text, quotedItemId)
                        : _buildSend(chat.chatKind, chat.chatId, text, quotedItemId);
    if (connected && !later) {
        _send(command);
        return;
    }
    const QString key = chat.key();
    const QString ts = localIsoNow();
    _appendMsg(key, pendingBubble(text, ts));
    lastText[key] = text;
    Cmd entry = Cmd::object();
    entry["key"] = toStd(key);
    entry["text"] = toStd(text);
    entry["ts"] = toStd(ts);
    entry["payload"] = std::move(command);
    entry["account"] = toStd(_outboxAccount());
    if (later)
        entry["seal"] = true;
    outbox.append(std::move(entry));
    _persistOutbox();
    // One waiting for the user's answer is asked about in its chat.
    if (_holdFor(chat.chatKind, chat.chatId) == Hold::Store) {
        showAppSnack(servicetexts::keyUnreadableWaiting());
        _armKeyRetry();
    }
    notifyListeners();
}

// --- outbox ---

std::optional<QByteArray> TivuService::_outboxKey(bool create)
{
    if (sodium_init() < 0)
        return std::nullopt;
    SecretStore &store = SecretStore::instance();
    const SecretRead r = store.read(outboxKeyName());
    if (r.ok()) {
        const QByteArray key =
            QByteArray::fromBase64(r.value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (key.size() != int(crypto_secretbox_KEYBYTES))
            return std::nullopt; // a damaged key is kept, never replaced
        return key;
    }
    if (r.status != SecretStatus::Absent || !create)
        return std::nullopt;
    QByteArray key(int(crypto_secretbox_KEYBYTES), '\0');
    randombytes_buf(key.data(), size_t(key.size()));
    if (!store.write(outboxKeyName(), QString::fromLatin1(key.toBase64())))
        return std::nullopt;
    return key;
}

QString TivuService::_sealOutbox(const QByteArray &json)
{
    const std::optional<QByteArray> key = _outboxKey(true);
    if (!key)
        return {};
    QByteArray out(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + json.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(json.constData()), quint64(json.size()),
                          nonce, reinterpret_cast<const unsigned char *>(key->constData()));
    return kSealedPrefix + QString::fromLatin1(out.toBase64());
}

std::optional<QByteArray> TivuService::_openOutbox(const QString &stored)
{
    const QByteArray raw = QByteArray::fromBase64(stored.mid(kSealedPrefix.size()).toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    const int overhead = int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    if (raw.size() < overhead)
        return std::nullopt;
    const std::optional<QByteArray> key = _outboxKey(false);
    if (!key)
        return std::nullopt;
    QByteArray plain(raw.size() - overhead, '\0');
    const auto *nonce = reinterpret_cast<const unsigned char *>(raw.constData());
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   quint64(raw.size()) - crypto_secretbox_NONCEBYTES, nonce,
                                   reinterpret_cast<const unsigned char *>(key->constData())) != 0)
        return std::nullopt;
    return plain;
}

bool TivuService::_persistOutbox()
{
    bool stored = false;
    if (!_outboxPersistBlocked) {
        Cmd list = Cmd::array();
        for (const Cmd &e : std::as_const(outbox))
            list.push_back(e);
        const QString sealed = _sealOutbox(dump(list));
        // Without a usable key nothing is written: the texts never go to disk in the clear.
        if (!sealed.isEmpty() && settings().prefs()) {
            settings().setStr(kOutboxSetting, sealed);
            stored = settings().prefs()->lastWriteOk();
        }
    }
    // The texts are still sent in this run; the user learns they would not
    // survive a restart.
    if (!stored && !outbox.isEmpty())
        showAppSnack(servicetexts::outboxNotSaved());
    return stored;
}

void TivuService::loadOutbox()
{
    const QString stored = settingkeys::readText(kOutboxSetting);
    // Told when protected storage answers again, so that what waited for it
    // (the device key, an outbox set aside) is read then.
    SecretStore::addReadableListener(this, [this] { onSecretsReadable(); });
    if (!stored.isEmpty()) {
        QByteArray json;
        if (stored.startsWith(kSealedPrefix)) {
            const std::optional<QByteArray> opened = _openOutbox(stored);
            if (!opened) {
                // Keep what could not be opened; a later write must not destroy it.
                const QString aside = settingkeys::readText(outboxSetAsideKey());
                if (aside.isEmpty() || aside == stored)
                    settings().setStr(outboxSetAsideKey(), stored);
                else
                    _outboxPersistBlocked = true;
                _armKeyRetry();
                return;
            }
            json = *opened;
        } else {
            json = stored.toUtf8(); // the unsealed form
        }
        // Restoring stops at the first malformed entry, so nothing after it is
        // sent later. The bubbles wait for the identity: entries of another
        // account are kept but never shown.
        outbox = wellFormedEntries(json);
    }
    // An outbox set aside by an earlier start that could not open it.
    _restoreSetAside();
    showQueuedTexts();
    _armKeyRetry();
}

bool TivuService::_restoreSetAside()
{
    const QString aside = settingkeys::readText(outboxSetAsideKey());
    if (aside.isEmpty())
        return false;
    const std::optional<QByteArray> opened =
        aside.startsWith(kSealedPrefix) ? _openOutbox(aside) : std::nullopt;
    if (!opened)
        return false;
    // The texts set aside were queued first.
    QList<Cmd> candidates = wellFormedEntries(*opened);
    if (_outboxPersistBlocked) {
        // The stored outbox, another one that could not be opened, comes next.
        const QString stored = settingkeys::readText(kOutboxSetting);
        const std::optional<QByteArray> current =
            stored.startsWith(kSealedPrefix) ? _openOutbox(stored) : std::nullopt;
        if (!current)
            return false;
        candidates.append(wellFormedEntries(*current));
    }
    candidates.append(outbox);
    // One that is already back (a merge cut short before the copy went) is
    // not added twice.
    QList<Cmd> merged;
    for (Cmd &e : candidates) {
        const bool present =
            std::any_of(merged.cbegin(), merged.cend(), [&](const Cmd &o) { return sameEntry(o, e); });
        if (!present)
            merged.append(std::move(e));
    }
    outbox = std::move(merged);
    _outboxPersistBlocked = false;
    // The copy goes only once the merged outbox is on disk.
    if (!_persistOutbox())
        return true;
    if (PrefStore *prefs = settings().prefs()) {
        prefs->remove(AppSettings::storedKey(outboxSetAsideKey()));
        prefs->flush();
    }
    return true;
}

void TivuService::onSecretsReadable()
{
    bool keyCame = false;
    if (E2E::keyUnreadable() && E2E::reloadKey()) {
        E2E::loadGroupKeys();
        keyCame = true;
    }
    // Before anything that waited goes: pins read now are compared with the
    // keys in use, which may leave lines and questions that hold it still.
    const bool pinsCame = _readPinsAgain();
    const bool restored = _restoreSetAside();
    if (restored)
        _reshowQueuedTexts();
    if (keyCame || restored || pinsCame)
        _releaseHeld();
    else
        _armKeyRetry();
}

bool TivuService::_waitingForStore() const
{
    if (!settingkeys::readText(outboxSetAsideKey()).isEmpty() || keyPins.forgetPending())
        return true;
    // Texts and files may wait for the device key or the pins.
    return (E2E::keyUnreadable() || keyPins.waitingForStore()) &&
           (!outbox.isEmpty() || !_heldUploads.isEmpty());
}

void TivuService::_armKeyRetry()
{
    if (!_waitingForStore()) {
        if (_keyRetryTimer)
            _keyRetryTimer->stop();
        return;
    }
    if (!_keyRetryTimer) {
        _keyRetryTimer = new QTimer(this);
        QObject::connect(_keyRetryTimer, &QTimer::timeout, this, [this] {
            if (!_waitingForStore()) {
                _keyRetryTimer->stop();
                return;
            }
            // The keyring may answer now; the listener does the rest.
            SecretStore::instance().retry();
        });
    }
    if (_keyRetryTimer->interval() != _keyRetryMs || !_keyRetryTimer->isActive())
        _keyRetryTimer->start(_keyRetryMs);
}

void TivuService::showQueuedTexts()
{
    if (!token || token->isEmpty())
        return;
    const std::string account = toStd(_outboxAccount());
    // A bubble already shown for an entry (same chat, text and time) is not added again.
    QSet<const Msg *> matched;
    bool added = false;
    for (const Cmd &e : std::as_const(outbox)) {
        if (!belongsTo(e, account))
            continue;
        const QString key = toQString(*stringMember(e, "key"));
        const QString text = toQString(*stringMember(e, "text"));
        const std::string *ts = stringMember(e, "ts");
        bool shown = false;
        for (const MsgPtr &m : history.value(key)) {
            if (m && m->pending && !m->id && m->text == text && !matched.contains(m.get()) &&
                (!ts || m->ts == toQString(*ts))) {
                matched.insert(m.get());
                shown = true;
                break;
            }
        }
        if (shown)
            continue;
        MsgPtr bubble = pendingBubble(text, entryTs(e));
        matched.insert(bubble.get());
        _appendMsg(key, std::move(bubble));
        lastText[key] = text;
        added = true;
    }
    if (added)
        notifyListeners();
}

std::optional<Cmd> TivuService::_payloadForFlush(Cmd &entry, Hold *held)
{
    const Cmd payload = entry["payload"];
    const auto enc = payload.find("enc");
    const bool sealed = enc != payload.end() && enc->is_boolean() && enc->get<bool>();
    const std::string *kind = stringMember(payload, "chatKind");
    const auto id = payload.find("chatId");
    if (!kind || id == payload.end() || !id->is_number_integer())
        return payload;
    const QString chatKind = toQString(*kind);
    const qint64 chatId = id->get<qint64>();
    // Sealed or not, nothing goes to a contact before its pin is compared and
    // a question about its key answered; a text sealed earlier needs no
    // device key now, and one without a key waits rather than going out plain.
    Hold why = _holdFor(chatKind, chatId);
    if (why == Hold::Store && sealed && !_waitsForPins(chatKind, chatId))
        why = Hold::None;
    if (why != Hold::None) {
        // Once the user has answered, the text goes to the key in use then,
        // not to the one it was sealed for before the change.
        if (why == Hold::Answer && sentCount(entry) == 0)
            entry["seal"] = true;
        if (held)
            *held = why;
        return std::nullopt;
    }
    // Built plain for want of a key (or held for an answer): sealed now.
    const bool seal = sealAtFlush(entry);
    if (sealed && !seal)
        return payload;
    std::optional<qint64> quoted;
    const auto q = payload.find("quotedItemId");
    if (q != payload.end() && q->is_number_integer())
        quoted = q->get<qint64>();
    bool encrypted = false;
    // For a group this carries out a waiting rotation first.
    Cmd rebuilt = _buildSend(chatKind, chatId, toQString(*stringMember(entry, "text")), quoted, &encrypted);
    if (!encrypted)
        return payload;
    if (seal) {
        // A resend goes out as this one did.
        entry["payload"] = rebuilt;
        entry.erase("seal");
    }
    return rebuilt;
}

QString TivuService::_outboxAccount() const
{
    return tivuId.value_or(email.value_or(QString()));
}

void TivuService::_flushOutbox()
{
    _flushQueued(true);
}

void TivuService::_flushQueued(bool resend)
{
    if (outbox.isEmpty() || !connected)
        return;
    // Only this account's texts go out; another account's stay queued. An
    // entry stays until its echo arrives (_outboxEchoed), so a text flushed
    // into a socket that dies is sent again after the next "state", once.
    const std::string account = toStd(_outboxAccount());
    QList<Cmd> payloads;
    bool changed = false;
    bool held = false;
    for (qsizetype i = 0; i < outbox.size();) {
        Cmd &e = outbox[i];
        if (!belongsTo(e, account)) {
            ++i;
            continue;
        }
        const int sent = sentCount(e);
        // Outside a new connection only what never went out is sent: the
        // others may still be echoed on this socket.
        if (!resend && sent > 0) {
            ++i;
            continue;
        }
        if (sent >= kMaxOutboxSends) {
            // Sent twice without an echo: not sent a third time.
            outbox.removeAt(i);
            changed = true;
            continue;
        }
        Hold why = Hold::None;
        std::optional<Cmd> payload = _payloadForFlush(e, &why);
        if (!payload) {
            held = held || why == Hold::Store;
            ++i;
            continue;
        }
        e["sent"] = sent + 1;
        payloads.append(std::move(*payload));
        changed = true;
        ++i;
    }
    // Stored (with the count) before anything goes out.
    if (changed)
        _persistOutbox();
    for (const Cmd &p : std::as_const(payloads))
        _send(p);
    if (held) {
        showAppSnack(servicetexts::keyUnreadableWaiting());
        _armKeyRetry();
    }
}

void TivuService::_outboxEchoed(const QString &key, const QString &text)
{
    const std::string k = toStd(key);
    const std::string t = toStd(text);
    const std::string account = toStd(_outboxAccount());
    for (qsizetype i = 0; i < outbox.size(); ++i) {
        const Cmd &e = outbox.at(i);
        if (sentCount(e) == 0 || !belongsTo(e, account))
            continue;
        const std::string *ek = stringMember(e, "key");
        const std::string *et = stringMember(e, "text");
        if (ek && et && *ek == k && *et == t) {
            outbox.removeAt(i);
            _persistOutbox();
            return;
        }
    }
}

void TivuService::_dropAccountOutbox()
{
    const std::string account = toStd(_outboxAccount());
    const qsizetype before = outbox.size();
    outbox.removeIf([&](const Cmd &e) { return belongsTo(e, account); });
    if (outbox.size() != before)
        _persistOutbox();
}

QList<MsgPtr> TivuService::_pendingBubblesFor(const QString &key) const
{
    QList<MsgPtr> out;
    const std::string k = toStd(key);
    const std::string account = toStd(_outboxAccount());
    for (const Cmd &e : outbox) {
        const std::string *ek = stringMember(e, "key");
        if (ek && *ek == k && belongsTo(e, account))
            out.append(pendingBubble(toQString(*stringMember(e, "text")), entryTs(e)));
    }
    return out;
}

} // namespace tivu
