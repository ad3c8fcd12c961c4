// The recorder's choice of input, each case against a sound server of its own.
// A program of its own: the toolkit keeps one connection to the first sound
// server it meets, so these must come before any other recording in the process.
#include "platform/media/desktop_audio_recorder.h"
#include "platform/media/gst_support.h"
#include "platform/media_failure.h"
#include "support/private_sound_server.h"
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <gst/app/gstappsink.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace tivu;

namespace
{

// The longest time the UI thread went without running a 10 ms timer.
class UiGaps : public QObject
{
public:
    UiGaps()
    {
        _since.start();
        _tick.setInterval(10);
        connect(&_tick, &QTimer::timeout, this, [this] {
            _longest = std::max(_longest, _since.restart());
            ++_ticks;
        });
        _tick.start();
    }
    qint64 longest() const { return std::max(_longest, _since.elapsed()); }
    // How often the timer has run: the UI thread's turns, whatever the machine's load.
    int ticks() const { return _ticks; }

private:
    QTimer _tick;
    QElapsedTimer _since;
    qint64 _longest = 0;
    int _ticks = 0;
};

// Lets a paused server go on when the test says so, at the latest after `limit`,
// from another thread: a UI thread that waits on the server itself never gets to
// say so, and must not keep it paused for ever.
class Resumer
{
public:
    Resumer(const test::PrivateSoundServer &server, std::chrono::milliseconds limit)
        : _thread([this, &server, limit] {
              std::unique_lock<std::mutex> lock(_mutex);
              _wake.wait_for(lock, limit, [this] { return _go; });
              server.resume();
          })
    {
    }
    ~Resumer()
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _go = true;
        }
        _wake.notify_one();
        _thread.join();
    }

private:
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _go = false;
    std::thread _thread;
};

// While the server is paused the window keeps answering: its timer runs this many
// more times (about a second on an idle machine, more wall time on a loaded one).
constexpr int kAnsweringTurns = 100;

// Some audio has reached the file: the recording is under way.
bool audioOnDisk(const QString &file)
{
    return QFileInfo(file).size() > 4000;
}

// A finished WAV: its header says what follows it.
bool wavWhole(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray b = f.readAll();
    return b.size() > 44 && b.startsWith("RIFF") && b.mid(8, 8) == "WAVEfmt " &&
           qFromLittleEndian<quint32>(b.constData() + 40) == quint32(b.size() - 44) &&
           qFromLittleEndian<quint32>(b.constData() + 24) == 16000u;
}

} // namespace

class RecorderInputTest : public QObject
{
    Q_OBJECT

    QTemporaryDir _dir;
    QString path(const QString &name) const { return _dir.filePath(name); }

private Q_SLOTS:
    // The input is chosen on what each provider says of its devices: every
    // loopback of an output is refused, and the default is read under the
    // provider's own name. Sources are "class|properties" (a GstStructure).
    void microphoneChoiceOnProperties_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<int>("chosen");
        const QString pulseMonitor = QStringLiteral("Audio/Source|p, device.class=(string)monitor, "
                                                    "device.api=(string)alsa, is-default=(boolean)true");
        const QString pulseMic =
            QStringLiteral("Audio/Source|p, device.class=(string)sound, device.api=(string)alsa");
        const QString pipewireMonitor = QStringLiteral(
            "Audio/Source|p, node.name=(string)alsa_output.pci-0000_00_1f.3.analog-stereo.monitor,"
            " media.class=(string)Audio/Source, is-default=(boolean)true");
        const QString pipewireSink =
            QStringLiteral("Audio/Source|p, node.name=(string)speakers, media.class=(string)Audio/Sink");
        const QString pipewireMic = QStringLiteral(
            "Audio/Source|p, node.name=(string)alsa_input.usb-mic.mono, media.class=(string)Audio/Source");
        const QString wasapi2Loopback = QStringLiteral(
            "Audio/Source|p, device.api=(string)wasapi2, device.id=(string)\"{0.0.0.00000000}.{aa}\","
            " wasapi2.device.loopback=(boolean)true, device.default=(boolean)true");
        const QString wasapi2Capture = QStringLiteral(
            "Audio/Source|p, device.api=(string)wasapi2, device.id=(string)\"{0.0.1.00000000}.{bb}\","
            " wasapi2.device.loopback=(boolean)false, device.default=(boolean)false");
        const QString wasapi2DefaultCapture = QStringLiteral(
            "Audio/Source|p, device.api=(string)wasapi2, device.id=(string)\"{0.0.1.00000000}.{cc}\","
            " wasapi2.device.loopback=(boolean)false, device.default=(boolean)true");
        const QString wasapiLoopback = QStringLiteral(
            "Audio/Source|p, device.api=(string)wasapi, device.strid=(string)\"{0.0.0.00000000}.{dd}\","
            " wasapi.device.loopback=(boolean)true");
        QTest::newRow("PulseAudio monitor, the default") << QStringList{pulseMonitor, pulseMic} << 1;
        QTest::newRow("PipeWire monitor, the default") << QStringList{pipewireMonitor, pipewireMic} << 1;
        QTest::newRow("PipeWire sink offered for capture") << QStringList{pipewireSink, pipewireMic} << 1;
        QTest::newRow("wasapi2 loopback, marked default")
            << QStringList{wasapi2Loopback, wasapi2Capture} << 1;
        QTest::newRow("wasapi2 capture, the default by its own name")
            << QStringList{wasapi2Capture, wasapi2DefaultCapture} << 1;
        QTest::newRow("wasapi2 ignores another provider's default")
            << QStringList{wasapi2Capture, wasapi2Capture + QStringLiteral(", is-default=(boolean)true")}
            << 0;
        QTest::newRow("wasapi loopback") << QStringList{wasapiLoopback, wasapi2Capture} << 1;
        QTest::newRow("a monitor by its class")
            << QStringList{QStringLiteral("Audio/Source/Monitor|p, is-default=(boolean)true"), pulseMic} << 1;
        QTest::newRow("only loopbacks")
            << QStringList{pulseMonitor, pipewireMonitor, pipewireSink, wasapi2Loopback, wasapiLoopback}
            << -1;
        QTest::newRow("nothing listed") << QStringList{} << -1;
    }

    void microphoneChoiceOnProperties()
    {
        QFETCH(QStringList, sources);
        QFETCH(int, chosen);
        ensureGstInit();
        QList<GstStructure *> props;
        QList<ListedSource> listed;
        for (const QString &source : std::as_const(sources)) {
            GstStructure *p =
                gst_structure_from_string(source.section(u'|', 1).toUtf8().constData(), nullptr);
            QVERIFY2(p, qPrintable(source));
            props.append(p);
            listed.append({source.section(u'|', 0, 0), p});
        }
        const int got = chooseMicrophoneIndex(listed);
        for (GstStructure *p : std::as_const(props))
            gst_structure_free(p);
        QCOMPARE(got, chosen);
    }

    // With no input, a sound server's default source is the monitor of its output:
    // the recorder never takes it, whichever format, and says there is no microphone.
    void recorderNeverRecordsTheSpeakers_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("wav") << int(RecordFormat::WavMono16k);
        QTest::newRow("m4a") << int(RecordFormat::AacM4a);
    }

    void recorderNeverRecordsTheSpeakers()
    {
        QFETCH(int, format);
        test::PrivateSoundServer server({QStringLiteral("module-null-sink sink_name=speakers")});
        if (!server.isUp())
            QSKIP("pulseaudio cannot start here");
        DesktopAudioRecorder rec;
        QSignalSpy started(&rec, &AudioRecorder::started);
        QSignalSpy finished(&rec, &AudioRecorder::finished);
        const QString file = path(QStringLiteral("speakers.rec"));
        rec.start(file, RecordFormat(format));
        QVERIFY(started.wait(10000));
        QCOMPARE(started.first().at(0).toBool(), false);
        QCOMPARE(started.first().at(1).toString(), mediaFailureText(MediaFailure::Microphone));
        QVERIFY(!rec.isRecording());
        QVERIFY(!QFileInfo::exists(file));
        rec.stop();
        QCOMPARE(finished.count(), 0);
    }

    // A real input besides, but the monitor made the default while the speakers play a
    // tone: what is recorded is the input's silence, not the tone.
    void recorderTakesTheRealInputOverADefaultMonitor()
    {
        test::PrivateSoundServer server({QStringLiteral("module-null-sink sink_name=speakers"),
                                         QStringLiteral("module-null-source source_name=mic")});
        if (!server.isUp())
            QSKIP("pulseaudio cannot start here");
        QVERIFY(server.pactl({QStringLiteral("set-default-source"), QStringLiteral("speakers.monitor")}));
        ensureGstInit();
        GstElement *tone =
            gst_parse_launch("audiotestsrc is-live=true wave=sine volume=0.8 ! pulsesink", nullptr);
        QVERIFY(tone);
        gst_element_set_state(tone, GST_STATE_PLAYING);
        QTRY_VERIFY_WITH_TIMEOUT(GST_STATE(tone) == GST_STATE_PLAYING, 15000);
        DesktopAudioRecorder rec;
        QSignalSpy started(&rec, &AudioRecorder::started);
        QSignalSpy finished(&rec, &AudioRecorder::finished);
        const QString file = path(QStringLiteral("beside.m4a"));
        rec.start(file, RecordFormat::AacM4a);
        QVERIFY(started.wait(10000));
        if (!started.first().at(0).toBool() &&
            started.first().at(1).toString() == mediaFailureText(MediaFailure::Unavailable)) {
            gst_element_set_state(tone, GST_STATE_NULL);
            gst_object_unref(tone);
            QSKIP("the media backend cannot record AAC here");
        }
        QVERIFY(started.first().at(0).toBool());
        QTRY_VERIFY_WITH_TIMEOUT(audioOnDisk(file), 15000);
        rec.stop();
        QVERIFY(finished.count() == 1 || finished.wait(10000));
        gst_element_set_state(tone, GST_STATE_NULL);
        gst_object_unref(tone);
        QCOMPARE(finished.first().at(0).toString(), file);
        GstElement *decode = gst_parse_launch(
            ("filesrc location=\"" + file.toStdString() +
             "\" ! decodebin ! audioconvert ! audio/x-raw,format=S16LE ! appsink name=out sync=false")
                .c_str(),
            nullptr);
        QVERIFY(decode);
        GstElement *out = gst_bin_get_by_name(GST_BIN(decode), "out");
        gst_element_set_state(decode, GST_STATE_PLAYING);
        int peak = 0;
        while (GstSample *sample = gst_app_sink_try_pull_sample(GST_APP_SINK(out), 10 * GST_SECOND)) {
            GstMapInfo map;
            GstBuffer *b = gst_sample_get_buffer(sample);
            if (gst_buffer_map(b, &map, GST_MAP_READ)) {
                for (gsize i = 0; i + 1 < map.size; i += 2)
                    peak = std::max(peak, std::abs(int(qint16(map.data[i] | (map.data[i + 1] << 8)))));
                gst_buffer_unmap(b, &map);
            }
            gst_sample_unref(sample);
        }
        gst_element_set_state(decode, GST_STATE_NULL);
        gst_object_unref(out);
        gst_object_unref(decode);
        QVERIFY2(peak < 1000, qPrintable(QStringLiteral("peak %1: the speakers were recorded").arg(peak)));
    }
    // A sound server that stops answering (paused) around the start and
    // around the stop: the window keeps answering, and the recording starts,
    // ends and is whole once the server is back. Paused past the stop's limit,
    // the stop ends by itself with the table's text: a WAV keeps what reached
    // the disk, an AAC file without its index is dropped.
    void pausedServerNeverHoldsTheWindow_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("wav") << int(RecordFormat::WavMono16k);
        QTest::newRow("m4a") << int(RecordFormat::AacM4a);
    }

    void pausedServerNeverHoldsTheWindow()
    {
        QFETCH(int, format);
        const bool wav = RecordFormat(format) == RecordFormat::WavMono16k;
        test::PrivateSoundServer server({QStringLiteral("module-null-sink sink_name=speakers"),
                                         QStringLiteral("module-null-source source_name=mic")});
        if (!server.isUp())
            QSKIP("pulseaudio cannot start here");
        DesktopAudioRecorder rec;
        QSignalSpy started(&rec, &AudioRecorder::started);
        QSignalSpy finished(&rec, &AudioRecorder::finished);
        const QString file = path(wav ? QStringLiteral("paused.wav") : QStringLiteral("paused.m4a"));
        UiGaps gaps;

        {
            server.pause();
            Resumer resumer(server, std::chrono::seconds(20));
            rec.start(file, RecordFormat(format));
            const int from = gaps.ticks();
            QTRY_VERIFY_WITH_TIMEOUT(gaps.ticks() >= from + kAnsweringTurns, 15000);
        }
        QVERIFY(started.count() == 1 || started.wait(15000));
        QCOMPARE(started.first().at(0).toBool(), true);
        QCOMPARE(started.first().at(1).toString(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(audioOnDisk(file), 15000);
        {
            server.pause();
            Resumer resumer(server, std::chrono::seconds(20));
            rec.stop();
            const int from = gaps.ticks();
            QTRY_VERIFY_WITH_TIMEOUT(gaps.ticks() >= from + kAnsweringTurns, 15000);
        }
        QVERIFY(finished.count() == 1 || finished.wait(15000));
        QCOMPARE(finished.first().at(1).toString(), QString());
        QCOMPARE(finished.first().at(0).toString(), file);
        if (wav) {
            QVERIFY(wavWhole(file));
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.readAll().contains("moov"));
        }

        // Paused past the limit of the stop.
        DesktopAudioRecorder::setStopLimitMs(1000);
        started.clear();
        finished.clear();
        QFile::remove(file);
        rec.start(file, RecordFormat(format));
        QVERIFY(started.wait(15000));
        QCOMPARE(started.first().at(0).toBool(), true);
        QTRY_VERIFY_WITH_TIMEOUT(audioOnDisk(file), 15000);
        {
            server.pause();
            Resumer resumer(server, std::chrono::seconds(20));
            // What the input had from the server before the pause is taken first.
            const int from = gaps.ticks();
            QTRY_VERIFY_WITH_TIMEOUT(gaps.ticks() >= from + kAnsweringTurns, 15000);
            rec.stop();
            QVERIFY(finished.wait(2500));
            DesktopAudioRecorder::setStopLimitMs(0);
            const QString cut = finished.first().at(1).toString();
            QCOMPARE(cut, mediaFailureText(wav ? MediaFailure::RecordingCut : MediaFailure::Recording));
            QVERIFY(mediaFailureTexts().contains(cut));
            if (wav) {
                QCOMPARE(finished.first().at(0).toString(), file);
                QVERIFY(wavWhole(file));
            } else {
                QCOMPARE(finished.first().at(0).toString(), QString());
                QVERIFY(!QFileInfo::exists(file));
            }
            QVERIFY(!rec.isRecording());
        }
        QVERIFY2(gaps.longest() < 250,
                 qPrintable(QStringLiteral("the UI thread stood still for %1 ms").arg(gaps.longest())));
    }
};

TIVU_TEST_MAIN(RecorderInputTest)
#include "tst_recorder_input.moc"
