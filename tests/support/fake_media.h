#pragma once
// Fakes of the media platform interfaces for screen tests: a recorder that
// writes a file of a chosen size, a player that remembers what it played, a
// file dialog that returns scripted files, and an opener that records.
#include "platform/media.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

namespace tivu::test
{

class FakeRecorder : public AudioRecorder
{
    Q_OBJECT
public:
    bool permission = true;
    qint64 bytesToWrite = 4000; // written when stopped
    bool failStart = false;
    QString lastPath;
    RecordFormat lastFormat = RecordFormat::AacM4a;
    int starts = 0;

    bool hasPermission() override { return permission; }
    void start(const QString &path, RecordFormat format) override;
    void stop() override;
    bool isRecording() const override { return _recording; }

private:
    bool _recording = false;
};

class FakePlayer : public AudioPlayer
{
    Q_OBJECT
public:
    using AudioPlayer::AudioPlayer;
    void playUrl(const QUrl &url, bool loop = false) override;
    void playFile(const QString &path, bool loop = false) override;
    void stop() override;
    bool isPlaying() const override { return _playing; }
    // Ends the current playback as if it reached its end.
    void finish();

private:
    bool _playing = false;
};

// What every fake player did, in order ("url:<address>", "file:<path>", "stop").
QStringList &playerLog();
// The bytes of the last file a fake player played (read when it started).
QByteArray &lastPlayedBytes();
// The fake player made last, if any.
FakePlayer *lastPlayer();

class FakeFileDialog : public FileDialog
{
public:
    QList<PickedFile> next; // returned by the next pick (then emptied)
    int calls = 0;
    bool lastImagesOnly = false;
    void pickFiles(QWidget *parent, bool imagesOnly, bool withBytes, bool multiple, QObject *context,
                   std::function<void(QList<PickedFile>)> done) override;
};

class FakeOpener : public UrlOpener
{
public:
    QList<QUrl> urls;
    QStringList files;
    QList<QByteArray> fileBytes; // contents of each opened file when it was opened
    QStringList revealed;        // files whose folder was shown
    bool openUrl(const QUrl &url) override;
    bool openLocalFile(const QString &path) override;
    bool revealInFolder(const QString &path) override;
};

// Installs fresh fakes and returns them (owned by the platform slots).
struct FakeMedia {
    FakeRecorder *recorder = nullptr;
    FakeFileDialog *dialog = nullptr;
    FakeOpener *opener = nullptr;
    static FakeMedia install();
};

} // namespace tivu::test
