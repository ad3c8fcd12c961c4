/*
 * Test doubles for the recorder, the audio player, the file dialog and the URL opener. `install`
 * puts them into the platform's instances and player factory, and returns plain pointers so a test
 * can steer and inspect them. The recorder and the dialog answer through zero-delay timers, so
 * their results arrive on a later pass of the event loop. Every player writes to one shared log,
 * which `install` clears.
 */
#include "support/fake_media.h"

#include <QFile>
#include <QPointer>
#include <QTimer>

namespace tivu::test
{

namespace
{
// `QPointer` becomes null when the player is destroyed, so `lastPlayer()` returns null instead of
// a dangling pointer.
QPointer<FakePlayer> &lastPlayerSlot()
{
    static QPointer<FakePlayer> p;
    return p;
}
} // namespace

void FakeRecorder::start(const QString &path, RecordFormat format)
{
    lastPath = path;
    lastFormat = format;
    ++starts;
    QTimer::singleShot(0, this, [this] {
        // The recording flag is set only when this posted result runs, so a `stop()` called before
        // the event loop turns does nothing.
        _recording = !failStart;
        Q_EMIT started(!failStart, failStart ? QStringLiteral("no microphone") : QString());
    });
}

void FakeRecorder::stop()
{
    if (!_recording)
        return;
    _recording = false;
    QFile f(lastPath);
    if (f.open(QIODevice::WriteOnly))
        f.write(QByteArray(int(bytesToWrite), 'a'));
    f.close();
    QTimer::singleShot(0, this, [this, path = lastPath] { Q_EMIT finished(path, QString()); });
}

QStringList &playerLog()
{
    static QStringList log;
    return log;
}

QByteArray &lastPlayedBytes()
{
    static QByteArray b;
    return b;
}

FakePlayer *lastPlayer()
{
    return lastPlayerSlot();
}

void FakePlayer::playUrl(const QUrl &url, bool)
{
    _playing = true;
    lastPlayerSlot() = this;
    playerLog() << QStringLiteral("url:") + url.toString();
}

void FakePlayer::playFile(const QString &path, bool)
{
    _playing = true;
    lastPlayerSlot() = this;
    QFile f(path);
    lastPlayedBytes() = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    playerLog() << QStringLiteral("file:") + path;
}

void FakePlayer::stop()
{
    // A repeated `stop()` adds only one "stop" entry to the log.
    if (_playing)
        playerLog() << QStringLiteral("stop");
    _playing = false;
}

void FakePlayer::finish()
{
    _playing = false;
    Q_EMIT completed();
}

void FakeFileDialog::pickFiles(QWidget *, bool imagesOnly, bool withBytes, bool, QObject *context,
                               std::function<void(QList<PickedFile>)> done)
{
    ++calls;
    lastImagesOnly = imagesOnly;
    // `next` is used up once: the following call gets an empty list unless the test fills it
    // again. With `withBytes`, only files without bytes are read from disk.
    QList<PickedFile> files = std::move(next);
    next.clear();
    if (withBytes)
        for (PickedFile &f : files)
            if (!f.bytes) {
                QFile in(f.path);
                if (in.open(QIODevice::ReadOnly))
                    f.bytes = in.readAll();
            }
    QTimer::singleShot(0, context, [done = std::move(done), files] { done(files); });
}

bool FakeOpener::openUrl(const QUrl &url)
{
    urls << url;
    return true;
}

bool FakeOpener::openLocalFile(const QString &path)
{
    files << path;
    QFile f(path);
    // `fileBytes` lines up with `files` entry by entry, and an unreadable file adds empty bytes.
    fileBytes << (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    return true;
}

bool FakeOpener::revealInFolder(const QString &path)
{
    revealed << path;
    return true;
}

FakeMedia FakeMedia::install()
{
    FakeMedia m;
    auto rec = std::make_unique<FakeRecorder>();
    m.recorder = rec.get();
    AudioRecorder::setInstance(std::move(rec));
    auto dlg = std::make_unique<FakeFileDialog>();
    m.dialog = dlg.get();
    FileDialog::setInstance(std::move(dlg));
    auto op = std::make_unique<FakeOpener>();
    m.opener = op.get();
    UrlOpener::setInstance(std::move(op));
    AudioPlayer::setFactory([](QObject *parent) { return std::make_unique<FakePlayer>(parent); });
    playerLog().clear();
    lastPlayedBytes().clear();
    return m;
}

} // namespace tivu::test
