#include "assistant/engine/message_manager.h"

#include <QSet>

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include "assistant/engine/qiro_recordings.h"
#include "core/app_settings.h"
#include "platform/pref_store.h"

namespace tivu
{

namespace
{

std::string toStd(const QString &s)
{
    const QByteArray u = s.toUtf8();
    return std::string(u.constData(), std::size_t(u.size()));
}

// The text form of a member that is there and not null.
std::optional<QString> optionalText(const QiroJson &obj, const char *key)
{
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return std::nullopt;
    return qiroTextForm(*it);
}

std::string storedTextOf(const QList<QiroMessage> &messages)
{
    QiroJson list = QiroJson::array();
    for (const QiroMessage &m : messages)
        list.push_back(MessageManager::_toCache(m));
    return qiroDump(list);
}

} // namespace

MessageManager::MessageManager(PrefStore *prefs, QObject *parent) : QObject(parent), _prefs(prefs)
{
    // A write still waiting when the run ends is done before the stores go.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &MessageManager::_flushPersist);
}

MessageManager::~MessageManager()
{
    _flushPersist();
}

PrefStore *MessageManager::_store() const
{
    if (scope.isEmpty())
        return nullptr;
    return _prefs ? _prefs : settings().prefs();
}

void MessageManager::switchScope(const QString &next)
{
    _flushPersist();
    items.clear();
    outbox.clear();
    _setAside.clear();
    scope = next;
    load();
    Q_EMIT changed();
}

void MessageManager::_changed()
{
    Q_EMIT changed();
    _persist();
}

// --- stored form ---

QString MessageManager::_tsText(const QDateTime &ts)
{
    // Times carry milliseconds only, so the three further digits of
    // microseconds are never needed.
    return ts.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QDateTime MessageManager::_tsFrom(const QString &text)
{
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    // A date without a time is not a time stamp.
    if (!parsed.isValid() || !text.contains(QLatin1Char('T')))
        return QDateTime::fromMSecsSinceEpoch(0).toLocalTime();
    return parsed.toLocalTime();
}

QiroJson MessageManager::_toCache(const QiroMessage &m)
{
    QiroJson o = QiroJson::object();
    o["id"] = toStd(m.id);
    o["role"] = toStd(m.role);
    o["ts"] = toStd(_tsText(m.ts));
    o["status"] = toStd(qiroStatusName(m.status));
    QiroJson blocks = QiroJson::array();
    for (const QiroBlock &b : m.blocks) {
        QiroJson stored = QiroJson::object();
        stored["type"] = toStd(qiroTypeName(b.type));
        // A "type" of the block's own replaces the first member's value in place.
        for (auto it = b.data.begin(); it != b.data.end(); ++it)
            stored[it.key()] = it.value();
        blocks.push_back(std::move(stored));
    }
    o["blocks"] = std::move(blocks);
    if (m.att)
        o["att"] = toStd(*m.att);
    if (m.replyToId)
        o["replyToId"] = toStd(*m.replyToId);
    if (m.replyPreview)
        o["replyPreview"] = toStd(*m.replyPreview);
    return o;
}

QiroMessagePtr MessageManager::_fromCache(QiroJson value)
{
    if (!value.is_object())
        return nullptr;
    auto m = std::make_shared<QiroMessage>();
    // Without an id (missing or null) the entry gets one of its own at load.
    const auto id = value.find("id");
    if (id != value.end() && !id->is_null())
        m->id = qiroTextForm(*id);
    m->role = optionalText(value, "role").value_or(QStringLiteral("qiro"));
    const auto blocks = value.find("blocks");
    if (blocks != value.end()) {
        std::optional<QList<QiroBlock>> read = QiroBlock::tryParse(std::move(*blocks));
        if (!read)
            return nullptr;
        m->blocks = std::move(*read);
    }
    const auto ts = value.find("ts");
    m->ts = _tsFrom(ts != value.end() && ts->is_string() ? qiroTextForm(*ts) : QString());
    const auto status = value.find("status");
    m->status =
        (status != value.end() && status->is_string() ? qiroStatusFrom(qiroTextForm(*status)) : std::nullopt)
            .value_or(QiroSendStatus::sent);
    m->att = optionalText(value, "att");
    m->replyToId = optionalText(value, "replyToId");
    m->replyPreview = optionalText(value, "replyPreview");
    return m;
}

std::string MessageManager::_storedText() const
{
    QiroJson list = QiroJson::array();
    const qsizetype from = items.size() > kMaxStored ? items.size() - kMaxStored : 0;
    for (qsizetype i = from; i < items.size(); ++i)
        list.push_back(_toCache(*items.at(i)));
    return qiroDump(list);
}

void MessageManager::_persist()
{
    if (_pending)
        return;
    _pending = true;
    QMetaObject::invokeMethod(this, &MessageManager::_persistInBackground, Qt::QueuedConnection);
}

void MessageManager::_persistInBackground()
{
    if (!_pending)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || !_store())
        return _flushPersist();
    _pending = false;
    const quint64 generation = ++_generation;
    // Copies share their data with the messages; a later change on this
    // thread detaches, so the copies stay as they are now.
    QList<QiroMessage> copies;
    const qsizetype from = items.size() > kMaxStored ? items.size() - kMaxStored : 0;
    copies.reserve(items.size() - from);
    for (qsizetype i = from; i < items.size(); ++i)
        copies.append(*items.at(i));
    QThreadPool::globalInstance()->start(
        [copies = std::move(copies), self = QPointer<MessageManager>(this), generation, app] {
            std::string text = storedTextOf(copies);
            // The application outlives the pool's tasks; the manager may not.
            QMetaObject::invokeMethod(
                app,
                [self, generation, text = std::move(text)] {
                    if (self)
                        self->_apply(generation, text);
                },
                Qt::QueuedConnection);
        });
}

void MessageManager::_apply(quint64 generation, const std::string &text)
{
    if (generation <= _applied)
        return; // a newer text is already in the store
    _applied = generation;
    if (PrefStore *store = _store())
        store->setString(_prefsKey(), QString::fromUtf8(text.data(), qsizetype(text.size())));
}

void MessageManager::_flushPersist()
{
    if (!_pending && !_persistUnderWay())
        return;
    _pending = false;
    // Texts still being made are older than this one.
    _applied = ++_generation;
    PrefStore *store = _store();
    if (!store)
        return; // no store: nothing is kept, the list in memory stays whole
    const std::string text = _storedText();
    store->setString(_prefsKey(), QString::fromUtf8(text.data(), qsizetype(text.size())));
}

void MessageManager::load()
{
    PrefStore *store = _store();
    if (!store)
        return;
    const std::optional<QString> stored = store->getString(_prefsKey());
    if (!stored)
        return;
    const QByteArray utf8 = stored->toUtf8();
    std::optional<QiroJson> list = qiroParseJson(utf8);
    if (!list || !list->is_array()) {
        // Keep what could not be read under a key of its own, so the next
        // write does not destroy it.
        const QString base = _setAsideBase();
        for (int n = 1; n <= 100; ++n) {
            const QString key = n == 1 ? base : base + QLatin1Char('.') + QString::number(n);
            const std::optional<QString> there = store->getString(key);
            if (there && *there != *stored)
                continue;
            if (!there)
                store->setString(key, *stored);
            _setAside = key;
            break;
        }
        return;
    }
    QList<QiroMessagePtr> read;
    read.reserve(qsizetype(list->size()));
    QSet<QString> ids;
    for (QiroJson &e : *list)
        if (QiroMessagePtr m = _fromCache(std::move(e))) {
            if (!m->id.isEmpty())
                ids.insert(m->id);
            read.append(std::move(m));
        }
    // Entries stored without an id: each gets one of its own, kept for the run
    // (and written back with the list), so every one is shown.
    int n = 0;
    for (const QiroMessagePtr &m : std::as_const(read))
        if (m->id.isEmpty()) {
            QString fresh;
            do
                fresh = QStringLiteral("stored-%1").arg(++n);
            while (ids.contains(fresh));
            ids.insert(fresh);
            m->id = fresh;
        }
    items = std::move(read);
    Q_EMIT changed();
}

// --- changes ---

void MessageManager::add(const QiroMessagePtr &message)
{
    if (!message || byId(message->id))
        return;
    items.append(message);
    _changed();
}

void MessageManager::addOptimistic(const QiroMessagePtr &message)
{
    if (!message)
        return;
    items.append(message);
    if (message->status == QiroSendStatus::sending)
        outbox.append(message);
    _changed();
}

void MessageManager::markStatus(const QString &id, QiroSendStatus status)
{
    const QiroMessagePtr m = byId(id);
    if (!m)
        return;
    m->status = status;
    if (status == QiroSendStatus::sent || status == QiroSendStatus::failed)
        outbox.removeIf([&id](const QiroMessagePtr &o) { return o->id == id; });
    _changed();
}

QiroMessagePtr MessageManager::byId(const QString &id) const
{
    for (const QiroMessagePtr &m : items)
        if (m->id == id)
            return m;
    return nullptr;
}

void MessageManager::attachTranscript(const QString &id, const QString &text)
{
    const QiroMessagePtr m = byId(id);
    const QString t = text.trimmed();
    if (!m || t.isEmpty())
        return;
    m->blocks = {QiroBlock::textBlock(t)};
    _changed();
}

void MessageManager::remove(const QString &id)
{
    const auto same = [&id](const QiroMessagePtr &m) { return m->id == id; };
    items.removeIf(same);
    outbox.removeIf(same);
    _changed();
}

void MessageManager::clear()
{
    items.clear();
    outbox.clear();
    _changed();
}

void MessageManager::forget()
{
    items.clear();
    outbox.clear();
    _pending = false;
    // A text being made now is older than this: _apply drops it.
    _applied = ++_generation;
    if (PrefStore *store = _store()) {
        store->remove(_prefsKey());
        // Every copy set aside, also by earlier runs.
        const QString aside = _setAsideBase();
        for (const QString &key : store->keys())
            if (key == aside || key.startsWith(aside + QLatin1Char('.')))
                store->remove(key);
    }
    _setAside.clear();
    // The recordings waiting for a retry were this account's too.
    qiroDropAllRecordings();
    Q_EMIT changed();
}

QList<QiroMessagePtr> MessageManager::drainOutbox()
{
    QList<QiroMessagePtr> out;
    QList<QiroMessagePtr> uploading;
    for (const QiroMessagePtr &m : std::as_const(outbox))
        (m->att ? uploading : out).append(m);
    outbox = std::move(uploading);
    return out;
}

void MessageManager::_requeue(const QiroMessagePtr &message)
{
    if (message && items.contains(message) && !outbox.contains(message))
        outbox.append(message);
}

} // namespace tivu
