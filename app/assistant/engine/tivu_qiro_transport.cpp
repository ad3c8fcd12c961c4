#include "assistant/engine/tivu_qiro_transport.h"

#include <QFileInfo>
#include <QMetaObject>

#include <functional>

#include "assistant/qiro_texts.h"
#include "core/core_texts.h"
#include "core/network_failure.h"
#include "core/service/tivu_service.h"
#include "platform/net/http_client.h"

namespace tivu
{

_TivuQiroTransport::_TivuQiroTransport(TivuService &service, HttpClient *http, QObject *parent)
    : QiroTransport(parent), _chat{QStringLiteral("ai"), 0, qirotexts::title()},
      uploadStallMs(kHttpLongTimeoutMs), _service(service), _httpClient(http)
{
    _seen = _service.history.value(chatKey()).size();
    connect(&_service, &TivuService::delta, this, &_TivuQiroTransport::_onDelta);
    connect(&_service, &TivuService::sessionEnded, this, &_TivuQiroTransport::_forget);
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
    _seen = list.size();
    for (qsizetype i = from; i < list.size(); ++i) {
        const MsgPtr &m = list.at(i);
        if (m && m->dir == QLatin1String("rcv"))
            Q_EMIT incoming(_decode(m->text));
    }
}

QiroJson _TivuQiroTransport::_decode(const QString &text)
{
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('{')) || t.startsWith(QLatin1Char('['))) {
        // Within the depth the stored history can hold, so what is shown loads again.
        if (std::optional<QiroJson> v = qiroParseReply(t.toUtf8()))
            return std::move(*v);
    }
    return QiroJson(text.toStdString());
}

void _TivuQiroTransport::send(const QString &text)
{
    if (text.isEmpty())
        return;
    _service.sendText(_chat, text);
}

bool _TivuQiroTransport::online() const
{
    return _service.connected;
}

QStringList _TivuQiroTransport::queuedTexts() const
{
    QStringList out;
    for (const MsgPtr &m : _service._pendingBubblesFor(chatKey()))
        out.append(m->text);
    return out;
}

namespace
{

// Failures are delivered later, as a finished upload would be, and only while the context lives.
void failLater(QObject *context, std::function<void()> fail)
{
    QMetaObject::invokeMethod(context, std::move(fail), Qt::QueuedConnection);
}

// Why nothing is sent at all, or an empty text when the upload can start.
QString refusedBeforeSending(const QString &path, const QUrl &url)
{
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable())
        return qirotexts::uploadUnreadable();
    // Files above the upload limit are refused unopened.
    if (file.size() > kQiroMaxUploadBytes)
        return coretexts::fileTooBig();
    if (url.isEmpty())
        return qirotexts::uploadFailed() + coretexts::netHostNotFound();
    return {};
}

// Why a finished upload did not go through ("" when it did).
QString uploadFailure(const HttpResult &r)
{
    if (r.status == 200)
        return {};
    if (r.status == 413)
        return coretexts::fileTooBig();
    if (r.status != 0)
        return qirotexts::uploadRefused(r.status);
    // The only time limit of an upload is its silence.
    if (r.failure == HttpFailure::TimedOut)
        return qirotexts::uploadStalled();
    return qirotexts::uploadFailed() + networkFailureText(r);
}

} // namespace

void _TivuQiroTransport::uploadVoice(const QString &path, QObject *context, VoiceDone done)
{
    if (!context)
        context = this;
    const qint64 size = QFileInfo(path).size();
    const QString name = QStringLiteral("qiro_ses_") + QString::number(size) + QStringLiteral(".wav");
    const QUrl url = _service.uploadUrl(QStringLiteral("ai"), 0, name);
    if (const QString why = refusedBeforeSending(path, url); !why.isEmpty()) {
        failLater(context, [done, why] { done(std::nullopt, why); });
        return;
    }
    _http().postFile(
        url, path, "audio/wav", context,
        [done](const HttpResult &r) {
            if (const QString why = uploadFailure(r); !why.isEmpty()) {
                done(std::nullopt, why);
                return;
            }
            const std::optional<QiroJson> body = qiroParseJson(r.body);
            if (!body || !body->is_object()) {
                done(std::nullopt, qirotexts::uploadBadReply());
                return;
            }
            const auto t = body->find("transcript");
            done(t == body->end() || t->is_null() ? QString() : qiroTextForm(*t), QString());
        },
        uploadStallMs);
}

void _TivuQiroTransport::uploadFile(const QString &path, const QString &name, QObject *context, FileDone done)
{
    if (!context)
        context = this;
    const QUrl url = _service.uploadUrl(QStringLiteral("ai"), 0, name);
    if (const QString why = refusedBeforeSending(path, url); !why.isEmpty()) {
        failLater(context, [done, why] { done(false, why); });
        return;
    }
    _http().postFile(
        url, path, "application/octet-stream", context,
        [done](const HttpResult &r) {
            const QString why = uploadFailure(r);
            done(why.isEmpty(), why);
        },
        uploadStallMs);
}

} // namespace tivu
