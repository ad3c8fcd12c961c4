#pragma once
// Platform media services the screens use: the audio recorder and player, the
// file-open dialog, and opening addresses and local files. Each is an interface
// with one installed instance: the desktop implementation by default, a fake in
// tests. Every operation is asynchronous; results arrive through callbacks that
// are bound to a context object, so a page that has gone is never called back.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tivu
{

// --- audio recorder ---
enum class RecordFormat {
    AacM4a,    // voice notes: AAC in an .m4a file
    WavMono16k // assistant and walkie-talkie: 16 kHz mono 16-bit PCM WAV
};

class AudioRecorder : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~AudioRecorder() override;

    // Whether a microphone can be used at all (permission and device).
    virtual bool hasPermission() = 0;
    // Starts recording into path. The result arrives later through started():
    // true once the microphone really records, false with an error text.
    virtual void start(const QString &path, RecordFormat format) = 0;
    // Stops; finished() follows with the path of the written file, or an empty
    // path when nothing was recorded. A stop while starting cancels the start.
    // A device that does not end the recording in time ends it all the same,
    // with an error text: the path is then what could be kept, if anything.
    virtual void stop() = 0;
    virtual bool isRecording() const = 0;

    static AudioRecorder &instance();
    static void setInstance(std::unique_ptr<AudioRecorder> recorder);

Q_SIGNALS:
    void started(bool ok, const QString &error);
    // error: empty, or what the user should be told (in Turkish) about how it ended.
    void finished(const QString &path, const QString &error);
};

// --- audio player ---
class AudioPlayer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~AudioPlayer() override;

    // Plays an address (http/https) or a local file; anything playing stops first.
    virtual void playUrl(const QUrl &url, bool loop = false) = 0;
    virtual void playFile(const QString &path, bool loop = false) = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;

    // Players are made per use (a call's ringtone, a voice note, a clip) by the
    // installed factory.
    static std::unique_ptr<AudioPlayer> create(QObject *parent = nullptr);
    using Factory = std::function<std::unique_ptr<AudioPlayer>(QObject *parent)>;
    static void setFactory(Factory factory);

Q_SIGNALS:
    // Playback reached its end (not after stop()).
    void completed();
    // Playback could not start or broke off.
    void failed(const QString &error);
};

// --- file dialog ---
struct PickedFile {
    QString path;
    QString name;
    qint64 size = 0;
    std::optional<QByteArray> bytes; // only when asked for (read off the UI thread), and
                                     // never for a file over FileDialog::kMaxReadBytes
};

class FileDialog
{
public:
    virtual ~FileDialog();
    // Files larger than this are reported with their size but without bytes.
    static constexpr qint64 kMaxReadBytes = 200LL * 1024 * 1024;
    // Shows the open dialog over parent; done gets the picked files (empty when
    // cancelled) on the UI thread, only while context is alive.
    virtual void pickFiles(QWidget *parent, bool imagesOnly, bool withBytes, bool multiple, QObject *context,
                           std::function<void(QList<PickedFile>)> done) = 0;

    static FileDialog &instance();
    static void setInstance(std::unique_ptr<FileDialog> dialog);
};

// --- opening addresses and files ---
class UrlOpener
{
public:
    virtual ~UrlOpener();
    // Opens an address in the default browser or application; false when it cannot.
    virtual bool openUrl(const QUrl &url) = 0;
    // The same where the caller has a fallback: first makes sure something on
    // the system handles the address (a system may say it opened what nothing
    // will show), then tells done whether it was handed over. done is called
    // with context as its context, never after context is gone.
    virtual void openUrlChecked(const QUrl &url, QObject *context, std::function<void(bool opened)> done)
    {
        Q_UNUSED(context);
        done(openUrl(url));
    }
    // Opens a local file with its default application; false when it cannot.
    virtual bool openLocalFile(const QString &path) = 0;
    // Shows the folder that holds a local file; false when it cannot.
    virtual bool revealInFolder(const QString &path)
    {
        Q_UNUSED(path);
        return false;
    }
    // Hands a verified update installer to the system, which runs it. Only the
    // update check calls this, after its own checks: every other file goes
    // through openLocalFile, which never opens a program.
    virtual bool openInstaller(const QString &path)
    {
        Q_UNUSED(path);
        return false;
    }

    static UrlOpener &instance();
    static void setInstance(std::unique_ptr<UrlOpener> opener);
};

} // namespace tivu
