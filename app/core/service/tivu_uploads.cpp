// Chat attachments: sealing by chat kind, posting, and the upload placeholders.
// The service owns the placeholders' timers so they run after a page has closed.
#include "core/service/tivu_service.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QThreadPool>
#include <QTimer>

#include "core/app_snack.h"
#include "core/clock.h"
#include "core/core_texts.h"
#include "core/keys/chat_sealed.h"
#include "core/network_failure.h"
#include "core/service/service_texts.h"
#include "e2e/e2e.h"
#include "platform/net/http_client.h"

#include <memory>
#include <utility>

namespace tivu
{

namespace
{

bool isImageName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("\\.(png|jpe?g|gif|webp)$"));
    return re.match(name.toLower()).hasMatch();
}

// Runs done with the post's outcome while context lives (always without one).
void post(const QUrl &url, const QByteArray &body, QObject *owner, QObject *context,
          TivuService::UploadDone done, std::function<void(const HttpResult &)> after)
{
    const bool hasContext = context != nullptr;
    QPointer<QObject> ctx(context);
    HttpClient::instance().postBytes(
        url, body, "application/octet-stream", owner,
        [hasContext, ctx, done = std::move(done), after = std::move(after)](const HttpResult &r) {
            if (after)
                after(r);
            // A missing reply is told in the user's words, not the toolkit's.
            if (done && (!hasContext || ctx))
                done(r.status, r.status ? r.error : networkFailureText(r));
        },
        kHttpNoTimeLimit);
}

} // namespace

std::optional<TivuService::UploadBody> TivuService::_encFileBytes(const Chat &chat, const QByteArray &bytes)
{
    if (!isChatSealed(*this, chat))
        return UploadBody{bytes, std::nullopt, false};
    std::optional<E2EBytes> sealed = chat.chatKind == QLatin1String("direct")
                                         ? E2E::encryptBytes(bytes, pubkeys.value(chat.chatId))
                                         : E2E::encGroupBytes(chat.chatId, bytes);
    // A chat that is sealed never gets the file in clear.
    if (!sealed)
        return std::nullopt;
    return UploadBody{std::move(sealed->cipher), sealed->nonce, true};
}

void TivuService::_upload(const HeldUpload &u)
{
    const std::optional<UploadBody> body = _encFileBytes(u.chat, u.bytes);
    const Chat chat = u.chat;
    const QString fileName = u.name;
    const bool placeholder = !u.voice;
    if (!body) {
        if (placeholder)
            removeUploading(chat, fileName);
        if (u.done && (!u.hasContext || u.context))
            u.done(0, servicetexts::sealFailed());
        return;
    }
    const QUrl url = uploadUrl(chat.chatKind, chat.chatId, fileName, UploadOptions{body->enc, body->nonce});
    QPointer<TivuService> self(this);
    // A page that went while the file waited hears nothing of it.
    const bool contextGone = u.hasContext && !u.context;
    post(url, body->bytes, this, contextGone ? nullptr : u.context.data(),
         contextGone ? UploadDone() : u.done, [self, chat, fileName, placeholder](const HttpResult &r) {
             if (!self || !placeholder)
                 return;
             if (r.status == 200) {
                 // The echo normally takes the placeholder away first.
                 QTimer::singleShot(self->_uploadEchoWaitMs, self, [self, chat, fileName] {
                     if (self)
                         self->removeUploading(chat, fileName);
                 });
             } else {
                 self->removeUploading(chat, fileName);
             }
         });
}

void TivuService::_uploadOrHold(HeldUpload u)
{
    // Like texts, a file waits instead of going out in clear or sealed for a
    // key nobody compared: for the unreadable device key or pins, or for the
    // user's answer in the chat.
    const Hold why = _holdFor(u.chat.chatKind, u.chat.chatId);
    if (why != Hold::None) {
        _heldUploads.append(std::move(u));
        if (why == Hold::Store) {
            showAppSnack(servicetexts::keyUnreadableFileWaiting());
            _armKeyRetry();
        }
        _noteChat(_heldUploads.constLast().chat.key());
        notifyListeners();
        return;
    }
    _upload(u);
}

void TivuService::_sendHeldUploads()
{
    QList<HeldUpload> ready;
    for (qsizetype i = 0; i < _heldUploads.size();) {
        if (_holdFor(_heldUploads.at(i).chat.chatKind, _heldUploads.at(i).chat.chatId) == Hold::None)
            ready.append(_heldUploads.takeAt(i));
        else
            ++i;
    }
    for (const HeldUpload &u : std::as_const(ready))
        _upload(u);
}

void TivuService::sendChatFile(const Chat &chat, const QString &fileName, const QByteArray &bytes,
                               QObject *context, UploadDone done)
{
    MsgOptions o;
    o.fileName = fileName;
    o.uploading = true;
    if (isImageName(fileName))
        o.localBytes = bytes;
    const QString ts = clock().now().toString(Qt::ISODateWithMs);
    addOptimistic(chat, std::make_shared<Msg>(QStringLiteral("snd"), QString(), ts, std::move(o)));
    _uploadOrHold(HeldUpload{chat, fileName, bytes, false, context != nullptr, context, std::move(done)});
}

void TivuService::sendVoiceNote(const Chat &chat, const QString &name, const QByteArray &bytes,
                                QObject *context, UploadDone done)
{
    _uploadOrHold(HeldUpload{chat, name, bytes, true, context != nullptr, context, std::move(done)});
}

void TivuService::readFileAsync(const QString &path, qint64 maxBytes, QObject *context, ReadDone done)
{
    const bool hasContext = context != nullptr;
    QPointer<QObject> ctx(context);
    auto finish = std::make_shared<ReadDone>(std::move(done));
    QThreadPool::globalInstance()->start([path, maxBytes, hasContext, ctx, finish] {
        std::optional<QByteArray> bytes;
        bool tooBig = false;
        QFile f(path);
        if (QFileInfo(path).size() > maxBytes) {
            tooBig = true;
        } else if (f.open(QIODevice::ReadOnly)) {
            QByteArray data = f.read(maxBytes + 1);
            if (data.size() > maxBytes)
                tooBig = true; // grew since it was measured
            else if (f.error() == QFileDevice::NoError)
                bytes = std::move(data);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [hasContext, ctx, finish, bytes = std::move(bytes), tooBig]() mutable {
                if (!hasContext || ctx)
                    (*finish)(std::move(bytes), tooBig);
            },
            Qt::QueuedConnection);
    });
}

} // namespace tivu
