// The recorder's choice of input, each case against a sound server of its own.
// A program of its own: the toolkit keeps one connection to the first sound
// server it meets, so these must come before any other recording in the process.
#include "platform/desktop_audio_recorder.h"
#include "platform/gst_support.h"
#include "platform/media_failure.h"
#include "support/private_sound_server.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gst/app/gstappsink.h>

#include <algorithm>
#include <cstdlib>

using namespace tivu;

class RecorderInputTest : public QObject
{
    Q_OBJECT

    QTemporaryDir _dir;
    QString path(const QString &name) const { return _dir.filePath(name); }

private Q_SLOTS:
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
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > 4000, 15000);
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
};

TIVU_TEST_MAIN(RecorderInputTest)
#include "tst_recorder_input.moc"
