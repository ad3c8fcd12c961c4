#include "platform/media.h"

#include "platform/media_failure.h"
#include "platform/media_module.h"

#include <QTimer>

namespace tivu
{

AudioRecorder::~AudioRecorder() = default;
AudioPlayer::~AudioPlayer() = default;
FileDialog::~FileDialog() = default;
UrlOpener::~UrlOpener() = default;

namespace
{

// Stand-ins until the desktop implementations are installed at start.
class NoRecorder : public AudioRecorder
{
public:
    bool hasPermission() override { return false; }
    void start(const QString &, RecordFormat) override
    {
        // Bound to this, so the failure is dropped if the recorder is destroyed first.
        QTimer::singleShot(0, this, [this] {
            Q_EMIT started(false, mediaFailure(MediaFailure::Unavailable,
                                               QStringLiteral("no recorder: ") + mediaModuleError()));
        });
    }
    void stop() override {}
    bool isRecording() const override { return false; }
};

class NoPlayer : public AudioPlayer
{
public:
    using AudioPlayer::AudioPlayer;
    void playUrl(const QUrl &, bool) override { fail(); }
    void playFile(const QString &, bool) override { fail(); }
    void stop() override {}
    bool isPlaying() const override { return false; }

private:
    void fail()
    {
        QTimer::singleShot(0, this, [this] {
            Q_EMIT failed(
                mediaFailure(MediaFailure::Unavailable, QStringLiteral("no player: ") + mediaModuleError()));
        });
    }
};

class NoDialog : public FileDialog
{
public:
    void pickFiles(QWidget *, bool, bool, bool, QObject *context,
                   std::function<void(QList<PickedFile>)> done) override
    {
        // Bound to context, so done is never called once the caller's context is gone.
        QTimer::singleShot(0, context, [done = std::move(done)] { done({}); });
    }
};

std::unique_ptr<AudioRecorder> &recorderSlot()
{
    // Created on first call, so no static initialisation order across files matters.
    static std::unique_ptr<AudioRecorder> slot;
    return slot;
}

AudioPlayer::Factory &playerFactory()
{
    static AudioPlayer::Factory factory;
    return factory;
}

std::unique_ptr<FileDialog> &dialogSlot()
{
    static std::unique_ptr<FileDialog> slot;
    return slot;
}

} // namespace

AudioRecorder &AudioRecorder::instance()
{
    auto &slot = recorderSlot();
    // Made lazily; a later setInstance destroys it along with its ownership.
    if (!slot)
        slot = std::make_unique<NoRecorder>();
    return *slot;
}

void AudioRecorder::setInstance(std::unique_ptr<AudioRecorder> recorder)
{
    recorderSlot() = std::move(recorder);
}

std::unique_ptr<AudioPlayer> AudioPlayer::create(QObject *parent)
{
    if (const Factory &factory = playerFactory())
        return factory(parent);
    return std::make_unique<NoPlayer>(parent);
}

void AudioPlayer::setFactory(Factory factory)
{
    playerFactory() = std::move(factory);
}

FileDialog &FileDialog::instance()
{
    auto &slot = dialogSlot();
    if (!slot)
        slot = std::make_unique<NoDialog>();
    return *slot;
}

void FileDialog::setInstance(std::unique_ptr<FileDialog> dialog)
{
    dialogSlot() = std::move(dialog);
}

} // namespace tivu
