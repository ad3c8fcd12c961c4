// Push-to-talk: the clip recorded while the button is held, and its upload.
#include "calls/walkie_talkie/telsiz_tab.h"

#include <QDateTime>
#include <QFile>

#include <memory>

#include "calls/walkie_talkie/walkie_talkie_texts.h"
#include "core/service/tivu_service.h"
#include "e2e/temp_files.h"
#include "platform/media.h"
#include "platform/media_failure.h"
#include "platform/net/http_client.h"

namespace tivu
{

namespace
{

std::function<qint64()> &recordingClock()
{
    static std::function<qint64()> c = [] { return QDateTime::currentMSecsSinceEpoch(); };
    return c;
}

} // namespace

void TelsizTab::setClock(std::function<qint64()> c)
{
    recordingClock() = c ? std::move(c) : [] { return QDateTime::currentMSecsSinceEpoch(); };
}

void TelsizTab::_startRec()
{
    if (!_selectedChat)
        return;
    if (!_info().canSpeak) {
        _snack(walkietalkietexts::telsizNoRight());
        return;
    }
    // One recording at a time: the microphone never records unseen.
    if (_rec != Rec::Idle || _recorder->isRecording())
        return;
    if (!_recorder->hasPermission()) {
        _snack(walkietalkietexts::telsizNeedMic());
        return;
    }
    // Clips are made owner-only in the private folder: the shared temporary
    // folder would let others read them or plant a link under the name.
    const std::optional<QString> path = tempfiles::createPrivateFile(
        QStringLiteral("telsiz_") + QString::number(recordingClock()()) + QStringLiteral(".wav"));
    if (!path) {
        _snack(mediaFailureText(MediaFailure::Recording));
        return;
    }
    _clipPath = *path;
    _rec = Rec::Starting;
    _discard = false;
    _recorder->start(_clipPath, RecordFormat::WavMono16k);
}

void TelsizTab::_dropClip()
{
    if (!_clipPath.isEmpty())
        QFile::remove(_clipPath);
    _clipPath.clear();
}

void TelsizTab::_onStarted(bool ok, const QString &error)
{
    if (_rec == Rec::Stopping && _discard) {
        // The start that a release cancelled reports late: make sure it ends.
        if (ok) {
            _recorder->stop();
        } else {
            _rec = Rec::Idle;
            _discard = false;
            _dropClip();
        }
        return;
    }
    if (_rec != Rec::Starting)
        return;
    if (!ok) {
        _rec = Rec::Idle;
        _dropClip();
        // The desktop asks no permission: the recorder's own words say what went wrong.
        if (!_discard)
            _snack(error.isEmpty() ? mediaFailureText(MediaFailure::Microphone) : error);
        return;
    }
    _rec = Rec::Recording;
    _recording = true;
    _redraw();
}

void TelsizTab::_stopSend()
{
    if (_rec == Rec::Starting) {
        _discard = true;
        _rec = Rec::Stopping;
        _recorder->stop();
        return;
    }
    if (_rec != Rec::Recording || !_recording)
        return;
    _rec = Rec::Stopping;
    _recorder->stop();
    _recording = false;
    _redraw();
}

void TelsizTab::_onFinished(const QString &path, const QString &error)
{
    if (_rec != Rec::Stopping)
        return;
    _rec = Rec::Idle;
    if (!error.isEmpty() && !_discard)
        _snack(error);
    // Only the file this tab made is read or removed, whatever path is reported.
    const QString mine = _clipPath;
    _clipPath.clear();
    if (_discard || path.isEmpty() || mine.isEmpty() || !_selectedChat) {
        _discard = false;
        QFile::remove(mine);
        return;
    }
    _send(mine);
}

void TelsizTab::_send(const QString &path)
{
    // The file goes when the upload has ended, also when this tab has gone by then.
    auto remover = std::shared_ptr<void>(nullptr, [path](void *) { QFile::remove(path); });
    const std::optional<QByteArray> bytes = tempfiles::readFileNoFollow(path, TivuService::kMaxUploadBytes);
    if (!bytes || bytes->size() < kMinClipBytes)
        return;
    const Chat chat = *_selectedChat;
    const QString name =
        QStringLiteral("telsiz_") + QString::number(recordingClock()()) + QStringLiteral(".wav");
    const QUrl url = tivu().uploadUrl(chat.chatKind, chat.chatId, name);
    if (url.isEmpty()) {
        _snack(walkietalkietexts::telsizUploadNoReply());
        return;
    }
    HttpClient::instance().postBytes(
        url, *bytes, QByteArrayLiteral("audio/wav"), this,
        [this, remover](const HttpResult &r) mutable {
            remover.reset();
            ++_uploadsAnswered;
            if (r.status == 200)
                return;
            if (r.status == 403)
                _snack(walkietalkietexts::telsizUploadForbidden());
            else if (r.status == 0)
                _snack(walkietalkietexts::telsizUploadNoReply());
            else
                _snack(walkietalkietexts::telsizUploadFailed());
        },
        kHttpNoTimeLimit);
}

} // namespace tivu
