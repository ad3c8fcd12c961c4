/*
 * Plays sound through a QMediaPlayer with its own QAudioOutput. _active ties the player's signals
 * to the current request: status and error handlers act only while it is set, and end, failure and
 * stop clear it, so a play yields at most one completed or failed. A rejected address or a missing
 * file fails on a zero-delay timer instead. That timer compares _generation, so a later play or
 * stop cancels the pending failure.
 */
#include "platform/media/desktop_audio_player.h"

#include "platform/media_failure.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>

namespace tivu
{

DesktopAudioPlayer::DesktopAudioPlayer(QObject *parent)
    : AudioPlayer(parent), _player(new QMediaPlayer(this)), _output(new QAudioOutput(this))
{
    // Without an output Qt 6 plays nothing.
    _player->setAudioOutput(_output);
    connect(_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (!_active)
            return;
        if (status == QMediaPlayer::EndOfMedia) {
            // Cleared before the signal, so a slot that starts a new play sets it again.
            _active = false;
            Q_EMIT completed();
        } else if (status == QMediaPlayer::InvalidMedia) {
            fail(QStringLiteral("the sound cannot be played"));
        }
    });
    connect(_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
        if (_active)
            fail(text.isEmpty() ? QStringLiteral("playback failed") : text);
    });
}

DesktopAudioPlayer::~DesktopAudioPlayer()
{
    _active = false;
    // Disconnected first, so the status changes caused by stopping reach no handler while the
    // object is being torn down.
    _player->disconnect(this);
    _player->stop();
}

void DesktopAudioPlayer::fail(const QString &error)
{
    _active = false;
    _player->stop();
    Q_EMIT failed(mediaFailure(MediaFailure::Playback, error));
}

void DesktopAudioPlayer::playUrl(const QUrl &url, bool loop)
{
    stop();
    // For example, stop raises _generation from 0 to 1 and this line to 2; a later stop makes it
    // 3, and the deferred failure holding 2 is not emitted.
    const quint64 generation = ++_generation;
    const QString scheme = url.scheme().toLower();
    // Only http, https and local file addresses are played; an invalid URL or any other scheme
    // fails deferred.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
                           scheme != QLatin1String("file"))) {
        QTimer::singleShot(0, &_deferred, [this, generation] {
            if (generation == _generation)
                Q_EMIT failed(mediaFailure(MediaFailure::Playback, QStringLiteral("unsupported address")));
        });
        return;
    }
    _active = true;
    // 1 plays the source once.
    _player->setLoops(loop ? QMediaPlayer::Infinite : 1);
    _player->setSource(url);
    _player->play();
}

void DesktopAudioPlayer::playFile(const QString &path, bool loop)
{
    if (!QFileInfo(path).isFile()) {
        stop();
        const quint64 generation = ++_generation;
        QTimer::singleShot(0, &_deferred, [this, generation, path] {
            if (generation == _generation)
                Q_EMIT failed(
                    mediaFailure(MediaFailure::Playback, QStringLiteral("no such file: %1").arg(path)));
        });
        return;
    }
    // Made absolute, since a relative path would give a relative file URL.
    playUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()), loop);
}

void DesktopAudioPlayer::stop()
{
    ++_generation;
    _active = false;
    _player->stop();
    // An empty source releases the previous file or stream.
    _player->setSource(QUrl());
}

bool DesktopAudioPlayer::isPlaying() const
{
    // Requires both flags, because the player's state may still read Playing during a stop or
    // failure.
    return _active && _player->playbackState() == QMediaPlayer::PlayingState;
}

} // namespace tivu
