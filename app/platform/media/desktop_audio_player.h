#pragma once
// Playback of voice notes, clips and ringtones through Qt's media player.
#include "platform/media.h"

class QMediaPlayer;
class QAudioOutput;

namespace tivu
{

class DesktopAudioPlayer : public AudioPlayer
{
    Q_OBJECT
public:
    explicit DesktopAudioPlayer(QObject *parent = nullptr);
    ~DesktopAudioPlayer() override;

    void playUrl(const QUrl &url, bool loop = false) override;
    void playFile(const QString &path, bool loop = false) override;
    void stop() override;
    bool isPlaying() const override;

private:
    void fail(const QString &error);

    QMediaPlayer *_player;
    QAudioOutput *_output;
    // Bumped on every play and stop, so a late status of an earlier source is ignored.
    quint64 _generation = 0;
    bool _active = false;
    // The context of the deferred failures. As a member it goes before ~QObject
    // deletes the media player, whose destructor may run the event loop.
    QObject _deferred;
};

} // namespace tivu
