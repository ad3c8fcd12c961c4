#pragma once
// The assistant conversation: a change-notifying list of messages, written to
// the preference store after every change so the newest 300 survive a restart,
// and an in-memory outbox of user texts still waiting to go out.
#include <QList>
#include <QObject>
#include <QString>

#include "assistant/engine/qiro_message.h"

namespace tivu
{

class PrefStore;

class MessageManager : public QObject
{
    Q_OBJECT
public:
    // prefs: the store to use; null means the settings' store of the moment.
    explicit MessageManager(PrefStore *prefs = nullptr, QObject *parent = nullptr);
    ~MessageManager() override;

    static constexpr int kMaxStored = 300;

    // Names the stored conversation; empty while no account is signed in,
    // when nothing is read or written.
    QString scope = QStringLiteral("qiro");
    QList<QiroMessagePtr> items;
    // User messages added while sending and not yet marked sent or failed; the
    // same objects as in items; never stored.
    QList<QiroMessagePtr> outbox;

    // A snapshot of items; later additions and removals do not show in it.
    QList<QiroMessagePtr> messages() const { return items; }

    // Replaces the conversation by the stored one. A stored text that cannot
    // be read as a list is kept under setAsideKey() and never overwritten.
    void load();
    // Appends unless a message with the same id is there.
    void add(const QiroMessagePtr &message);
    // Appends without looking at ids; a sending message also enters the outbox.
    void addOptimistic(const QiroMessagePtr &message);
    // An unknown id does nothing at all.
    void markStatus(const QString &id, QiroSendStatus status);
    QiroMessagePtr byId(const QString &id) const;
    void attachTranscript(const QString &id, const QString &text);
    void remove(const QString &id);
    void clear();
    // Drops the conversation, held and stored (every set-aside copy too), the
    // recordings kept for a retry, and any write still under way, so nothing
    // stores it again.
    void forget();
    // Writes what is held under the current scope, then holds the stored
    // conversation of another (none for an empty scope).
    void switchScope(const QString &next);
    // Takes the waiting texts out of the outbox; messages whose upload is still
    // running stay (they leave it when their upload ends). No notification, no write.
    QList<QiroMessagePtr> drainOutbox();
    // Puts a message of items back into the outbox (a text handed over again
    // while offline), once.
    void _requeue(const QiroMessagePtr &message);

    QString _prefsKey() const { return QStringLiteral("qiro_history_") + scope; }
    // Where an unreadable stored history was moved by load(); empty when none was.
    QString setAsideKey() const { return _setAside; }
    QString _setAsideBase() const { return _prefsKey() + QStringLiteral(".unopened"); }

    static QiroJson _toCache(const QiroMessage &message);
    static QiroMessagePtr _fromCache(QiroJson value);
    // "yyyy-MM-ddTHH:mm:ss.zzz" in local time.
    static QString _tsText(const QDateTime &ts);
    static QDateTime _tsFrom(const QString &text);

    // The stored text of the newest 300 messages of the moment.
    std::string _storedText() const;
    // Writes are merged: every change asks for one; once the current
    // event-loop turn is over the messages are copied (cheaply: their data is
    // shared) and turned into text on a worker thread, and the text is handed
    // to the store back on this thread, unless a newer one got there first.
    void _persist();
    // Writes now, on this thread, when a write is waiting or under way (the
    // end of the run, and tests).
    void _flushPersist();
    bool _persistPending() const { return _pending; }
    // A copy is being turned into text.
    bool _persistUnderWay() const { return _applied != _generation; }

Q_SIGNALS:
    void changed();

private:
    PrefStore *_store() const;
    void _changed();
    void _persistInBackground();
    void _apply(quint64 generation, const std::string &text);

    PrefStore *_prefs;
    bool _pending = false;
    quint64 _generation = 0; // of the newest copy taken or write done
    quint64 _applied = 0;    // of the newest text handed to the store
    QString _setAside;
};

} // namespace tivu
