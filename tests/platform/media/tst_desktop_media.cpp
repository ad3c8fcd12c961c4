/*
 * Tests the desktop platform services: the audio recorder and player, which live in a media module
 * loaded on first real use, the file picker, and the URL opener with its rules on what may be
 * handed to the system. Each test builds its own recorder, player or opener, but they all share
 * one temporary folder through path(). Tests that need a microphone or an output skip when
 * QMediaDevices lists no such device. URL tests route QDesktopServices handlers to a UrlSink so
 * nothing is launched, and unset them before returning because those handlers are process-wide.
 * picksFiles and cancelAndGonePage call FileDialog::instance() after the first test's
 * installDesktopPlatform(), since Qt Test runs slots in declaration order.
 */
#include "platform/desktop/desktop_file_dialog.h"
#include "platform/desktop/desktop_platform.h"
#include "platform/desktop/desktop_url_opener.h"
#include "platform/media/desktop_audio_player.h"
#include "platform/media/desktop_audio_recorder.h"
#include "platform/media/gst_support.h"
#include "platform/media_failure.h"
#include "platform/media_module.h"
#include "support/desktop_profile.h"
#include "support/private_sound_server.h"
#include "support/test_main.h"

#include <QAudioDevice>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QtEndian>

#include <gst/app/gstappsink.h>

#include <cmath>

using namespace tivu;

namespace
{

// Reads an unaligned little-endian 32-bit value at byte offset `at`. It does no bounds check, so
// callers must first make sure the array is long enough, as recordsWav16kMono does with its 44 +
// 32000 size check.
quint32 le32(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// The 16-bit form of le32, with the same rule: the caller checks the bounds.
quint16 le16(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// A short 16 kHz mono tone.
void writeTone(const QString &path, int millis)
{
    // At 16 kHz there are 16 samples per millisecond. For example, 300 ms gives 4800 samples, and
    // at two bytes each that is 9600 bytes of PCM.
    const int samples = 16 * millis;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i)
        qToLittleEndian(qint16(8000 * std::sin(i * 2 * M_PI * 440 / 16000)), pcm.data() + 2 * i);
    QFile f(path);
    // In a void helper, a failing QVERIFY records the failure and returns from the helper only.
    // The calling test carries on with no tone file.
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Builds the header from the PCM's byte count with 16000, 1 and 16, the same rate, channel
    // count and bit depth the samples were generated with, and puts it in front of the samples.
    f.write(wavHeader(quint32(pcm.size()), 16000, 1, 16) + pcm);
}

// Records opened URLs instead of starting a browser.
class UrlSink : public QObject
{
    Q_OBJECT
public:
    // Holds the URLs in the order they arrived. Tests compare its size and contents to see exactly
    // what the opener handed over.
    QList<QUrl> opened;
public Q_SLOTS:
    // The slot name matches the "open" that the tests pass to QDesktopServices::setUrlHandler,
    // which calls it with the URL being opened.
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

// Every file this object writes goes into _dir. Names differ per test, and a name that is reused,
// such as end.wav, is rewritten before each use.
class DesktopMediaTest : public QObject
{
    Q_OBJECT
    QTemporaryDir _dir;

    QString path(const QString &name) const { return _dir.filePath(name); }

    // Looks for the media library's path in the process's memory map, which Linux exposes in
    // /proc/self/maps. If that file cannot be opened, the answer is false.
    static bool moduleMapped()
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libtivu_media.so");
    }

    // The presence of any listed input or output device is taken to mean that a sound server is
    // running.
    static bool haveSoundServer(bool input)
    {
        return input ? !QMediaDevices::audioInputs().isEmpty() : !QMediaDevices::audioOutputs().isEmpty();
    }

private Q_SLOTS:
    // The recorder and player come from the media module, which is mapped only
    // when one of them is first really used.
    void installsDesktopImplementationsLoadedOnFirstUse()
    {
        // Installing the platform must not load the media module. Creating a player and asking it
        // idle questions, or stopping it, must also leave it unloaded, as the moduleMapped() check
        // below confirms.
        installDesktopPlatform();
        QVERIFY(dynamic_cast<DesktopFileDialog *>(&FileDialog::instance()));
        QVERIFY(dynamic_cast<DesktopUrlOpener *>(&UrlOpener::instance()));
        std::unique_ptr<AudioPlayer> player = AudioPlayer::create(this);
        QVERIFY(!AudioRecorder::instance().isRecording());
        QVERIFY(!player->isPlaying());
        player->stop();
        QVERIFY(!moduleMapped());

        // hasPermission() is the first call that really needs the recorder, so the module has to
        // be mapped after it. Its answer must match a DesktopAudioRecorder built directly.
        QCOMPARE(AudioRecorder::instance().hasPermission(), DesktopAudioRecorder().hasPermission());
        // On failure, mediaModuleError() supplies the loader's message as the failure text.
        QVERIFY2(moduleMapped(), qPrintable(mediaModuleError()));
        // The module's player answers through the installed one.
        QSignalSpy failed(player.get(), &AudioPlayer::failed);
        // The failure comes back asynchronously, so the spy has to wait for it. The text must be
        // exactly the table's entry for Playback.
        player->playFile(QStringLiteral("/nonexistent/x.wav"));
        QVERIFY(failed.wait(15000));
        QCOMPARE(failed.first().first().toString(), mediaFailureText(MediaFailure::Playback));
    }

    // Whatever stops a recording from starting reaches the user as the table's words.
    void recorderRefusalsAreTurkish()
    {
        DesktopAudioRecorder rec;
        QSignalSpy started(&rec, &AudioRecorder::started);
        // The started signal carries a success flag followed by the user-facing text. Both
        // branches below compare that text with the mediaFailureText table.
        const QString microphone = mediaFailureText(MediaFailure::Microphone);
        // With no microphone, any start is refused with the Microphone text, so the busy and
        // bad-path cases can only be checked when a device exists.
        if (!haveSoundServer(true)) {
            rec.start(path(QStringLiteral("none.wav")), RecordFormat::WavMono16k);
            QVERIFY(started.wait(10000));
            QCOMPARE(started.first().at(0).toBool(), false);
            QCOMPARE(started.first().at(1).toString(), microphone);
            return;
        }
        // The folder does not exist, so the file cannot be created. That is reported as a
        // Recording failure rather than a Microphone one.
        rec.start(QStringLiteral("/nonexistent/dir/x.wav"), RecordFormat::WavMono16k);
        QVERIFY(started.wait(10000));
        QCOMPARE(started.first().at(0).toBool(), false);
        QCOMPARE(started.first().at(1).toString(), mediaFailureText(MediaFailure::Recording));
        started.clear();
        // Busy: a second start while the first one records.
        rec.start(path(QStringLiteral("first.wav")), RecordFormat::WavMono16k);
        // This is issued before the first start has reported back, so the recorder is still busy
        // and must refuse it.
        rec.start(path(QStringLiteral("second.wav")), RecordFormat::WavMono16k);
        // Two started signals are expected here, one from each start, and they can arrive in
        // either order.
        QTRY_COMPARE_WITH_TIMEOUT(started.count(), 2, 10000);
        QStringList refusals;
        for (const QList<QVariant> &args : std::as_const(started))
            if (!args.at(0).toBool())
                refusals.append(args.at(1).toString());
        // Exactly one refusal, carrying the Microphone text, means the other signal reported
        // success.
        QCOMPARE(refusals, QStringList{microphone});
        // The recording that started said so once.
        QTest::qWait(0);
        QCOMPARE(started.count(), 2);
        rec.stop();
    }

    void recordsWav16kMono()
    {
        if (!haveSoundServer(true))
            QSKIP(
                "no sound server with a microphone (the CI starts PulseAudio and names it in PULSE_SERVER)");
        DesktopAudioRecorder rec;
        QVERIFY(rec.hasPermission());
        QSignalSpy started(&rec, &AudioRecorder::started);
        QSignalSpy finished(&rec, &AudioRecorder::finished);
        const QString file = path(QStringLiteral("note.wav"));
        rec.start(file, RecordFormat::WavMono16k);
        QVERIFY(started.wait(10000));
        QCOMPARE(started.first().at(0).toBool(), true);
        QVERIFY(rec.isRecording());
        // About one second of 16-bit samples at 16 kHz.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() >= 44 + 32000, 15000);
        rec.stop();
        QVERIFY(!rec.isRecording());
        // stop() may already have emitted finished before returning. A wait() started after that
        // would time out, so the count is checked first.
        QVERIFY(finished.count() == 1 || finished.wait(10000));
        QCOMPARE(finished.first().at(0).toString(), file);

        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        QVERIFY(b.size() >= 44 + 32000);
        QCOMPARE(b.left(4), QByteArray("RIFF"));
        // The RIFF size field counts everything after its first 8 bytes.
        QCOMPARE(le32(b, 4), quint32(b.size() - 8));
        QCOMPARE(b.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(le16(b, 20), quint16(1));  // PCM
        QCOMPARE(le16(b, 22), quint16(1));  // mono
        QCOMPARE(le32(b, 24), 16000u);      // rate
        QCOMPARE(le32(b, 28), 32000u);      // bytes per second
        QCOMPARE(le16(b, 34), quint16(16)); // bits
        QCOMPARE(b.mid(36, 4), QByteArray("data"));
        // The data size equals the file size minus 44, which means the header is exactly 44 bytes
        // with no extra chunks.
        QCOMPARE(le32(b, 40), quint32(b.size() - 44));
        // An even size means the data ends on a whole 16-bit sample.
        QCOMPARE(b.size() % 2, 0);
    }

    void recordsAacM4a()
    {
        if (!haveSoundServer(true))
            QSKIP(
                "no sound server with a microphone (the CI starts PulseAudio and names it in PULSE_SERVER)");
        DesktopAudioRecorder rec;
        QSignalSpy started(&rec, &AudioRecorder::started);
        QSignalSpy finished(&rec, &AudioRecorder::finished);
        const QString file = path(QStringLiteral("voice.m4a"));
        rec.start(file, RecordFormat::AacM4a);
        QVERIFY(started.wait(10000));
        // A backend without an AAC encoder refuses at start. That is treated as a skip rather than
        // a failure.
        if (!started.first().at(0).toBool())
            QSKIP(qPrintable(QStringLiteral("the media backend cannot record AAC here: ") +
                             started.first().at(1).toString()));
        QElapsedTimer clock;
        clock.start();
        // The recording must span about a second to hold real audio.
        QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() >= 1000, 5000);
        rec.stop();
        QVERIFY(finished.wait(10000));
        const QString written = finished.first().at(0).toString();
        QCOMPARE(written, file);
        QFile f(written);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        // On failure the message shows the actual byte count.
        QVERIFY2(b.size() > 2000, qPrintable(QString::number(b.size())));
        // In an MP4 file the first box's 4-byte size is followed by its type, so "ftyp" sits at
        // offset 4.
        QCOMPARE(b.mid(4, 4), QByteArray("ftyp"));
        // A finalised file has its index and an AAC sample description.
        QVERIFY(b.contains("moov"));
        QVERIFY(b.contains("mp4a"));
    }

    void stopWhileStartingLeavesNoFile()
    {
        if (!haveSoundServer(true))
            QSKIP(
                "no sound server with a microphone (the CI starts PulseAudio and names it in PULSE_SERVER)");
        DesktopAudioRecorder rec;
        QSignalSpy finished(&rec, &AudioRecorder::finished);
        const QString file = path(QStringLiteral("cancelled.wav"));
        rec.start(file, RecordFormat::WavMono16k);
        // The stop comes straight after start, before the start has been reported. The finished
        // signal then carries an empty path and no file may remain.
        rec.stop();
        QVERIFY(finished.count() == 1 || finished.wait(10000));
        QCOMPARE(finished.first().at(0).toString(), QString());
        QVERIFY(!QFile::exists(file));
        QVERIFY(!rec.isRecording());
    }

    // A recorder destroyed right after stop() still has its finished() and its
    // sound source pending; the source's destructor runs the event loop, and
    // nothing may reach the half-destroyed recorder from there.
    void destroyedRightAfterStopping_data()
    {
        // The rows cross the format with whether stop() comes after a reported start or while the
        // recorder is still starting.
        QTest::addColumn<bool>("wav");
        QTest::addColumn<bool>("waitStarted");
        QTest::newRow("wav recorded") << true << true;
        QTest::newRow("wav cut while starting") << true << false;
        QTest::newRow("aac recorded") << false << true;
        QTest::newRow("aac cut while starting") << false << false;
    }

    void destroyedRightAfterStopping()
    {
        QFETCH(bool, wav);
        QFETCH(bool, waitStarted);
        if (!haveSoundServer(true))
            QSKIP(
                "no sound server with a microphone (the CI starts PulseAudio and names it in PULSE_SERVER)");
        const QString file = path(wav ? QStringLiteral("gone.wav") : QStringLiteral("gone.m4a"));
        // The recorder is made on the heap because the test deletes it at a chosen moment,
        // straight after stop().
        auto *rec = new DesktopAudioRecorder;
        QSignalSpy started(rec, &AudioRecorder::started);
        QSignalSpy finished(rec, &AudioRecorder::finished);
        rec->start(file, wav ? RecordFormat::WavMono16k : RecordFormat::AacM4a);
        if (waitStarted) {
            QVERIFY(started.wait(10000));
            if (!started.first().at(0).toBool()) {
                // QSKIP returns from the test, so the recorder must be freed before it.
                delete rec;
                QSKIP(qPrintable(QStringLiteral("the media backend cannot record here: ") +
                                 started.first().at(1).toString()));
            }
        }
        rec->stop();
        delete rec;
        // Flushes any events posted during teardown. No finished() may come out of the delete
        // itself or out of these flushed events.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(finished.count(), 0);
        // Only a start that was cut off is sure to leave no file. A recorded one may legitimately
        // keep its file.
        if (!waitStarted)
            QVERIFY(!QFile::exists(file));
    }

    void playsFileToCompletion()
    {
        if (!haveSoundServer(false))
            QSKIP("no sound server with an output (the CI starts PulseAudio and names it in PULSE_SERVER)");
        const QString shortTone = path(QStringLiteral("short.wav"));
        const QString longTone = path(QStringLiteral("long.wav"));
        // The 300 ms tone ends well within the wait below. The 5 s tone is still playing when it
        // is stopped.
        writeTone(shortTone, 300);
        writeTone(longTone, 5000);
        DesktopAudioPlayer player;
        QSignalSpy completed(&player, &AudioPlayer::completed);
        QSignalSpy failed(&player, &AudioPlayer::failed);
        // A stopped sound never completes; the next one does, once.
        player.playFile(longTone);
        // Waits until playback has really begun before stopping, so the stop interrupts a sound
        // that is actually playing.
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), 10000);
        player.stop();
        // isPlaying() turns false as soon as stop() returns, without a further event.
        QVERIFY(!player.isPlaying());
        player.playFile(shortTone);
        QVERIFY(completed.wait(15000));
        // A count of exactly 1 shows the stopped long tone never reported completion.
        QCOMPARE(completed.count(), 1);
        QCOMPARE(failed.count(), 0);
        QVERIFY(!player.isPlaying());
    }

    void refusesWhatCannotPlay_data()
    {
        // An empty file column means the row is played through playUrl with its URL instead.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QUrl>("url");
        QTest::newRow("missing file") << QStringLiteral("/nonexistent/x.wav") << QUrl();
        QTest::newRow("other scheme")
            << QString() << QUrl(QStringLiteral("content://settings/system/ringtone"));
        QTest::newRow("not a sound") << QStringLiteral("garbage.wav") << QUrl();
    }

    void refusesWhatCannotPlay()
    {
        QFETCH(QString, file);
        QFETCH(QUrl, url);
        // The garbage file's path depends on the temporary folder, so it is created here. Only
        // this row needs an output device, because the other two rows are expected to fail even
        // without one.
        if (file == QLatin1String("garbage.wav")) {
            if (!haveSoundServer(false))
                QSKIP(
                    "no sound server with an output (the CI starts PulseAudio and names it in PULSE_SERVER)");
            file = path(file);
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 4000 bytes with no RIFF header, so it cannot be decoded as sound.
            f.write(QByteArray(4000, 'x'));
        }
        DesktopAudioPlayer player;
        QSignalSpy failed(&player, &AudioPlayer::failed);
        QSignalSpy completed(&player, &AudioPlayer::completed);
        if (!file.isEmpty())
            player.playFile(file);
        else
            player.playUrl(url);
        // Each kind of refusal reaches the user as the same Playback text, and none of them
        // completes.
        QVERIFY(failed.wait(15000));
        QCOMPARE(failed.first().first().toString(), mediaFailureText(MediaFailure::Playback));
        QCOMPARE(completed.count(), 0);
        QVERIFY(!player.isPlaying());
    }

    // Destroyed with a refusal still pending, right after the end of a sound,
    // or while playing: nothing reaches the half-destroyed player.
    void playerDestroyedRightAfterFinishing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("missing file") << QStringLiteral("missing");
        QTest::newRow("other scheme") << QStringLiteral("scheme");
        QTest::newRow("completed") << QStringLiteral("completed");
        QTest::newRow("playing") << QStringLiteral("playing");
    }

    void playerDestroyedRightAfterFinishing()
    {
        QFETCH(QString, how);
        // Only rows that actually play a sound need an output device.
        const bool sound = how == QLatin1String("completed") || how == QLatin1String("playing");
        if (sound && !haveSoundServer(false))
            QSKIP("no sound server with an output (the CI starts PulseAudio and names it in PULSE_SERVER)");
        const QString tone = path(QStringLiteral("end.wav"));
        // The tone is written for every row, but only the completed and playing rows use it.
        writeTone(tone, 300);
        auto *player = new DesktopAudioPlayer;
        QSignalSpy failed(player, &AudioPlayer::failed);
        QSignalSpy completed(player, &AudioPlayer::completed);
        if (how == QLatin1String("missing")) {
            player->playFile(QStringLiteral("/nonexistent/x.wav"));
        } else if (how == QLatin1String("scheme")) {
            player->playUrl(QUrl(QStringLiteral("content://settings/system/ringtone")));
        } else {
            player->playFile(tone, how == QLatin1String("playing"));
            if (how == QLatin1String("completed"))
                QVERIFY(completed.wait(15000));
            else
                QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 10000);
        }
        // Baseline before deletion: the completed row already holds one completed signal, and a
        // refusal row may already hold its failed signal.
        const int before = int(failed.count() + completed.count());
        delete player;
        QCoreApplication::sendPostedEvents();
        // Neither the destructor nor any event flushed after it may add a signal.
        QCOMPARE(int(failed.count() + completed.count()), before);
    }

    void picksFiles_data()
    {
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<bool>("withBytes");
        // One row picks a single file and asks for its contents. The other picks two files and
        // asks for metadata only.
        QTest::newRow("one with bytes") << false << true;
        QTest::newRow("two without bytes") << true << false;
    }

    void picksFiles()
    {
        QFETCH(bool, multiple);
        QFETCH(bool, withBytes);
        // The second file is 3000 bytes, so its size check below is not trivially the same as the
        // first's.
        const QByteArray contentA("first file"), contentB(3000, 'b');
        for (auto [name, content] : {std::pair{"a.txt", contentA}, std::pair{"b.bin", contentB}}) {
            QFile f(path(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QWidget page;
        page.show();
        QList<PickedFile> got;
        bool called = false;
        // The page is both the dialog's parent and the context the callback is bound to. The third
        // and fourth arguments are the bytes and multiple flags from the data row.
        FileDialog::instance().pickFiles(&page, false, withBytes, multiple, &page,
                                         [&](QList<PickedFile> files) {
                                             called = true;
                                             got = std::move(files);
                                         });
        // The dialog is found as a child of the page straight after pickFiles returns, and it is
        // shown a moment later.
        QFileDialog *dialog = page.findChild<QFileDialog *>();
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 10000);
        QCOMPARE(dialog->fileMode(), multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dialog->setDirectory(_dir.path());
        // With ExistingFiles mode, several names are given to QFileDialog as quoted,
        // space-separated entries.
        dialog->selectFile(multiple ? QStringLiteral("\"a.txt\" \"b.bin\"") : QStringLiteral("a.txt"));
        static_cast<QDialog *>(dialog)->accept();
        QTRY_VERIFY_WITH_TIMEOUT(called, 10000);
        QCOMPARE(got.size(), multiple ? 2 : 1);
        // The order of picked files is not part of the contract, so they are sorted by name before
        // checking.
        std::sort(got.begin(), got.end(),
                  [](const PickedFile &x, const PickedFile &y) { return x.name < y.name; });
        QCOMPARE(got[0].name, QStringLiteral("a.txt"));
        QCOMPARE(got[0].path, path(QStringLiteral("a.txt")));
        QCOMPARE(got[0].size, contentA.size());
        // bytes is optional: it is present only when the caller asked for contents.
        QCOMPARE(got[0].bytes.has_value(), withBytes);
        if (withBytes)
            QCOMPARE(*got[0].bytes, contentA);
        if (multiple)
            QCOMPARE(got[1].size, contentB.size());
    }

    void cancelAndGonePage()
    {
        // Cancelled: an empty list.
        QWidget page;
        page.show();
        bool called = false;
        // The list is seeded with one entry, so an empty list afterwards proves the callback
        // replaced it.
        QList<PickedFile> got{PickedFile{}};
        FileDialog::instance().pickFiles(&page, true, true, false, &page, [&](QList<PickedFile> files) {
            called = true;
            got = std::move(files);
        });
        QFileDialog *dialog = page.findChild<QFileDialog *>();
        QVERIFY(dialog);
        // Cancelling still calls back, with no files.
        dialog->reject();
        QTRY_VERIFY_WITH_TIMEOUT(called, 10000);
        QVERIFY(got.isEmpty());

        // The page goes while the dialog is open: the dialog closes, nothing is called.
        auto *gone = new QObject;
        bool goneCalled = false;
        FileDialog::instance().pickFiles(&page, false, false, false, gone,
                                         [&](QList<PickedFile>) { goneCalled = true; });
        // The first dialog may still be a child of the page, so the newest child is taken.
        // QPointer turns null once the dialog is destroyed.
        QPointer<QFileDialog> second = page.findChildren<QFileDialog *>().last();
        QVERIFY(second && second != dialog);
        QTRY_VERIFY_WITH_TIMEOUT(second->isVisible(), 10000);
        delete gone;
        // Deleting the context must close and destroy the dialog.
        QTRY_VERIFY_WITH_TIMEOUT(!second, 10000);
        // Delivers any queued callback before checking that none ran.
        QCoreApplication::processEvents();
        QVERIFY(!goneCalled);
    }

    void largeFileComesWithoutBytes()
    {
        const QString big = path(QStringLiteral("big.bin"));
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that must be refused.
        QVERIFY(f.resize(FileDialog::kMaxReadBytes + 1)); // sparse: costs no disk
        f.close();
        // The second path does not exist and is dropped. The big file is kept with its size but
        // without bytes, even though bytes were requested.
        const QList<PickedFile> files = readPickedFiles({big, path(QStringLiteral("none"))}, true);
        QCOMPARE(files.size(), 1);
        QCOMPARE(files[0].size, FileDialog::kMaxReadBytes + 1);
        QVERIFY(!files[0].bytes);
    }

    void opensOnlySafeAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        // Accepted are http and https with a host, mailto or sms with a recipient or a query, and
        // nothing else. A bare scheme, an sms URL with an authority, other schemes, a host-less
        // https URL, a relative path and an empty string are all refused.
        QTest::newRow("https") << QStringLiteral("https://example.org/a?b=1") << true;
        QTest::newRow("http") << QStringLiteral("http://example.org/") << true;
        QTest::newRow("mailto") << QStringLiteral("mailto:a@example.org") << true;
        QTest::newRow("mailto without recipient")
            << QStringLiteral("mailto:?subject=Tivu%20davetiyesi&body=Merhaba") << true;
        QTest::newRow("empty mailto") << QStringLiteral("mailto:") << false;
        QTest::newRow("sms") << QStringLiteral("sms:?body=Merhaba%20d%C3%BCnya") << true;
        QTest::newRow("sms to a number") << QStringLiteral("sms:+905551112233?body=Selam") << true;
        QTest::newRow("empty sms") << QStringLiteral("sms:") << false;
        QTest::newRow("sms with a host") << QStringLiteral("sms://host/x?body=a") << false;
        QTest::newRow("sms with an empty authority") << QStringLiteral("sms:///x") << false;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("custom scheme") << QStringLiteral("smb://host/share") << false;
        QTest::newRow("no host") << QStringLiteral("https:///path") << false;
        QTest::newRow("relative") << QStringLiteral("/just/a/path") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void opensOnlySafeAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        UrlSink sink;
        // Handlers are also registered for refused schemes, so if the opener handed one over the
        // sink would record it and the size check would fail instead of something being launched.
        const QStringList schemes{QStringLiteral("http"),       QStringLiteral("https"),
                                  QStringLiteral("mailto"),     QStringLiteral("file"),
                                  QStringLiteral("javascript"), QStringLiteral("smb"),
                                  QStringLiteral("sms")};
        for (const QString &s : schemes)
            QDesktopServices::setUrlHandler(s, &sink, "open");
        DesktopUrlOpener opener;
        QCOMPARE(opener.openUrl(QUrl(address)), opens);
        QCOMPARE(sink.opened.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(sink.opened.first(), QUrl(address));
        // The handlers are process-wide and the sink dies at the end of this function, so they
        // must be removed.
        for (const QString &s : schemes)
            QDesktopServices::unsetUrlHandler(s);
    }

    // Where the system's opener says yes before it has found a program, the
    // checked path asks the desktop first: a scheme with no program is not
    // handed over, one with a program is, and a page gone before the answer
    // is never called back.
    void checkedOpenAsksTheDesktopFirst()
    {
        UrlSink sink;
        for (const char *s : {"https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(s), &sink, "open");
        // The profile lists only https, so by the results below the desktop finds a program for
        // https and none for mailto.
        test::DesktopProfile profile({QStringLiteral("https")});
        DesktopUrlOpener opener;
        QObject context;
        // An empty optional means the callback has not run yet. This lets the checks tell "not yet
        // answered" from "answered false".
        std::optional<bool> web, mail, file;
        opener.openUrlChecked(QUrl(QStringLiteral("https://example.org/")), &context,
                              [&](bool ok) { web = ok; });
        opener.openUrlChecked(QUrl(QStringLiteral("mailto:?subject=a&body=b")), &context,
                              [&](bool ok) { mail = ok; });
        opener.openUrlChecked(QUrl(QStringLiteral("file:///etc/passwd")), &context,
                              [&](bool ok) { file = ok; });
        // The policy refusal calls back before openUrlChecked returns, without asking the desktop.
        QCOMPARE(file, std::optional<bool>(false)); // refused by the policy at once
        QTRY_VERIFY_WITH_TIMEOUT(web && mail, 20000);
        QVERIFY(*web);
        QVERIFY(!*mail);
        // The mailto URL never reached the sink, although a handler was registered for it, because
        // the desktop had no program for it.
        QCOMPARE(sink.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/"))});

        bool called = false;
        auto gone = std::make_unique<QObject>();
        opener.openUrlChecked(QUrl(QStringLiteral("https://example.org/b")), gone.get(),
                              [&](bool) { called = true; });
        // The context is destroyed while its lookup is still pending.
        gone.reset();
        // A later lookup has answered: the first one's answer would be in by now.
        web.reset();
        // This later lookup serves as a barrier: once it has answered, the earlier one has
        // answered too, so a missing callback is meaningful.
        opener.openUrlChecked(QUrl(QStringLiteral("https://example.org/c")), &context,
                              [&](bool ok) { web = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(web.has_value(), 20000);
        QVERIFY(!called);
        for (const char *s : {"https", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(s));
    }

    void opensExistingLocalFilesOnly()
    {
        UrlSink sink;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "open");
        const QString file = path(QStringLiteral("doc.pdf"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        DesktopUrlOpener opener;
        // A missing file, a directory and an empty path are all refused before anything is handed
        // over.
        QVERIFY(!opener.openLocalFile(path(QStringLiteral("missing.pdf"))));
        QVERIFY(!opener.openLocalFile(_dir.path()));
        QVERIFY(!opener.openLocalFile(QString()));
        QVERIFY(opener.openLocalFile(file));
        QCOMPARE(sink.opened, QList<QUrl>{QUrl::fromLocalFile(file)});
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    // The update installer's own path hands a program to the system; only an
    // existing regular file, never a link to one.
    void installerPathOpensPrograms()
    {
        UrlSink sink;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "open");
        const QString exe = path(QStringLiteral("tivu-update-65.exe"));
        QFile f(exe);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QString link = path(QStringLiteral("link.exe"));
        QVERIFY(QFile::link(exe, link));
        DesktopUrlOpener opener;
        // The plain file path refuses the .exe, while openInstaller accepts it below.
        QVERIFY(!opener.openLocalFile(exe));
        QVERIFY(sink.opened.isEmpty());
        // A symbolic link is refused even though it points to an existing file.
        QVERIFY(!opener.openInstaller(link));
        QVERIFY(!opener.openInstaller(path(QStringLiteral("missing.exe"))));
        QVERIFY(!opener.openInstaller(_dir.path()));
        QVERIFY(opener.openInstaller(exe));
        QCOMPARE(sink.opened, QList<QUrl>{QUrl::fromLocalFile(exe)});
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    // What the system would run when asked to open it is never opened: only its
    // folder can be shown.
    void programsAreNeverOpened_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension"); // empty: an ordinary file
        QTest::newRow("program") << "kurulum.exe"
                                 << "exe";
        QTest::newRow("upper case") << "KURULUM.EXE"
                                    << "exe";
        QTest::newRow("double extension") << "fatura.pdf.scr"
                                          << "scr";
        // Trailing dots and spaces are ignored, so "a.bat. ." counts as a bat file.
        QTest::newRow("trailing dots and spaces") << "a.bat. ."
                                                  << "bat";
        QTest::newRow("installer") << "paket.msi"
                                   << "msi";
        QTest::newRow("script") << "betik.ps1"
                                << "ps1";
        QTest::newRow("shortcut") << "link.url"
                                  << "url";
        QTest::newRow("java archive") << "oyun.jar"
                                      << "jar";
        QTest::newRow("desktop entry") << "uygulama.desktop"
                                       << "desktop";
        QTest::newRow("document") << "rapor.pdf"
                                  << "";
        QTest::newRow("picture") << "resim.jpg"
                                 << "";
        QTest::newRow("no extension") << "README"
                                      << "";
        // Only the last extension counts, so "exe.txt" is an ordinary text file.
        QTest::newRow("program name inside") << "exe.txt"
                                             << "";
    }
    void programsAreNeverOpened()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        // programExtension returns the lower-cased program extension, or an empty string for an
        // ordinary file. For example, "KURULUM.EXE" gives "exe".
        QCOMPARE(programExtension(name), extension);
        // Spaces are removed for the name on disk, so "a.bat. ." becomes "f_a.bat..", which must
        // still be refused as a bat file.
        const QString file = path(QStringLiteral("f_") + QString(name).remove(QLatin1Char(' ')));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        UrlSink sink;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "open");
        DesktopUrlOpener opener;
        // Only files with no program extension are opened.
        QCOMPARE(opener.openLocalFile(file), extension.isEmpty());
        QCOMPARE(sink.opened.size(), extension.isEmpty() ? 1 : 0);
        sink.opened.clear();
#ifndef Q_OS_WIN
        // The folder opens, not the file.
        QVERIFY(opener.revealInFolder(file));
        QCOMPARE(sink.opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(file).absolutePath())});
#endif
        // A missing file is refused on every platform.
        QVERIFY(!opener.revealInFolder(path(QStringLiteral("missing.exe"))));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }
};

// UrlSink and the test class declare Q_OBJECT in this .cpp file, so the moc output included below
// is needed.
TIVU_TEST_MAIN(DesktopMediaTest)
#include "tst_desktop_media.moc"
