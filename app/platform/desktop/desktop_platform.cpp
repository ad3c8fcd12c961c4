#include "platform/desktop/desktop_platform.h"

#include "platform/desktop/desktop_file_dialog.h"
#include "platform/desktop/desktop_url_opener.h"
#include "platform/media.h"
#include "platform/media_failure.h"
#include "platform/media_module.h"
#include "platform/qr_scanner.h"
#include "platform/webrtc.h"

#include <QPointer>
#include <QTimer>

namespace tivu
{

namespace
{

QString unavailable()
{
    return QStringLiteral("audio unavailable: ") + mediaModuleError();
}

// What the user is told in its place: the table's words (the detail goes to the log).
QString unavailableText()
{
    return mediaFailure(MediaFailure::Unavailable, unavailable());
}

// The installed recorder: the module's recorder, made on first use.
class LazyRecorder : public AudioRecorder
{
public:
    bool hasPermission() override
    {
        AudioRecorder *r = real();
        return r && r->hasPermission();
    }
    void start(const QString &path, RecordFormat format) override
    {
        if (AudioRecorder *r = real())
            return r->start(path, format);
        QTimer::singleShot(0, this, [this] { Q_EMIT started(false, unavailableText()); });
    }
    void stop() override
    {
        if (_real)
            _real->stop();
    }
    bool isRecording() const override { return _real && _real->isRecording(); }

private:
    AudioRecorder *real()
    {
        if (!_real && !_tried) {
            _tried = true;
            if (const MediaModuleApi *api = mediaModule()) {
                _real.reset(api->createRecorder());
                connect(_real.get(), &AudioRecorder::started, this, &AudioRecorder::started);
                connect(_real.get(), &AudioRecorder::finished, this, &AudioRecorder::finished);
            }
        }
        return _real.get();
    }

    std::unique_ptr<AudioRecorder> _real;
    bool _tried = false;
};

// A player whose module player is made on the first play, so pages that only
// might play something load nothing.
class LazyPlayer : public AudioPlayer
{
public:
    using AudioPlayer::AudioPlayer;
    void playUrl(const QUrl &url, bool loop) override
    {
        if (AudioPlayer *p = real())
            return p->playUrl(url, loop);
        fail();
    }
    void playFile(const QString &path, bool loop) override
    {
        if (AudioPlayer *p = real())
            return p->playFile(path, loop);
        fail();
    }
    void stop() override
    {
        if (_real)
            _real->stop();
    }
    bool isPlaying() const override { return _real && _real->isPlaying(); }

private:
    AudioPlayer *real()
    {
        if (!_real) {
            if (const MediaModuleApi *api = mediaModule()) {
                _real = api->createPlayer(this);
                connect(_real, &AudioPlayer::completed, this, &AudioPlayer::completed);
                connect(_real, &AudioPlayer::failed, this, &AudioPlayer::failed);
            }
        }
        return _real;
    }
    void fail()
    {
        QTimer::singleShot(0, this, [this] { Q_EMIT failed(unavailableText()); });
    }

    QPointer<AudioPlayer> _real; // a child of this player
};

// The module's scanner, made when the page starts it; its frames are passed on
// into frames of this side, which the page's view already shows.
class LazyQrScanner : public QrScanner
{
public:
    explicit LazyQrScanner(QObject *parent) : QrScanner(parent), _frames(new RtcVideoFrames(this)) {}
    void start() override
    {
        if (_real)
            return _real->start();
        const MediaModuleApi *api = mediaModule();
        if (!api || !api->createQrScanner) {
            QTimer::singleShot(0, this, [this] { Q_EMIT failed(unavailable(), QString()); });
            return;
        }
        _real = api->createQrScanner(this);
        connect(_real, &QrScanner::detected, this, &QrScanner::detected);
        connect(_real, &QrScanner::failed, this, &QrScanner::failed);
        RtcVideoFrames *from = _real->frames();
        connect(from, &RtcVideoFrames::frameChanged, this, [this, from] { _frames->deliver(from->frame()); });
        _real->start();
    }
    void stop() override
    {
        if (_real)
            _real->stop();
    }
    RtcVideoFrames *frames() override { return _frames; }

private:
    RtcVideoFrames *_frames;
    QPointer<QrScanner> _real; // a child of this scanner
};

} // namespace

void installDesktopPlatform()
{
    AudioRecorder::setInstance(std::make_unique<LazyRecorder>());
    AudioPlayer::setFactory([](QObject *parent) { return std::make_unique<LazyPlayer>(parent); });
    FileDialog::setInstance(std::make_unique<DesktopFileDialog>());
    UrlOpener::setInstance(std::make_unique<DesktopUrlOpener>());
    QrScanner::setFactory([](QObject *parent) { return std::make_unique<LazyQrScanner>(parent); });
}

} // namespace tivu
