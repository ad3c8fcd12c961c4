/*
 * Connects the assistant chat to TivuService. Text goes out through the service's sendText.
 * Replies are found by watching the service's history for the chat key, and each new received
 * message is emitted, parsed as JSON when it looks like JSON and otherwise as a plain string.
 * _seen counts the history entries already handled and starts at the history's size, so earlier
 * messages are not emitted. Voice and file uploads read the file on a worker thread, then POST the
 * bytes to the service's upload address through the given HttpClient or the shared one, and report
 * the result through a callback.
 */
#include "assistant/tivu_qiro_transport.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThreadPool>

#include "core/tivu_service.h"
#include "platform/http_client.h"

namespace tivu
{

namespace
{

// Reads a whole file on a worker, so a large document does not stall the
// window; the result comes back on the UI thread while context lives.
void readFileOffThread(const QString &path, QObject *context,
                       std::function<void(std::optional<QByteArray>)> done)
{
    // Captured so the callback is skipped if context is destroyed while the file is read.
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([path, guard, done = std::move(done)]() mutable {
        std::optional<QByteArray> bytes;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            QByteArray all = f.readAll();
            // A read error gives nullopt even if some bytes arrived; an empty file gives an empty
            // array, not nullopt.
            if (f.error() == QFileDevice::NoError)
                bytes = std::move(all);
        }
        // The application object outlives every request; the guard is read on the UI thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done = std::move(done), bytes = std::move(bytes)]() mutable {
                if (guard)
                    done(std::move(bytes));
            },
            Qt::QueuedConnection);
    });
}

} // namespace

_TivuQiroTransport::_TivuQiroTransport(TivuService &service, HttpClient *http, QObject *parent)
    : QiroTransport(parent), uploadTimeoutMs(kHttpLongTimeoutMs), _service(service), _httpClient(http)
{
    // History already present at construction counts as seen, so it is not emitted again.
    _seen = _service.history.value(chatKey()).size();
    connect(&_service, &TivuService::delta, this, &_TivuQiroTransport::_onDelta);
}

HttpClient &_TivuQiroTransport::_http() const
{
    return _httpClient ? *_httpClient : HttpClient::instance();
}

void _TivuQiroTransport::_onDelta(const ServiceDelta &what)
{
    // Delivery first: a reply in the same turn then answers the text just marked sent.
    if (_service.connected && !hasQueuedTexts())
        Q_EMIT delivered();
    if (what.touches(chatKey()))
        _pump();
}

void _TivuQiroTransport::_pump()
{
    const auto it = _service.history.constFind(chatKey());
    if (it == _service.history.cend())
        return;
    const QList<MsgPtr> list = *it; // replies may change the service while they are handled
    const qsizetype from = _seen;
    // Advanced before any signal, so a _pump started from a handler begins past these entries
    // instead of emitting them twice. If history shrinks below _seen, nothing is emitted until it
    // grows past it again.
    _seen = list.size();
    for (qsizetype i = from; i < list.size(); ++i) {
        const MsgPtr &m = list.at(i);
        // Only received entries are emitted; null entries and the user's own sent texts are
        // skipped.
        if (m && m->dir == QLatin1String("rcv"))
            Q_EMIT incoming(_decode(m->text));
    }
}

QiroJson _TivuQiroTransport::_decode(const QString &text)
{
    const QString t = text.trimmed();
    // Only trimmed text starting with '{' or '[' is tried as JSON. If parsing fails, the untrimmed
    // text becomes a JSON string, so "[draft]" arrives as the string "[draft]".
    if (t.startsWith(QLatin1Char('{')) || t.startsWith(QLatin1Char('['))) {
        if (std::optional<QiroJson> v = qiroParseJson(t.toUtf8()))
            return std::move(*v);
    }
    return QiroJson(text.toStdString());
}

void _TivuQiroTransport::send(const QString &text)
{
    // Empty text is dropped; text of only spaces is still sent.
    if (text.isEmpty())
        return;
    _service.sendText(_chat, text);
}

bool _TivuQiroTransport::online() const
{
    return _service.connected;
}

bool _TivuQiroTransport::hasQueuedTexts() const
{
    const std::string key = chatKey().toStdString();
    for (const Cmd &e : _service.outbox) {
        const auto k = e.find("key");
        // A queued command counts when its "key" field is a string equal to this chat's key.
        if (k != e.end() && k->is_string() && k->get_ref<const std::string &>() == key)
            return true;
    }
    return false;
}

void _TivuQiroTransport::uploadVoice(const QString &path, QObject *context, VoiceDone done)
{
    // A null context falls back to the transport, so the callback lives as long as the transport
    // does.
    if (!context)
        context = this;
    QPointer<_TivuQiroTransport> self(this);
    readFileOffThread(path, context, [self, context, done](std::optional<QByteArray> bytes) {
        if (!self || !bytes) {
            done(std::nullopt);
            return;
        }
        // Named after the byte count: 48000 bytes gives qiro_ses_48000.wav.
        const QString name =
            QStringLiteral("qiro_ses_") + QString::number(bytes->size()) + QStringLiteral(".wav");
        const QUrl url = self->_service.uploadUrl(QStringLiteral("ai"), 0, name);
        if (url.isEmpty()) {
            done(std::nullopt);
            return;
        }
        self->_http().postBytes(
            url, *bytes, "audio/wav", context,
            [done](const HttpResult &r) {
                // Any status but 200, or a body that is not a JSON object, reports nullopt
                // (failure).
                if (r.status != 200) {
                    done(std::nullopt);
                    return;
                }
                const std::optional<QiroJson> body = qiroParseJson(r.body);
                if (!body || !body->is_object()) {
                    done(std::nullopt);
                    return;
                }
                const auto t = body->find("transcript");
                // A missing or null transcript is an upload that succeeded with no text: an empty
                // string, not nullopt.
                done(t == body->end() || t->is_null() ? QString() : qiroTextForm(*t));
            },
            self->uploadTimeoutMs);
    });
}

void _TivuQiroTransport::uploadFile(const QString &path, const QString &name, QObject *context, FileDone done)
{
    if (!context)
        context = this;
    QPointer<_TivuQiroTransport> self(this);
    readFileOffThread(path, context, [self, name, context, done](std::optional<QByteArray> bytes) {
        if (!self || !bytes) {
            done(false);
            return;
        }
        // Uses the caller's name as given; success means only a 200 status, and the body is not
        // read.
        const QUrl url = self->_service.uploadUrl(QStringLiteral("ai"), 0, name);
        if (url.isEmpty()) {
            done(false);
            return;
        }
        self->_http().postBytes(
            url, *bytes, "application/octet-stream", context,
            [done](const HttpResult &r) { done(r.status == 200); }, self->uploadTimeoutMs);
    });
}

} // namespace tivu
