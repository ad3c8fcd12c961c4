/*
 * Installs the desktop recorder, player factory, file dialog and URL opener. The recorder and
 * players are wrappers that load the media module only when first used and forward the real
 * object's signals as their own. When the module cannot be had, their requests fail on a later
 * event-loop turn with the module's error text.
 */
#include "platform/desktop_platform.h"

#include "platform/desktop_file_dialog.h"
#include "platform/desktop_url_opener.h"
#include "platform/media.h"
#include "platform/media_module.h"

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
        // Failure is deferred so started() never comes before start() returns.
        QTimer::singleShot(0, this, [this] { Q_EMIT started(false, unavailable()); });
    }
    void stop() override
    {
        // Loads nothing: with no real recorder there is nothing to stop.
        if (_real)
            _real->stop();
    }
    bool isRecording() const override { return _real && _real->isRecording(); }

private:
    AudioRecorder *real()
    {
        // _tried makes the module be asked only once, so a failed load is not retried on every
        // call.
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
        // Unlike the recorder, a player asks the module again on each play while it has none.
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
        QTimer::singleShot(0, this, [this] { Q_EMIT failed(unavailable()); });
    }

    // If the child is deleted elsewhere, the pointer turns null and real() makes a new one.
    QPointer<AudioPlayer> _real; // a child of this player
};

} // namespace

void installDesktopPlatform()
{
    AudioRecorder::setInstance(std::make_unique<LazyRecorder>());
    AudioPlayer::setFactory([](QObject *parent) { return std::make_unique<LazyPlayer>(parent); });
    FileDialog::setInstance(std::make_unique<DesktopFileDialog>());
    UrlOpener::setInstance(std::make_unique<DesktopUrlOpener>());
}

} // namespace tivu
