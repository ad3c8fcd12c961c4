// The walkie-talkie tab against the fake server, with a scripted recorder and
// player in place of the microphone and the speakers.
#include "calls/walkie_talkie/telsiz_tab.h"
#include "calls/walkie_talkie/telsiz_talk_button.h"
#include "calls/walkie_talkie/walkie_talkie_texts.h"
#include "e2e/temp_files.h"
#include "install_routes.h"
#include "messaging/home_test_util.h"
#include "platform/media.h"
#include "platform/media_failure.h"
#include "ui/scaffolds/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QVBoxLayout>

#include <sys/stat.h>

using namespace tivu;
using namespace tivu::test;

namespace
{

// Starts only when the test says so (or at once), and writes a file of the
// chosen size when stopped.
class ScriptedRecorder : public AudioRecorder
{
public:
    // When false, hasPermission refuses, and the tab must not call start (noMicrophone).
    bool permission = true;
    // When false, start stays pending until the test calls finishStart, so a release can fall
    // during startup.
    bool autoStart = true;
    // Bytes written at stop; holdRecordsAndUploads compares them with TelsizTab::kMinClipBytes.
    int fileBytes = 4000;
    // Counts of start and stop calls that the tests assert on.
    int starts = 0;
    int stops = 0;
    bool running = false;
    // Set by start and cleared by finishStart or by a stop that cancels the start.
    bool pendingStart = false;
    QString path;
    QString linkTo;      // when set, the clip is swapped for a link to this file when stopped
    QString startError;  // when set, the start fails with this text
    QString finishError; // said with the finished clip

    bool hasPermission() override { return permission; }
    // Each start checks that the tab asks for WavMono16k and keeps the path, so tests can inspect
    // the clip file.
    void start(const QString &p, RecordFormat format) override
    {
        QCOMPARE(format, RecordFormat::WavMono16k);
        ++starts;
        path = p;
        pendingStart = true;
        if (autoStart)
            QTimer::singleShot(0, this, [this] { finishStart(); });
    }
    // Does nothing once a stop has cancelled the start; a set startError turns it into
    // started(false, text), and no recording begins.
    void finishStart()
    {
        if (!pendingStart)
            return;
        pendingStart = false;
        if (!startError.isEmpty()) {
            Q_EMIT started(false, startError);
            return;
        }
        running = true;
        Q_EMIT started(true, {});
    }
    // Three cases: a stop during startup emits finished with an empty path and error; a stop while
    // idle does nothing; otherwise it writes fileBytes bytes, can swap the clip for a link, and
    // emits finished(path, finishError) after a zero-delay timer.
    void stop() override
    {
        ++stops;
        // Read before running is cleared, so the write below happens only for a recording that was
        // really running.
        const bool wasRunning = running;
        running = false;
        if (pendingStart) {
            // A stop while starting cancels the start.
            pendingStart = false;
            QTimer::singleShot(0, this, [this] { Q_EMIT finished({}, {}); });
            return;
        }
        if (!wasRunning)
            return;
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(fileBytes, 'w'));
        f.close();
        if (!linkTo.isEmpty()) {
            QFile::remove(path);
            // Puts a symbolic link to linkTo where the clip was, for clipIsNotReadThroughALink.
            QFile::link(linkTo, path);
        }
        QTimer::singleShot(0, this, [this] { Q_EMIT finished(path, finishError); });
    }
    bool isRecording() const override { return running; }
};

// Shared record of player calls; players made by the factory write to it through g_play.
struct PlayLog {
    QStringList played;
    int stops = 0;
    QPointer<AudioPlayer> last;
};
// Points at the test's play member from initTestCase on.
PlayLog *g_play = nullptr;

class LoggingPlayer : public AudioPlayer
{
public:
    using AudioPlayer::AudioPlayer;
    // Only URL plays set _playing; playFile logs the path but leaves isPlaying false.
    void playUrl(const QUrl &url, bool) override
    {
        g_play->played << url.toString();
        _playing = true;
    }
    void playFile(const QString &path, bool) override { g_play->played << path; }
    void stop() override
    {
        ++g_play->stops;
        _playing = false;
    }
    bool isPlaying() const override { return _playing; }
    // Lets a test end playback as if the clip had finished, emitting completed.
    void complete()
    {
        _playing = false;
        Q_EMIT completed();
    }

private:
    bool _playing = false;
};

// A history item with an audio file at /files/name and empty text; dir is "rcv" or "snd".
json audioItem(qint64 id, const char *dir, const char *name)
{
    return {{"id", id},
            {"dir", dir},
            {"text", ""},
            {"file", {{"name", name}, {"url", std::string("/files/") + name}}}};
}

// The permission bits of a path itself (a link is not followed); -1 when missing.
int modeOf(const QString &path)
{
    struct stat st {
    };
    // lstat rather than stat reports a link's own mode, so a link counts as present even if its
    // target is gone; masking to 07777 keeps only the permission bits, such as 0600.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

} // namespace

// Each slot gets a fresh recorder and empty play log from init; the clock and player factory are
// set once in initTestCase.
class TstTelsiz : public QObject
{
    Q_OBJECT

    HomeEnv env;
    // setInstance takes the recorder, so this is a non-owning pointer to the one installed in
    // init.
    ScriptedRecorder *rec = nullptr;
    PlayLog play;
    // The tab's clock reads this value, so tests move time by adding to now; clip names are built
    // from it.
    qint64 now = 1'700'000'000'000;

    // A frame holding the tab, connected, with the first group selected.
    struct Window {
        std::unique_ptr<AppFrame> frame;
        TelsizTab *tab = nullptr;
    };
    // Same connection wait as for the call page, then the tab is placed in a Page's body with no
    // margins.
    std::unique_ptr<Window> open()
    {
        auto w = std::make_unique<Window>();
        svc().connect();
        // The lambda is needed because QTRY macros return void on failure.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(svc().hadState && svc().connected, 10000); }();
        w->frame = std::make_unique<AppFrame>();
        w->frame->resize(420, 760);
        auto *page = new Page(QStringLiteral("Telsiz"));
        auto *l = new QVBoxLayout(page->body());
        l->setContentsMargins(0, 0, 0, 0);
        w->tab = new TelsizTab;
        l->addWidget(w->tab);
        w->frame->navigator()->replaceAll(page);
        w->frame->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(w->frame.get());
        return w;
    }
    // Press and release on the talk button stand for holding it down.
    void hold(TelsizTab *tab) { QTest::mousePress(tab->talkButton(), Qt::LeftButton); }
    void release(TelsizTab *tab) { QTest::mouseRelease(tab->talkButton(), Qt::LeftButton); }
    void grab(QWidget *w, const char *name)
    {
        w->grab().save(outDir() + QStringLiteral("/") + QLatin1String(name) + QStringLiteral(".png"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        env.start(this);
        g_play = &play;
        AudioPlayer::setFactory([](QObject *parent) { return std::make_unique<LoggingPlayer>(parent); });
        // The lambda captures this, so the tab always sees the current value of now.
        TelsizTab::setClock([this] { return now; });
    }
    void init()
    {
        env.reset();
        svc().hadState = false;
        svc().telsiz.clear();
        auto r = std::make_unique<ScriptedRecorder>();
        rec = r.get();
        AudioRecorder::setInstance(std::move(r));
        // Assigning in place keeps the address that g_play points at.
        play = {};
    }
    void cleanup() { env.finish(); }

    // On opening, the tab selects group 5, asks for its data, history and group key, and keeps a
    // later choice across a new state.
    void opensOnFirstGroupAndAsks()
    {
        auto w = open();
        QVERIFY(env.server->waitForFrame(QStringLiteral("telsizGet"), 10000));
        QCOMPARE(w->tab->selectedChat()->chatId, qint64(5));
        QVERIFY(env.server->waitForFrame(
            [](const WsFrame &f) { return f.type() == "history" && f.json.value("chatId", 0) == 5; }, 10000));
        QVERIFY(env.server->waitForFrame(QStringLiteral("groupKeyGet"), 10000));
        const auto get = env.server->waitForFrame(QStringLiteral("telsizGet"));
        // Compares the exact frame text, key order included.
        QCOMPARE(get->text, QStringLiteral(R"({"t":"telsizGet","group":"Proje Ekibi","chatId":5})"));
        QCOMPARE(w->tab->selector()->currentText(), QStringLiteral("Proje Ekibi"));
        // A new "state" rebuilds the lists; the choice stays.
        w->tab->_select(svc().groups[1]);
        env.server->send(env.state);
        // After the state is sent again, "Aile" is still the selection.
        QTRY_COMPARE(w->tab->selector()->currentText(), QStringLiteral("Aile"));
        grab(w->frame.get(), "telsiz_tab");
    }

    // The first two rows differ by one byte; which of them uploads is decided below by comparing
    // with TelsizTab::kMinClipBytes. "no reply" sends to a host with no server behind it.
    void holdRecordsAndUploads_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("bar");
        QTest::newRow("ok") << 1200 << 200 << false << QString();
        QTest::newRow("too short") << 1199 << 200 << false << QString();
        QTest::newRow("forbidden") << 3000 << 403 << false << QStringLiteral("Telsizden konuşma izniniz yok");
        QTest::newRow("server error") << 3000 << 500 << false << QStringLiteral("Telsiz gönderilemedi");
        QTest::newRow("no reply") << 3000 << 200 << true
                                  << QStringLiteral("Telsiz gönderilemedi — bağlantıyı kontrol et");
    }
    void holdRecordsAndUploads()
    {
        QFETCH(int, bytes);
        QFETCH(int, status);
        QFETCH(bool, refuse);
        QFETCH(QString, bar);
        env.server->clearHttpRequests();
        // Each row sets the status code of the upload reply.
        env.server->onHttp(QStringLiteral("/upload"),
                           [status](const HttpRequest &) { return HttpResponse::text("{}", status); });
        auto w = open();
        QTRY_VERIFY(w->tab->selectedChat().has_value());
        rec->fileBytes = bytes;
        // Taken before the press, so it equals the clock value that the clip path is built from.
        const qint64 recordedAt = now;
        hold(w->tab);
        QTRY_VERIFY_WITH_TIMEOUT(w->tab->isRecording(), 10000);
        // The clip is owner-only, in the private folder, from before the recorder writes it.
        const QString clip = rec->path;
        QCOMPARE(clip, tempfiles::privateFolderPath() + QStringLiteral("/telsiz_%1.wav").arg(recordedAt));
        // The clip is 0600 and its folder 0700.
        QCOMPARE(modeOf(clip), 0600);
        QCOMPARE(modeOf(tempfiles::privateFolderPath()), 0700);
        QCOMPARE(w->tab->talkButton()->look(), TelsizTalkButton::Look::Recording);
        // Moving the clock by 4321 ms tells the upload's name apart from the recording's.
        now += 4321;
        if (refuse)
            svc().host = QStringLiteral("127.0.0.1:1");
        // The spy is set before release so that any bar from the upload is caught.
        QSignalSpy bars(w->frame->snacks(), &SnackHost::barShown);
        release(w->tab);
        QVERIFY(!w->tab->isRecording());
        QCOMPARE(rec->stops, 1);
        if (bytes < TelsizTab::kMinClipBytes) {
            // A clip under the minimum is never uploaded, shows no bar and is deleted.
            QVERIFY(!env.server->waitForHttp(QStringLiteral("/upload"), 1500));
            QCOMPARE(bars.count(), 0);
            QVERIFY(!QFile::exists(clip));
            return;
        }
        if (!refuse) {
            const auto req = env.server->waitForHttp(QStringLiteral("/upload"), 10000);
            QVERIFY(req);
            QCOMPARE(req->method, QByteArray("POST"));
            QCOMPARE(req->body.size(), bytes);
            QCOMPARE(req->queryValue(QStringLiteral("kind")), QStringLiteral("group"));
            QCOMPARE(req->queryValue(QStringLiteral("id")), QStringLiteral("5"));
            // The name carries the time of sending, not of recording.
            QCOMPARE(req->queryValue(QStringLiteral("name")),
                     QStringLiteral("telsiz_%1.wav").arg(recordedAt + 4321));
            QCOMPARE(req->queryValue(QStringLiteral("token")), QStringLiteral("T1"));
            // The upload query has no enc parameter.
            QVERIFY(!req->query.contains(QStringLiteral("enc=")));
        }
        if (bar.isEmpty()) {
            // Only once the reply has been read can "no bar" be told from "no bar yet".
            QTRY_COMPARE_WITH_TIMEOUT(w->tab->uploadsAnswered(), 1, 10000);
            settle();
            QCOMPARE(bars.count(), 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(bars.count(), 1, 10000);
            QCOMPARE(bars.first().at(0).toString(), bar);
            // The bar's second argument is its duration, 4000.
            QCOMPARE(bars.first().at(1).toInt(), 4000);
        }
        // Once the upload has ended, whatever its outcome, the clip is gone.
        QCOMPARE(w->tab->uploadsAnswered(), 1);
        QVERIFY(!QFile::exists(clip));
    }

    // A link put in the clip's place is never read through, and is removed.
    void clipIsNotReadThroughALink()
    {
        // The secret file lies outside the private folder; the recorder puts a link to it in the
        // clip's place.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString secret = dir.filePath(QStringLiteral("gizli.wav"));
        {
            QFile f(secret);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(3000, 's'));
        }
        env.server->clearHttpRequests();
        auto w = open();
        QTRY_VERIFY(w->tab->selectedChat().has_value());
        rec->linkTo = secret;
        hold(w->tab);
        QTRY_VERIFY_WITH_TIMEOUT(w->tab->isRecording(), 10000);
        const QString clip = rec->path;
        release(w->tab);
        // The link itself is removed (lstat finds nothing), nothing is uploaded, and the target
        // survives.
        QTRY_VERIFY_WITH_TIMEOUT(modeOf(clip) == -1, 10000);
        QVERIFY(!env.server->waitForHttp(QStringLiteral("/upload"), 1500));
        QVERIFY(QFile::exists(secret));
    }

    // A release during startup must cancel the recording and send nothing, and a later press must
    // work with only one start running.
    void releaseDuringStartupLeavesNothingRunning()
    {
        env.server->clearHttpRequests();
        env.server->onHttp(QStringLiteral("/upload"),
                           [](const HttpRequest &) { return HttpResponse::text("{}"); });
        auto w = open();
        QTRY_VERIFY(w->tab->selectedChat().has_value());
        // The start stays pending, so the release comes between start and started.
        rec->autoStart = false;
        hold(w->tab);
        QTRY_COMPARE_WITH_TIMEOUT(rec->starts, 1, 10000);
        release(w->tab);
        // The microphone comes up only after the release.
        rec->finishStart();
        // finishStart returns early because the stop cleared pendingStart, so the recording never
        // begins.
        QTRY_VERIFY(!rec->isRecording());
        QVERIFY(!w->tab->isRecording());
        // A stop during startup finishes with an empty path, so nothing is uploaded.
        QVERIFY(!env.server->waitForHttp(QStringLiteral("/upload"), 800));

        // The next press works normally, and no second start runs beside it.
        rec->autoStart = true;
        hold(w->tab);
        QTRY_VERIFY_WITH_TIMEOUT(w->tab->isRecording(), 10000);
        // A second _startRec while recording must not start again: starts stays at 2.
        w->tab->_startRec();
        QCOMPARE(rec->starts, 2);
        release(w->tab);
        QVERIFY(env.server->waitForHttp(QStringLiteral("/upload"), 10000));
        QVERIFY(!rec->isRecording());
    }

    // The drawer lists Telsiz just before the map, and picking it switches the home tab without
    // pushing a page.
    void drawerEntrySwitchesToTheTab()
    {
        installCallsRoutes();
        HomeWindow w(new HomeScreen);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(svc().hadState && svc().connected, 10000); }();
        settle();
        w.home->openDrawer();
        QStringList labels;
        for (ActionRow *r : w.home->drawer()->rows())
            labels << r->text();
        // Between the desktop link (when present) and the map.
        const int at = int(labels.indexOf(QStringLiteral("Telsiz")));
        QVERIFY(at > labels.indexOf(QStringLiteral("Kanal oluştur")));
        QCOMPARE(labels.indexOf(QStringLiteral("Harita")), at + 1);
        const int depth = w.nav()->depth();
        click(actionRow(w.home->drawer(), QStringLiteral("Telsiz")));
        QTRY_VERIFY(!w.home->drawer()->isOpen());
        QCOMPARE(w.home->currentTab(), HomeTab::Telsiz);
        QVERIFY(w.home->tabPage(HomeTab::Telsiz)->isVisible());
        // The depth is unchanged and home is still on top: switching the tab pushes nothing.
        QCOMPARE(w.nav()->depth(), depth);
        QCOMPARE(w.nav()->top(), w.home);
    }

    // A member with canSpeak false gets a locked button that neither taps nor long presses can
    // start.
    void memberWithoutRightCannotTalk()
    {
        auto w = open();
        QVERIFY(env.server->waitForFrame(QStringLiteral("telsizGet"), 10000));
        env.server->send({{"t", "telsizData"},
                          {"group", "Proje Ekibi"},
                          {"text", ""},
                          {"owner", "Zeynep"},
                          {"everyone", false},
                          {"speakers", json::array({"Ali"})},
                          {"isOwner", false},
                          {"canSpeak", false},
                          {"members", json::array({"Zeynep", "Ali", "ayse"})}});
        QTRY_COMPARE(w->tab->talkButton()->look(), TelsizTalkButton::Look::Locked);
        QSignalSpy bars(w->frame->snacks(), &SnackHost::barShown);
        QTest::mouseClick(w->tab->talkButton(), Qt::LeftButton);
        QTRY_COMPARE(bars.count(), 1);
        QCOMPARE(bars.first().at(0).toString(), QStringLiteral("Bu telsizden konuşma izniniz yok"));
        hold(w->tab);
        // Holding past the long-press time still starts no recording.
        QTest::qWait(TelsizTalkButton::kLongPressMs + 200);
        release(w->tab);
        QCOMPARE(rec->starts, 0);
        // The rights button stays hidden when isOwner is false.
        QVERIFY(!w->tab->permsButton()->isVisible());
        grab(w->frame.get(), "telsiz_locked");
    }

    void noMicrophone()
    {
        auto w = open();
        QTRY_VERIFY(w->tab->selectedChat().has_value());
        // Without permission, _startRec shows a bar and never calls start.
        rec->permission = false;
        QSignalSpy bars(w->frame->snacks(), &SnackHost::barShown);
        w->tab->_startRec();
        QCOMPARE(rec->starts, 0);
        QTRY_COMPARE(bars.count(), 1);
        QCOMPARE(bars.first().at(0).toString(), QStringLiteral("Mikrofon izni gerekli"));
    }

    // The desktop asks no permission: whatever keeps a clip from being recorded
    // is said in the media table's words, and so is a clip that the sound
    // server cut short (which is still sent).
    void recorderFailuresSayWhatHappened_data()
    {
        QTest::addColumn<QString>("startError");
        QTest::addColumn<bool>("noClipFile");
        QTest::addColumn<QString>("finishError");
        QTest::addColumn<QString>("bar");
        const QString microphone = mediaFailureText(MediaFailure::Microphone);
        QTest::newRow("no microphone, or a monitor only") << microphone << false << QString() << microphone;
        QTest::newRow("no media support") << mediaFailureText(MediaFailure::Unavailable) << false << QString()
                                          << mediaFailureText(MediaFailure::Unavailable);
        QTest::newRow("the clip file not made")
            << QString() << true << QString() << mediaFailureText(MediaFailure::Recording);
        QTest::newRow("cut short by the sound server")
            << QString() << false << mediaFailureText(MediaFailure::RecordingCut)
            << mediaFailureText(MediaFailure::RecordingCut);
    }

    // Each row makes one recorder failure and expects exactly one bar with the row's text.
    void recorderFailuresSayWhatHappened()
    {
        QFETCH(QString, startError);
        QFETCH(bool, noClipFile);
        QFETCH(QString, finishError);
        QFETCH(QString, bar);
        env.server->clearHttpRequests();
        env.server->onHttp(QStringLiteral("/upload"),
                           [](const HttpRequest &) { return HttpResponse::text("{}"); });
        auto w = open();
        QTRY_VERIFY(w->tab->selectedChat().has_value());
        rec->startError = startError;
        rec->finishError = finishError;
        // A link in place of the private folder: no clip can be made there.
        const QString folder = tempfiles::privateFolderPath();
        if (noClipFile) {
            QVERIFY(tempfiles::removePrivateFolder());
            // The private folder is replaced by a link to the home folder, so the tab shows the
            // Recording failure without ever calling start.
            QVERIFY(QFile::link(QDir::homePath(), folder));
        }
        QSignalSpy bars(w->frame->snacks(), &SnackHost::barShown);
        w->tab->_startRec();
        if (finishError.isEmpty()) {
            QTRY_COMPARE(bars.count(), 1);
        } else {
            // For the cut-short row, recording begins normally; stopping gives finished with
            // finishError, which shows the bar, and the clip is still uploaded.
            QTRY_VERIFY(w->tab->isRecording());
            w->tab->_stopSend();
            QTRY_COMPARE(bars.count(), 1);
            // What was kept still goes out.
            QVERIFY(env.server->waitForHttp(QStringLiteral("/upload"), 10000));
        }
        if (noClipFile)
            QVERIFY(QFile::remove(folder));
        QCOMPARE(bars.first().at(0).toString(), bar);
        QVERIFY(!w->tab->isRecording());
        // No start is made when the clip file cannot be created.
        QCOMPARE(rec->starts, noClipFile ? 0 : 1);
    }

    // Checks how the transcript is filled, scrolled and cleared, and how the owner's rights sheet
    // sends its list.
    void transcriptFromDataAndLog()
    {
        auto w = open();
        QVERIFY(env.server->waitForFrame(QStringLiteral("telsizGet"), 10000));
        QTest::mouseClick(w->tab->textButton(), Qt::LeftButton);
        QVERIFY(w->tab->showsTranscript());
        // With the transcript mode on but no text yet, the transcript stays hidden.
        QVERIFY(!w->tab->transcript()->isVisible());
        env.server->send({{"t", "telsizData"},
                          {"group", "Proje Ekibi"},
                          {"text", "  Zeynep: merhaba\n"},
                          {"owner", "ayse"},
                          {"everyone", false},
                          {"isOwner", true},
                          {"canSpeak", true},
                          {"members", json::array({"ayse", "Zeynep", "Ali"})}});
        // Leading spaces and the trailing newline are trimmed from the data's text.
        QTRY_COMPARE(w->tab->transcript()->toPlainText(), QStringLiteral("Zeynep: merhaba"));
        QString log = QStringLiteral("Zeynep: merhaba");
        for (int i = 0; i < 30; ++i)
            log += QStringLiteral("\nAli: satır %1").arg(i);
        // telsizLog replaces the whole text; 31 lines make the view need a scroll bar.
        env.server->send({{"t", "telsizLog"}, {"group", "Proje Ekibi"}, {"text", log.toStdString()}});
        QTRY_COMPARE(w->tab->transcript()->toPlainText(), log);
        QTRY_VERIFY(w->tab->transcript()->isVisible());
        QScrollBar *bar = w->tab->transcript()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // After the log arrives, the view is scrolled to the end.
        QCOMPARE(bar->value(), bar->maximum());
        // The owner (isOwner true) sees the rights button.
        QVERIFY(w->tab->permsButton()->isVisible());
        grab(w->frame.get(), "telsiz_transcript");

        // Clearing asks first and then sends the group's name.
        env.server->clearFrames();
        w->tab->_clearTranscript();
        QTRY_VERIFY(buttonWithText(w->frame->overlay()->top(), QStringLiteral("Sil")));
        QAbstractButton *sil = buttonWithText(w->frame->overlay()->top(), QStringLiteral("Sil"));
        bool asked = false;
        // The question is found by searching the overlay's widgets for a text property with that
        // exact wording.
        for (QWidget *l : w->frame->overlay()->findChildren<QWidget *>())
            if (l->property("text").toString() ==
                QStringLiteral("\"Proje Ekibi\" telsiz konuşma metninin tamamı silinsin mi?"))
                asked = true;
        QVERIFY(asked);
        click(sil);
        const auto clear = env.server->waitForFrame(QStringLiteral("telsizClear"), 10000);
        QVERIFY(clear);
        QCOMPARE(clear->text, QStringLiteral(R"({"t":"telsizClear","group":"Proje Ekibi"})"));

        // Rights: the owner is not listed; ticking adds to the speakers.
        w->tab->_managePerms();
        QWidget *sheet = nullptr;
        // The sheet is assigned inside QTRY, so it holds the widget once found.
        QTRY_VERIFY((sheet = w->frame->overlay()->findChild<QWidget *>(QStringLiteral("telsizPerms"))));
        QStringList rows;
        for (QCheckBox *b : sheet->findChildren<QCheckBox *>(QStringLiteral("member")))
            rows << b->text();
        // Member rows leave out the owner "ayse" and keep the list's order.
        QCOMPARE(rows, (QStringList{QStringLiteral("Zeynep"), QStringLiteral("Ali")}));
        // Row 1 is "Ali"; ticking it and saving sends him as the only speaker.
        sheet->findChildren<QCheckBox *>(QStringLiteral("member")).at(1)->setChecked(true);
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("save")), Qt::LeftButton);
        const auto perms = env.server->waitForFrame(QStringLiteral("telsizPerms"), 10000);
        QVERIFY(perms);
        // The frame carries everyone false, the chosen speakers and the full member list, owner
        // included.
        QCOMPARE(perms->text, QStringLiteral(R"({"t":"telsizPerms","group":"Proje Ekibi","everyone":false,)"
                                             R"("speakers":["Ali"],"members":["ayse","Zeynep","Ali"]})"));
    }

    // Only the newest received clip of a history reply plays by itself; taps stop, switch and
    // start clips.
    void newestReceivedClipPlaysOnce()
    {
        auto w = open();
        QVERIFY(env.server->waitForFrame(QStringLiteral("telsizGet"), 10000));
        const QString key = QStringLiteral("group:5");
        // One history reply holding old clips: its newest received clip plays.
        env.server->send({{"t", "history"},
                          {"chatKind", "group"},
                          {"chatId", 5},
                          {"items", json::array({audioItem(1, "rcv", "a.m4a"),
                                                 audioItem(2, "rcv", "b.wav"),
                                                 audioItem(3, "snd", "c.wav"),
                                                 {{"id", 4}, {"dir", "rcv"}, {"text", "selam"}}})}});
        // Among the items with files, b.wav (id 2) is the newest received one: c.wav is sent and
        // id 4 has no file. The URL carries token=T1.
        QTRY_COMPARE(play.played.size(), 1);
        QVERIFY(play.played[0].contains(QStringLiteral("/files/b.wav")));
        QVERIFY(play.played[0].contains(QStringLiteral("token=T1")));
        // Three audio items give three play buttons; the text item gets none.
        QTRY_COMPARE(w->tab->playButtons().size(), 3);
        // An own clip does not play by itself.
        env.server->send(
            {{"t", "message"}, {"chatKind", "group"}, {"chatId", 5}, {"item", audioItem(5, "snd", "d.wav")}});
        QTRY_COMPARE(svc().history.value(key).size(), 5);
        // qWait(0) runs pending events after the history grows to 5, so a play of the own clip
        // would show here.
        QTest::qWait(0);
        QCOMPARE(play.played.size(), 1);
        // Tapping the playing clip stops it; another clip switches.
        QTRY_COMPARE(w->tab->playButtons().size(), 4);
        const QString b = w->tab->playingUrl();
        QVERIFY(!b.isEmpty());
        QPushButton *bRow = w->tab->playButtons().at(2);
        QVERIFY(bRow->property("playing").toBool());
        // Tapping the playing clip stops it, leaving playingUrl empty.
        QTest::mouseClick(bRow, Qt::LeftButton);
        QTRY_VERIFY(w->tab->playingUrl().isEmpty());
        QTest::mouseClick(w->tab->playButtons().at(0), Qt::LeftButton);
        QTRY_VERIFY(w->tab->playingUrl().contains(QStringLiteral("d.wav")));
        QTest::mouseClick(w->tab->playButtons().at(3), Qt::LeftButton);
        QTRY_VERIFY(w->tab->playingUrl().contains(QStringLiteral("a.m4a")));
        // Three plays in all: b.wav by itself, then d.wav and a.m4a from taps.
        QCOMPARE(play.played.size(), 3);
        QVERIFY(w->tab->playButtons().at(0)->isVisible());
        grab(w->frame.get(), "telsiz_clips");
    }

    // When the chosen group leaves the lists, the drop-down and the upload target both go back to
    // group 5.
    void selectionAndTargetFollowTheLists()
    {
        env.server->onHttp(QStringLiteral("/upload"),
                           [](const HttpRequest &) { return HttpResponse::text("{}", 200); });
        auto w = open();
        QTRY_VERIFY(w->tab->selectedChat().has_value());
        w->tab->_select(svc().groups[1]);
        QCOMPARE(w->tab->selector()->currentText(), QStringLiteral("Aile"));
        // "Aile" leaves the lists: the drop-down and the clips' target move together.
        env.server->clearFrames();
        json st = env.state;
        // The state now lists only group 5.
        st["groups"] = json::array({group(5, "Proje Ekibi")});
        env.server->send(st);
        QTRY_COMPARE_WITH_TIMEOUT(w->tab->selectedChat()->chatId, qint64(5), 10000);
        QTRY_COMPARE(w->tab->selector()->currentText(), QStringLiteral("Proje Ekibi"));
        // Moving the selection asks for the new group's data again.
        QVERIFY(env.server->waitForFrame(QStringLiteral("telsizGet"), 10000));
        rec->fileBytes = 3000;
        hold(w->tab);
        QTRY_VERIFY_WITH_TIMEOUT(w->tab->isRecording(), 10000);
        release(w->tab);
        const auto req = env.server->waitForHttp(QStringLiteral("/upload"), 10000);
        QVERIFY(req);
        // The clip goes to group 5, not to the removed one.
        QCOMPARE(req->queryValue(QStringLiteral("id")), QStringLiteral("5"));
    }

    // When the history shrinks, seenCount follows it down, so a newly received clip still counts
    // as new and plays.
    void clipsPlayAgainAfterTheHistoryShrinks()
    {
        auto w = open();
        QVERIFY(env.server->waitForFrame(QStringLiteral("telsizGet"), 10000));
        const QString key = QStringLiteral("group:5");
        // Sends a history reply for group 5 with the given items.
        const auto history = [&](json items) {
            env.server->send({{"t", "history"}, {"chatKind", "group"}, {"chatId", 5}, {"items", items}});
        };
        history(json::array(
            {audioItem(1, "snd", "a.wav"), audioItem(2, "snd", "b.wav"), audioItem(3, "snd", "c.wav")}));
        QTRY_COMPARE(w->tab->seenCount(), 3);
        history(json::array({audioItem(1, "snd", "a.wav")}));
        QTRY_COMPARE(svc().history.value(key).size(), 1);
        QTRY_COMPARE(w->tab->seenCount(), 1);
        env.server->send({{"t", "message"},
                          {"chatKind", "group"},
                          {"chatId", 5},
                          {"item", audioItem(9, "rcv", "new.wav")}});
        QTRY_COMPARE_WITH_TIMEOUT(play.played.size(), 1, 10000);
        QVERIFY(play.played[0].contains(QStringLiteral("/files/new.wav")));
    }

    // Pressing the push-to-talk title or the hold hint records and uploads just like the button.
    void talkGestureOnTheTexts()
    {
        env.server->onHttp(QStringLiteral("/upload"),
                           [](const HttpRequest &) { return HttpResponse::text("{}", 200); });
        auto w = open();
        QTRY_VERIFY(w->tab->selectedChat().has_value());
        QLabel *title = nullptr;
        QLabel *hint = nullptr;
        for (QLabel *l : w->tab->findChildren<QLabel *>()) {
            if (l->text() == walkietalkietexts::telsizPushToTalk())
                title = l;
            if (l->text() == walkietalkietexts::telsizHoldHint())
                hint = l;
        }
        QVERIFY(title && hint);
        rec->fileBytes = 3000;
        for (QLabel *l : {title, hint}) {
            env.server->clearHttpRequests();
            QTest::mousePress(l, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(w->tab->isRecording(), 10000);
            QTest::mouseRelease(l, Qt::LeftButton);
            QVERIFY(!w->tab->isRecording());
            QVERIFY(env.server->waitForHttp(QStringLiteral("/upload"), 10000));
        }
    }

    // After installCallsRoutes, the home tabs run in this order, with Telsiz between Status and
    // Calls.
    void tabRegisteredOnHome()
    {
        installCallsRoutes();
        QList<HomeTab> ids;
        for (const HomeTabEntry &t : homeTabs())
            ids << t.id;
        QCOMPARE(ids, (QList<HomeTab>{HomeTab::Chats, HomeTab::Groups, HomeTab::Status, HomeTab::Telsiz,
                                      HomeTab::Calls}));
    }
};

TIVU_TEST_MAIN(TstTelsiz)
#include "tst_telsiz.moc"
