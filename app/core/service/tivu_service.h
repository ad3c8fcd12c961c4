#pragma once
// The application's one server client and the store of all server-fed state.
// A facade over parts with one job each, in their own files:
//   tivu_connection.cpp   socket, heartbeat, reconnect, the opening commands
//   tivu_dispatch*.cpp    incoming events (_onData)
//   tivu_chat_history.cpp histories, local entries, unread counts; tivu_outbox.cpp the offline outbox
//   tivu_crypto.cpp       decrypting received messages, the own public key; tivu_pins.cpp key pins
//   tivu_group_keys.cpp   the "groupKey" event; tivu_uploads.cpp attachments; tivu_session.cpp sign-out
//   tivu_commands_*.cpp   every other command (TivuCommands)
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include "core/insertion_order.h"
#include "core/service/tivu_commands.h"
#include "records/records.h"
#include "records/wire.h"

class QTimer;

namespace tivu
{

// What changed during one event-loop turn. Every state change records what it
// touched (_noteChat / _noteLists / _noteAll) where it makes the change.
// changed() still fires at once, per event, for listeners that want everything;
// delta() fires once per event-loop turn with everything noted since the last
// one merged (a burst of frames read in one turn is one delta). A screen that
// shows one chat looks for its own key; a list page rebuilds only when its list
// is named, and otherwise updates the rows of the chats named. So the cost of
// an event does not grow with the number of chats.
struct ServiceDelta {
    enum List : quint32 {
        Contacts = 1u << 0,
        Groups = 1u << 1, // groups and channels
        Communities = 1u << 2,
        Statuses = 1u << 3,  // own and contacts' stories, a story's viewers
        Calls = 1u << 4,     // missed calls, the pending call and group call
        Profile = 1u << 5,   // own profile, connection state, settings echoed by the server
        Workspace = 1u << 6, // notes, tasks, events, graph, timeline and the other workspace lists
        Telsiz = 1u << 7,    // walkie-talkie groups and clips
        Locations = 1u << 8, // shared locations
        Search = 1u << 9,    // search results
        Members = 1u << 10,  // the members of the group asked for, the own role there
        Blocked = 1u << 11,  // the blocked list
        Starred = 1u << 12,  // the starred list
        Other = 1u << 31,    // share links, safety codes
    };
    // Chat keys whose history (or a message in it), preview or unread count changed.
    QSet<QString> chats;
    // Lists (List flags) that were replaced or changed.
    quint32 lists = 0;
    // Everything may have changed (a new "state", sign-out): rebuild what is shown.
    bool all = false;

    bool touches(const QString &chatKey) const { return all || chats.contains(chatKey); }
    bool touchesList(quint32 flags) const { return all || (lists & flags) != 0; }
    bool isEmpty() const { return !all && lists == 0 && chats.isEmpty(); }
};

class TivuService : public QObject, public TivuCommands
{
    Q_OBJECT
public:
    explicit TivuService(QObject *parent = nullptr);
    ~TivuService() override;

    // "Notify listeners": emits changed(); listeners run inside it. delta()
    // follows once the current event-loop turn is over.
    void notifyListeners() override;
    // Record what a change touched; merged into the next delta().
    void _noteChat(const QString &chatKey);
    void _noteLists(quint32 listFlags) override;
    void _noteAll();

    // --- connection ---
    // wsBase + "/ws", then "?token=" and the token as stored when one is set;
    // empty when the host is not a plain name with an optional port.
    QString socketAddress() const;
    // (Re)opens the connection; returns at once when a connect is already running.
    // Inside this class use QObject::connect for signal connections.
    void connect();
    void _scheduleReconnect();
    void _startHeartbeat();
    // Writes one command as a text frame; dropped silently without a socket.
    void _send(const Cmd &command) override;
    void sendPresence(bool fg);
    void registerMe();
    void syncNotifPrefs();

    // One heartbeat step (what the periodic timer runs): ping, or reconnect once
    // more than 45 whole seconds have passed since the last frame.
    void heartbeatTick();
    // Timer lengths; tests shorten them.
    void setReconnectDelayMs(int ms) { _reconnectDelayMs = ms; }
    // How long a request whose reply may name nothing waits for it.
    void setReplyExpiryMs(qint64 ms) { _replies.setExpiryMs(ms); }
    void setHeartbeatIntervalMs(int ms) { _heartbeatIntervalMs = ms; }
    int reconnectDelayMs() const { return _reconnectDelayMs; }
    int heartbeatIntervalMs() const { return _heartbeatIntervalMs; }

    // --- going back to an earlier state ---
    // What the service holds at one moment, to return to later: every
    // server-fed field and the service's own bookkeeping of them, without
    // the connection, the timers and the stores outside the service.
    struct Checkpoint;
    std::shared_ptr<const Checkpoint> checkpoint() const;
    // Back to the state at the checkpoint, as if nothing had happened since;
    // listeners are told that everything changed. Messages and walkie-talkie
    // records held elsewhere (a screen) stay the service's own records, with
    // their values as they were then.
    void rollBack(const Checkpoint &to);

    // --- incoming events ---
    // Largest frame handled; a larger one is dropped.
    static constexpr qsizetype kMaxFrameChars = 16 * 1024 * 1024;
    // Caps on what the server can make the client keep. A full set of early
    // delivery marks drops the oldest; a new walkie-talkie group beyond the cap
    // replaces the one heard from longest ago; a message takes no new distinct
    // reaction beyond its cap.
    static constexpr qsizetype kMaxEarlyDelivered = 10000;
    static constexpr qsizetype kMaxTelsizGroups = 500;
    static constexpr size_t kMaxReactionsPerMsg = 64;
    void _onData(const QString &frame);
    // A binary frame is not a text: it only marks the connection alive.
    void _onBinary(const QByteArray &frame);

    // --- decryption and keys ---
    enum class Decrypt {
        Untouched,   // not encrypted, or a chat kind that is never encrypted
        Opened,      // text replaced by the plaintext
        Failed,      // text replaced by the "cannot open" placeholder
        AwaitingKey, // group message before any key: the "waiting for key" placeholder
    };
    // Replaces msg.text in place with the plaintext or a lock placeholder.
    Decrypt _decryptMsg(Msg &msg, const QString &chatKind, qint64 chatId);
    // For a message of a sealed chat: its quote becomes the opened text of the
    // message it names (found by sealTag among `opened`), or is marked as not
    // verifiable; the server's own words for it are never kept.
    static void _verifyQuote(Msg &msg, const QHash<quint64, MsgPtr> &opened);
    // Sends {"t":"setPubkey"} when the device holds a key.
    void uploadPubkey();
    // Asks for the key of every group and channel that has none.
    void _ensureGroupKeys();
    // The "groupKey" event (group-key distribution).
    void _handleGroupKey(const Json &event);
    // Asks for a group's history again so placeholders can be opened, then notifies.
    void _reloadGroup(qint64 groupId);
    // Seals the group's newest key for each member; sends "groupKeyPut", or
    // "groupKeyRotate" when rotate is true, when at least one envelope was made.
    void _provisionMembers(qint64 groupId, const Json &members, qint64 version, bool rotate = false);
    // A group's rotations are at least this far apart: a request within the
    // window of the last one waits and is carried out once when it is over,
    // for the members of the newest request. Tests shorten it.
    void setRotationWindowMs(int ms) { _rotationWindowMs = ms; }
    // What the rotation timer runs: carries out the waiting rotations that are due
    // while connected; the others wait for the timer or the next "state".
    void rotationTick();
    // Carries out the group's waiting rotation now (before anything is sealed for it).
    void _runWaitingRotation(qint64 groupId);
    bool _rotationWaiting(qint64 groupId) const;

    // --- pinned keys (tivu_pins.cpp) ---
    // Direction of the local line a key change leaves in a conversation; it
    // is never sent. The line is known by its flag, which decoding never sets.
    static QString keyNoticeDir() { return QStringLiteral("key"); }
    static bool isKeyNotice(const Msg &m) { return m.keyNotice; }
    // Whether the contact's current key is the one the user verified.
    bool keyVerified(qint64 contactId) const;
    // The safety code was looked at: the contact page stops warning.
    void keyChangeSeen(qint64 contactId);
    // A verified contact's key changed and nothing went to them since.
    bool asksBeforeSend(const Chat &chat) const;
    // The user answered the question: what waited for it goes out.
    void sendConfirmed(const Chat &chat);
    // Texts or files to the chat wait for that answer.
    bool holdsForAnswer(const Chat &chat) const;
    // The chat's latest key-change line while it has not been in view: kept
    // at the end of the history (also where it happened); none once shown.
    MsgPtr keyLineAtEnd(const QString &chatKey) const { return _keyLineAtEnd.value(chatKey); }
    // The chat was shown with that line in view: it stays where it is.
    void keyLineShown(const Chat &chat);

    // --- chat store and outbox ---
    void sendText(const Chat &chat, const QString &text, std::optional<qint64> quotedItemId = std::nullopt);
    // Restores the outbox at start, and the pending bubbles of the signed-in
    // account's entries (none before the sign-in gate has restored the identity).
    void loadOutbox();
    // Adds the pending bubbles and previews of the signed-in account's queued
    // texts that are not shown yet; other accounts' entries stay hidden (and
    // queued). Called once the identity is known: at start and after a sign-in.
    void showQueuedTexts();
    // Stores the outbox; when that fails while texts wait, a message bar says so
    // (they are still sent in this run). True when it reached the disk.
    bool _persistOutbox();
    // After a "state": sends what waits, and again what an earlier socket took
    // without its echo coming back. Entries leave with their echo.
    void _flushOutbox();
    // The echo of a sent text: its outbox entry is done.
    void _outboxEchoed(const QString &key, const QString &text);
    // A flushed entry is sent at most this often.
    static constexpr int kMaxOutboxSends = 2;
    // Protected storage answers again: the device key, the group keys and an
    // outbox set aside are read, and the texts that waited for them go out.
    void onSecretsReadable();
    // How often protected storage is asked again while texts wait for it (a
    // minute); tests shorten it.
    void setKeyRetryIntervalMs(int ms) { _keyRetryMs = ms; }
    // Closes the socket without reconnecting and forgets the server-fed state,
    // keeping the stored identity and the outbox. With forgetAccount (the
    // account was deleted) this account's data on the device goes too: its
    // outbox entries, the group keys and the identity held in memory. Either
    // way sessionEnded() tells what keeps account data outside the service (the
    // assistant history). The device key stays.
    void endSession(bool forgetAccount = false);
    // Removes the signed-in account's outbox entries, held and stored.
    void _dropAccountOutbox();
    QString _outboxAccount() const;
    QList<MsgPtr> _pendingBubblesFor(const QString &key) const;
    void addOptimistic(const Chat &chat, MsgPtr msg);
    void removeUploading(const Chat &chat, const QString &fileName);
    void markRead(const QString &key);
    int unreadTotal() const;
    int unreadDirect() const;
    int unreadGroups() const;
    void clearMissedCalls();
    // Sets a chat's unread counter (0 removes it); the totals follow.
    void _setUnread(const QString &key, int count);
    void deleteChat(const Chat &chat);
    void loadHistory(const Chat &chat);

    // --- chat attachments (tivu_uploads.cpp) ---
    // What an upload sends: the bytes (sealed for the chat when a key is held),
    // the Base64 nonce and whether they are sealed.
    struct UploadBody {
        QByteArray bytes;
        std::optional<QString> nonce;
        bool enc = false;
    };
    // None when the chat is sealed but the bytes could not be.
    std::optional<UploadBody> _encFileBytes(const Chat &chat, const QByteArray &bytes);
    // Files are read whole; larger ones are refused before anything is sent.
    static constexpr qint64 kMaxUploadBytes = 200LL * 1024 * 1024;
    // status 200 on success; else the HTTP status, or 0 with error when no reply came.
    using UploadDone = std::function<void(int status, const QString &error)>;
    // Shows an uploading placeholder, seals and posts the file; the placeholder
    // goes on failure, with the server's echo, or a while after a good upload
    // even when the page has closed. done runs only while context lives.
    void sendChatFile(const Chat &chat, const QString &fileName, const QByteArray &bytes, QObject *context,
                      UploadDone done);
    // Posts a voice note under name; no placeholder.
    void sendVoiceNote(const Chat &chat, const QString &name, const QByteArray &bytes, QObject *context,
                       UploadDone done);
    // How long a placeholder waits for its echo after a good upload (20 s); tests shorten it.
    void setUploadEchoWaitMs(int ms) { _uploadEchoWaitMs = ms; }
    int uploadEchoWaitMs() const { return _uploadEchoWaitMs; }
    // Reads a local file off the UI thread; done gets its bytes, or none when it
    // cannot be read; tooBig is set for files over maxBytes (nothing is read then).
    using ReadDone = std::function<void(std::optional<QByteArray> bytes, bool tooBig)>;
    static void readFileAsync(const QString &path, qint64 maxBytes, QObject *context, ReadDone done);

    // Settings key of an outbox that could not be opened at start (kept, never erased).
    static QString outboxSetAsideKey() { return QStringLiteral("outbox.unopened"); }
    // Protected-storage entry of the key that seals the stored outbox.
    static QString outboxKeyName() { return QStringLiteral("outbox_key"); }

Q_SIGNALS:
    // After every change of the state.
    void changed();
    // Call-signalling events as they arrive; nothing is replayed for late listeners.
    void callEvent(const nlohmann::json &event);
    // Once per event-loop turn after changes, with everything noted in that turn.
    void delta(const tivu::ServiceDelta &what);
    // The signed-in account was deleted: its data on this device must go.
    void accountForgotten();
    // Signed out or deleted: what the account kept on this device outside the
    // service (the assistant conversation) is put away (or, deleted, goes too).
    void sessionEnded();
    // An account has signed in and its identity is set: what it keeps outside
    // the service (the assistant conversation) can be brought back.
    void accountKnown();

private:
    // Connection.
    void _detachChannel();

    // Dispatcher (one handler per event family).
    void _markAlive();
    void _dispatch(const Json &event);
    void _onState(const Json &e);
    void _onHistory(const Json &e);
    void _onMessage(const Json &e);
    void _onDelivered(const Json &e);
    void _onDeleted(const Json &e);
    void _onReaction(const Json &e);
    void _onStarred(const Json &e);
    void _onGroupKeyReady(const Json &e);
    void _onGroupNeedsKey(const Json &e);
    void _onCallEvent(const Json &e, const std::string &t);
    bool _dispatchLists(const std::string &t, const Json &e);
    bool _dispatchFields(const std::string &t, const Json &e);

    // Attachments: one waiting for the device key, or going out now.
    struct HeldUpload {
        Chat chat;
        QString name;
        QByteArray bytes;
        bool voice = false; // voice notes have no placeholder
        bool hasContext = false;
        QPointer<QObject> context;
        UploadDone done;
    };
    void _upload(const HeldUpload &upload);
    void _uploadOrHold(HeldUpload upload);
    void _sendHeldUploads();
    QList<HeldUpload> _heldUploads;

    // Pinned keys.
    void _checkPins();
    // Reads pins that could not be read yet and compares them with the keys
    // in use; true when they were read now.
    bool _readPinsAgain();
    // Puts the chat's key-change lines into a history arriving from the server.
    void _placeKeyNotices(const QString &chatKind, qint64 chatId, QList<MsgPtr> &list);
    MsgPtr _keyLine(const QString &text, const QString &ts) const;
    QString _contactLineText(qint64 contactId) const;
    // A change seen now: its line goes to the end of the chat's history when
    // that is held, and stays there until it has been in view.
    void _addKeyLine(const QString &chatKey, const MsgPtr &line);
    // The id of the chat's newest message with one: where a change seen now goes.
    std::optional<qint64> _lastArrivedId(const QString &chatKey) const;
    // A member object's user id and key as texts; none when either is
    // missing or null, or the object is no map.
    struct MemberKey {
        QString uid;
        QString key;
    };
    static std::optional<MemberKey> _memberKey(const Json &member);
    // Members' keys of a "groupKey" event, against their pins.
    void _checkMembers(qint64 groupId, const Json &members);
    // A new version of a group's key came, sealed by this key.
    void _checkKeySender(qint64 groupId, const std::optional<QString> &fromPubkey);
    void _groupKeyLine(qint64 groupId, const QString &text);
    // Members' pins are written once per event-loop turn: a burst of
    // "groupKey" events naming new members writes them once.
    void _savePinsSoon();
    bool _pinsSaveDue = false;
    // Why what goes to this chat must wait: protected storage (the device
    // key or the pins cannot be read yet), or the user's answer to a key change.
    enum class Hold { None, Store, Answer };
    Hold _holdFor(const QString &chatKind, qint64 chatId) const;
    // Sends what waited for protected storage or an answer and may go now.
    void _releaseHeld();

    // Histories: every write goes through these so the per-chat index stays right.
    struct ChatIndex {
        // First message of each id, in list order; made on the first look-up by
        // id, so chats that only receive carry no table.
        QHash<qint64, MsgPtr> firstById;
        bool byId = false;
        QList<MsgPtr> locals; // pending bubbles and upload placeholders, in list order
        // First opened sealed message of each sealTag; made on the first quote
        // to check, so chats without quotes carry no table.
        QHash<quint64, MsgPtr> firstByTag;
        bool byTag = false;
        qsizetype size = -1; // list size the index was built for
    };
    ChatIndex &_indexFor(const QString &key);
    // The index with one of its tables (byId, byTag) made and kept from now on.
    ChatIndex &_indexWith(const QString &key, bool ChatIndex::*table);
    void _rebuildIndex(const QString &key, ChatIndex &index);
    void _appendMsg(const QString &key, const MsgPtr &msg);
    void _replaceHistory(const QString &key, QList<MsgPtr> list);
    MsgPtr _findById(const QString &key, qint64 id);
    // Removes the first local entry that matches; false when there is none.
    bool _removeFirstLocal(const QString &key, const std::function<bool(const Msg &)> &pred);
    void _removeIds(const QString &key, const QSet<qint64> &ids);
    void _dropHistory(const QString &key);

    // The order of the capped collections, so a full one drops its oldest.
    InsertionOrder<qint64> _earlyOrder;
    InsertionOrder<QString> _telsizOrder;

    // Group-key rotations.
    struct RotationSlot {
        bool rotated = false; // a rotation was carried out this run
        qint64 lastMs = 0;    // when, on the monotonic clock
        bool waiting = false;
        Json members; // "allMembers" of the newest waiting request
    };
    void _rotate(qint64 groupId, Json members);
    void _queueRotation(qint64 groupId, const Json &members);
    bool _rotationDue(const RotationSlot &slot) const;
    void _armRotationTimer();
    void _rotationsAfterState();
    QHash<qint64, RotationSlot> _rotations;
    QTimer *_rotationTimer = nullptr;
    int _rotationWindowMs = 10000;

    // Outbox.
    Cmd _buildSend(const QString &chatKind, qint64 chatId, const QString &text,
                   std::optional<qint64> quotedItemId, bool *encrypted = nullptr);
    Cmd _buildPlain(const QString &chatKind, qint64 chatId, const QString &text,
                    std::optional<qint64> quotedItemId);
    // A text to this chat needs the device key, which could not be read.
    bool _waitsForDeviceKey(const QString &chatKind, qint64 chatId) const;
    // A text to this contact waits until its pinned key can be read.
    bool _waitsForPins(const QString &chatKind, qint64 chatId) const;
    // A text to this chat is queued unsealed and sealed at the flush.
    bool _sealLater(const QString &chatKind, qint64 chatId) const;
    // The payload to send now; none while it must wait (held says why).
    std::optional<Cmd> _payloadForFlush(Cmd &entry, Hold *held = nullptr);
    void _flushQueued(bool resend);
    // Merges an outbox set aside at start back in, once it can be opened.
    bool _restoreSetAside();
    void _reshowQueuedTexts();
    bool _waitingForStore() const;
    void _armKeyRetry();
    QTimer *_keyRetryTimer = nullptr;
    int _keyRetryMs = 60000;
    std::optional<QByteArray> _outboxKey(bool create);
    QString _sealOutbox(const QByteArray &json);
    std::optional<QByteArray> _openOutbox(const QString &stored);

    QHash<QString, ChatIndex> _index;
    // Kind and key of the chat of the last "message" event.
    struct {
        bool valid = false;
        std::string kindText;
        qint64 id = 0;
        QString kind;
        QString key;
    } _lastKey;
    qint64 _lastRxMs = 0;
    int _reconnectDelayMs = 2000;
    int _heartbeatIntervalMs = 20000;
    // The stored outbox could not be opened nor set aside: leave it for this run.
    bool _outboxPersistBlocked = false;
    // Sums of `unread`, kept as the counters change, so the badges cost the same
    // for ten chats or ten thousand. _unreadSeen shares the counters the sums
    // were made for: a write to `unread` from outside the service detaches it,
    // and the next read sums again.
    void _syncUnread() const;
    mutable QHash<QString, int> _unreadSeen;
    mutable int _unreadTotal = 0;
    mutable int _unreadDirect = 0;
    mutable int _unreadGroups = 0;
    int _uploadEchoWaitMs = 20000;
    ServiceDelta _pendingDelta;
    bool _deltaScheduled = false;
    void _scheduleDelta();
};

// The application's one service, created on first use and never released.
TivuService &tivu();

} // namespace tivu

Q_DECLARE_METATYPE(tivu::ServiceDelta)
