// The assistant page against the fake server: texts and their replies, every
// kind of card and what its buttons do, pictures, recordings and documents,
// failed messages, the menu and the reply bar.
#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>

#include <memory>

#include "assistant/engine/chat_controller.h"
#include "assistant/engine/qiro_globals.h"
#include "assistant/engine/qiro_recordings.h"
#include "assistant/engine/tivu_qiro_transport.h"
#include "assistant/screen/qiro_block_cards.h"
#include "assistant/screen/qiro_chat_screen.h"
#include "assistant/screen/qiro_image_view.h"
#include "assistant/screen/qiro_message_row.h"
#include "assistant/screen/qiro_send_button.h"
#include "core/app_settings.h"
#include "core/clock.h"
#include "core/service/tivu_service.h"
#include "e2e/e2e.h"
#include "messaging/home/home_targets.h"
#include "platform/clipboard.h"
#include "platform/media.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"
#include "support/fake_server.h"
#include "support/test_main.h"
#include "ui/buttons/icon_button.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/navigator.h"
#include "ui/frame/overlay_host.h"
#include "ui/frame/page.h"
#include "ui/frame/snack_host.h"
#include "ui/style/palette.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/spinner.h"

using namespace tivu;
using tivu::test::FakeServer;
using tivu::test::HttpRequest;
using tivu::test::HttpResponse;
using tivu::test::WsFrame;

namespace
{

// Records into the given file: stop() writes `bytes` bytes there.
class TestRecorder : public AudioRecorder
{
public:
    // Set to false to make both hasPermission and start fail; start then reports the refusal
    // without recording.
    bool allowed = true;
    // The size of the file stop() writes; the screen refuses recordings under 800 bytes, as the
    // short-recording rows show.
    qint64 bytes = 4000;
    // The path and format of the latest start(), which the tests read to find the recording on
    // disk.
    QString path;
    std::optional<RecordFormat> format;
    // Reported by isRecording() and cleared by stop(), which the closing test checks.
    bool recording = false;

    bool hasPermission() override { return allowed; }
    void start(const QString &p, RecordFormat f) override
    {
        path = p;
        format = f;
        if (!allowed) {
            // What the desktop recorder says when there is no microphone.
            QTimer::singleShot(0, this, [this] {
                Q_EMIT started(false, QStringLiteral("Mikrofon açılamadı — bir mikrofon bağlı mı?"));
            });
            return;
        }
        recording = true;
        // Success is likewise reported later, once the caller has returned.
        QTimer::singleShot(0, this, [this] { Q_EMIT started(true, QString()); });
    }
    void stop() override
    {
        recording = false;
        // The file is written before finished fires, so whatever handles finished finds it holding
        // exactly bytes bytes.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(bytes, 'w'));
        file.close();
        // A copy of the path goes into the queued call, so a later start() with a new path cannot
        // change what this finish reports.
        const QString p = path;
        QTimer::singleShot(0, this, [this, p] { Q_EMIT finished(p, QString()); });
    }
    bool isRecording() const override { return recording; }
};

// Stands in for the system file picker: it counts each opening and answers with answer, where an
// empty list acts as a cancelled dialog.
class TestDialog : public FileDialog
{
public:
    QList<PickedFile> answer;
    int opened = 0;
    void pickFiles(QWidget *, bool, bool, bool, QObject *context,
                   std::function<void(QList<PickedFile>)> done) override
    {
        ++opened;
        const QList<PickedFile> files = answer;
        // The answer is queued on context, so Qt drops it if context is destroyed first, and the
        // caller always receives it asynchronously.
        QTimer::singleShot(0, context, [done, files] { done(files); });
    }
};

// Records every address it is asked to open and reports success, so tests can check exactly which
// addresses a click opened; local files are refused.
class TestOpener : public UrlOpener
{
public:
    QList<QUrl> opened;
    bool openUrl(const QUrl &url) override
    {
        opened << url;
        return true;
    }
    bool openLocalFile(const QString &) override { return false; }
};

// Builds the server's message push for the assistant chat, chat kind ai with chat id 0; dir is snd
// for the user's echo and rcv for a reply.
Json screenAiMessage(qint64 id, const char *dir, const std::string &text)
{
    return {{"t", "message"},
            {"chatKind", "ai"},
            {"chatId", 0},
            {"item", {{"id", id}, {"dir", dir}, {"text", text}}}};
}

// Encodes a solid image of the given size in any format Qt can write, PNG by default; the picture
// tests also use PPM, BMP and JPEG through it.
QByteArray png(int w, int h, const QColor &c, const char *format = "PNG")
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return out;
}

// Joins every label under root with |, using the accessible name where a label has one; tests only
// look for substrings in the result.
QString labelTexts(QWidget *root)
{
    QStringList out;
    for (QLabel *l : root->findChildren<QLabel *>())
        out << (l->accessibleName().isEmpty() ? l->text() : l->accessibleName());
    return out.join(QLatin1Char('|'));
}

// Finds the nth block view whose blockType property equals type; seen counts only matching views,
// and nullptr comes back when there are fewer.
QiroBlockView *blockOf(QWidget *root, const char *type, int nth = 0)
{
    int seen = 0;
    for (QiroBlockView *v : root->findChildren<QiroBlockView *>())
        if (v->property("blockType").toString() == QLatin1String(type) && seen++ == nth)
            return v;
    return nullptr;
}

// The first button under root whose text matches exactly, or nullptr.
QAbstractButton *buttonOf(QWidget *root, const QString &text)
{
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

// Drives the real chat screen, controller and transport against a fake server; init() rebuilds
// every piece for each test and cleanup() tears them down, so no test sees another's messages,
// recordings or singletons.
class TestQiroScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeServer> server;
    // Each object below depends on those above it: the transport wraps the service, the connector
    // wraps the transport, the controller uses the connector and the manager, and the screen takes
    // the controller.
    std::unique_ptr<TivuService> svc;
    std::unique_ptr<MemoryPrefStore> prefs;
    std::unique_ptr<MessageManager> manager;
    std::unique_ptr<_TivuQiroTransport> transport;
    std::unique_ptr<QiroConnector> connector;
    std::unique_ptr<ChatController> controller;
    std::unique_ptr<AppFrame> frame;
    std::unique_ptr<QTemporaryDir> dir;
    // A guarded pointer, because the navigator owns the screen and may delete it; it turns null
    // when that happens.
    QPointer<QiroChatScreen> screen;
    // Borrowed views of the instances handed to the platform singletons in init(); they stay valid
    // until the next init() replaces them.
    TestRecorder *recorder = nullptr;
    TestDialog *dialog = nullptr;
    TestOpener *opener = nullptr;
    // When set, the fake server answers each assistant send with this text as the reply.
    std::optional<std::string> reply;
    // Message ids that the fake server hands out, one per echo and one per reply.
    qint64 nextId = 100;

    // One reply with a block of every type, plus awkward cases: a score to round, a button with no
    // label, a card with no title, whole-number coordinates, a route with none, text coordinates
    // and links of several schemes, eleven blocks in all; the content may hold no apostrophe,
    // since every single quote becomes a double quote.
    QString fixture() const
    {
        const QString img = server->httpUrl(QStringLiteral("/img/hotel.png"));
        const QString wide = server->httpUrl(QStringLiteral("/img/wide.png"));
        // Single quotes stand for double quotes, to keep the fixture readable.
        return QString::fromUtf8(
                   "[{'type':'text','text':'İşte önerilerim:'},"
                   "{'type':'hotel','title':'Pera Palas','subtitle':'Beyoğlu, "
                   "İstanbul','image':'%1','score':4.26,"
                   "'distance':'350 m','status':'Açık',"
                   "'actions':[{'label':'Web "
                   "sitesi','action':'open','data':{'url':'https://example.org/pera'}},"
                   "{'label':'Rezervasyon yap','action':'rezervasyon'}]},"
                   "{'type':'event','title':'Caz Gecesi','subtitle':'Cuma "
                   "21:00','actions':[{'label':'','action':'x'}]},"
                   "{'type':'card'},"
                   "{'type':'map','title':'Galata Kulesi','lat':41,'lon':29},"
                   "{'type':'route'},"
                   "{'type':'navigation','title':'Rota','lat':'41.0256','lng':'28.9742'},"
                   "{'type':'weather','title':'İstanbul','temp':18,'subtitle':'Parçalı bulutlu'},"
                   "{'type':'image','url':'%2'},"
                   "{'type':'action','actions':[{'label':'Dosya','action':'link','data':{'url':'file:///etc/"
                   "passwd'}},"
                   "{'label':'Betik','action':'open','data':{'url':'javascript:alert(1)'}},"
                   "{'label':'Bağlantı','action':'link','data':{'url':'https://example.org/a?b=1'}},"
                   "{'label':'Evet','action':'evet'}]},"
                   "{'type':'mystery','title':'Bilinmeyen tür'}]")
            .replace(QLatin1Char('\''), QLatin1Char('"'))
            .arg(img, wide);
    }

    // Connects the service and waits up to ten seconds for the fake server to accept it.
    void goOnline()
    {
        svc->connect();
        QTRY_VERIFY_WITH_TIMEOUT(svc->connected, 10000);
    }

    // Pushes a new screen on top of the base page from init() and waits until the window is really
    // shown, so sizes and visibility are settled.
    void openScreen()
    {
        screen = new QiroChatScreen(*controller);
        frame->navigator()->push(screen);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    }

    // The newest message not sent by the user, found by walking the list from the end; nullptr
    // while no reply has arrived.
    QiroMessagePtr lastReply() const
    {
        for (auto it = manager->items.crbegin(); it != manager->items.crend(); ++it)
            if (!(*it)->isUser())
                return *it;
        return nullptr;
    }

    // Pending events run first, so the grab shows the latest layout; the picture goes to the test
    // output folder as qiro_<name>.png.
    void shot(const QString &name)
    {
        QCoreApplication::processEvents();
        frame->grab().save(test::outDir() + QStringLiteral("/qiro_") + name + QStringLiteral(".png"));
    }

    void typeAndSend(const QString &text)
    {
        screen->input()->setFocus();
        // Typed through the input's own insertion: key clicks only know ASCII.
        screen->input()->insertPlainText(text);
        // The round button shows send only while the field has text; otherwise a click would start
        // a recording.
        QCOMPARE(screen->sendButton()->mode(), QiroSendButton::Mode::send);
        QTest::mouseClick(screen->sendButton(), Qt::LeftButton);
    }

    // Waits for the fixture reply to be on screen, with its pictures loaded.
    QiroMessageRow *showFixture()
    {
        // The reply must be set before the question goes out, because the fake server's send
        // handler reads it when the frame arrives.
        reply = fixture().toStdString();
        goOnline();
        openScreen();
        typeAndSend(QStringLiteral("Beyoğlu'nda ne yapsam?"));
        // QTRY macros return from the enclosing function on failure, which cannot compile in a
        // function that returns a pointer, so the wait runs in a void lambda and the result is
        // checked again below.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(lastReply(), 10000); }();
        if (!lastReply())
            return nullptr;
        // Callers check the row, so a missing one fails their QVERIFY.
        QiroMessageRow *row = screen->rowFor(lastReply()->id);
        return row;
    }

private Q_SLOTS:
    // Settings are loaded before the theme is installed; init() loads fresh ones again for each
    // test.
    void initTestCase()
    {
        settings().load(std::make_unique<MemoryPrefStore>());
        // The application's look, so the pictures show what a user sees.
        installTheme(*qApp);
    }

    void init()
    {
        // Every singleton is replaced for each test, so earlier tests leave no settings, keys,
        // clipboard or platform fakes behind.
        settings().load(std::make_unique<MemoryPrefStore>());
        SecretStore::setInstance(std::make_unique<MemorySecretStore>());
        E2E::reset();
        E2E::init();
        Clipboard::setInstance(std::make_unique<MemoryClipboard>());
        // The raw pointer is taken before ownership moves to the singleton, which keeps the object
        // alive.
        auto rec = std::make_unique<TestRecorder>();
        recorder = rec.get();
        AudioRecorder::setInstance(std::move(rec));
        auto dlg = std::make_unique<TestDialog>();
        dialog = dlg.get();
        FileDialog::setInstance(std::move(dlg));
        auto op = std::make_unique<TestOpener>();
        opener = op.get();
        UrlOpener::setInstance(std::move(op));
        dir = std::make_unique<QTemporaryDir>();
        reply.reset();
        server = std::make_unique<FakeServer>();
        // The opening handshake is answered with a single state frame.
        server->onFrame(QStringLiteral("init"), [](const WsFrame &) {
            return std::vector<Json>{{{"t", "state"}}};
        });
        // Each send is echoed back as the user's message with a fresh id, then followed by the set
        // reply, for assistant chats only.
        server->onFrame(QStringLiteral("send"), [this](const WsFrame &f) {
            std::vector<Json> out{{{"t", "message"},
                                   {"chatKind", f.json["chatKind"]},
                                   {"chatId", f.json["chatId"]},
                                   {"item", {{"id", nextId++}, {"dir", "snd"}, {"text", f.json["text"]}}}}};
            if (reply && f.json["chatKind"] == "ai")
                out.push_back(screenAiMessage(nextId++, "rcv", *reply));
            return out;
        });
        // Pictures served for the fixture: 320x180 for the hotel and 400x200 for the image block.
        server->onHttp(QStringLiteral("/img/hotel.png"), [](const HttpRequest &) {
            return HttpResponse::text(png(320, 180, QColor(0x3A, 0x6F, 0x8F)), 200, "image/png");
        });
        server->onHttp(QStringLiteral("/img/wide.png"), [](const HttpRequest &) {
            return HttpResponse::text(png(400, 200, QColor(0xB0, 0x70, 0x40)), 200, "image/png");
        });
        svc = std::make_unique<TivuService>();
        svc->host = server->host();
        svc->token = QStringLiteral("gizli");
        // A short reconnect delay keeps a dropped connection from stalling a test.
        svc->setReconnectDelayMs(200);
        prefs = std::make_unique<MemoryPrefStore>();
        // Messages persist in their own memory store, which the stored-message test fills
        // directly.
        manager = std::make_unique<MessageManager>(prefs.get());
        transport = std::make_unique<_TivuQiroTransport>(*svc);
        connector = std::make_unique<QiroConnector>(*transport);
        controller = std::make_unique<ChatController>(*connector, *manager);
        frame = std::make_unique<AppFrame>();
        // A tall window, so the whole fixture reply is in view, since pictures load only once they
        // are in view.
        frame->resize(420, 1500);
        // A plain page under the screen, so popping the screen has somewhere to return to and the
        // home test finds depth 2.
        frame->navigator()->push(new Page(QStringLiteral("Sohbetler")));
    }

    void cleanup()
    {
        // Teardown runs from user to provider: the frame and its screen go before the controller
        // they use, and so on down to the server.
        frame.reset();
        controller.reset();
        connector.reset();
        transport.reset();
        manager.reset();
        svc.reset();
        server.reset();
        // Restores the real clock in case a test failed before resetting its own.
        setClock(nullptr);
    }

    void textRoundTripShowsThinkingThenCards()
    {
        // Used below only for the reply pushed by hand, since this test replaces the send handler.
        reply = fixture().toStdString();
        // The reply waits until the thinking row has been looked at.
        server->setSilent(false);
        goOnline();
        openScreen();
        QVERIFY(screen->welcomePanel()->isVisible());
        shot(QStringLiteral("welcome"));

        // With no echo the message stays pending, which keeps the thinking row up long enough to
        // check it.
        server->onFrame(QStringLiteral("send"), [](const WsFrame &) { return std::vector<Json>{}; });
        typeAndSend(QStringLiteral("Beyoğlu'nda ne yapsam?"));
        // Sending clears the field at once.
        QVERIFY(screen->input()->toPlainText().isEmpty());
        QVERIFY(screen->thinkingRow()->isVisible());
        QCOMPARE(screen->phaseLine(), QStringLiteral("QIRO düşünüyor…"));
        QVERIFY(screen->list()->isVisible());
        const QList<QWidget *> rows = screen->rowWidgets();
        // The day chip and the user's bubble.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0]->accessibleName(), QStringLiteral("Bugün"));
        // The frame that reaches the server carries the question exactly as typed, non-ASCII
        // letters included.
        const std::optional<WsFrame> f = server->waitForFrame(QStringLiteral("send"), 10000);
        QVERIFY(f);
        QCOMPARE(QString::fromStdString(f->json["text"]), QStringLiteral("Beyoğlu'nda ne yapsam?"));
        shot(QStringLiteral("thinking"));

        // The reply is pushed by hand with id 9, as the assistant would send it.
        server->send(screenAiMessage(9, "rcv", *reply));
        QTRY_VERIFY_WITH_TIMEOUT(lastReply(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->thinkingRow()->isVisible(), 10000);
        // The status line goes back to the idle text once the reply is shown.
        QTRY_COMPARE_WITH_TIMEOUT(screen->phaseLine(), QStringLiteral("yapay zekâ · her şeyi sor"), 10000);
        QiroMessageRow *row = screen->rowFor(lastReply()->id);
        QVERIFY(row);
        // The user's bubble was kept, not made anew.
        QCOMPARE(screen->rowWidgets().size(), 3);
        QCOMPARE(screen->rowWidgets()[1], rows[1]);
        // One view for each of the fixture's eleven blocks, the unknown type included.
        QCOMPARE(row->findChildren<QiroBlockView *>().size(), 11);
    }

    // A click on the round button never keeps the focus: the next question
    // goes to the field, and Space there types instead of recording.
    void focusReturnsToTheFieldAfterASend()
    {
        goOnline();
        openScreen();
        // An active window is needed for QApplication::focusWidget() to report the field.
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        typeAndSend(QStringLiteral("Merhaba"));
        // The echo confirms the send; with no reply set, the list holds just this message.
        QTRY_COMPARE_WITH_TIMEOUT(manager->items.size(), 1, 10000);
        // An empty field turns the button back into the microphone.
        QCOMPARE(screen->sendButton()->mode(), QiroSendButton::Mode::mic);
        QCOMPARE(QApplication::focusWidget(), screen->input());
        // Space goes to the field, so it types a blank and starts no recording.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(!screen->recording());
        QCOMPARE(screen->input()->toPlainText(), QStringLiteral(" "));

        // Keyboard users still reach it by Tab; Space on it records.
        screen->input()->clear();
        QVERIFY(screen->sendButton()->focusPolicy() & Qt::TabFocus);
        screen->sendButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(screen->sendButton(), Qt::Key_Space);
        QVERIFY(screen->recording());
        QTest::keyClick(screen->sendButton(), Qt::Key_Space);
        QVERIFY(!screen->recording());
    }

    void stopGivesUpTheReply()
    {
        // Sends go unanswered, so the question stays pending until it is stopped.
        server->onFrame(QStringLiteral("send"), [](const WsFrame &) { return std::vector<Json>{}; });
        goOnline();
        openScreen();
        typeAndSend(QStringLiteral("uzun bir soru"));
        QVERIFY(screen->thinkingRow()->isVisible());
        const QiroMessagePtr m = manager->items.last();
        auto *stop = screen->thinkingRow()->findChild<QAbstractButton *>(QStringLiteral("qiroStop"));
        QVERIFY(stop);
        // Stopping gives the question up: its status becomes failed and its row shows the failed
        // mark.
        QTest::mouseClick(stop, Qt::LeftButton);
        QVERIFY(!screen->thinkingRow()->isVisible());
        QCOMPARE(m->status, QiroSendStatus::failed);
        QCOMPARE(screen->rowFor(m->id)->statusMark(), QStringLiteral("failed"));
        QCOMPARE(screen->phaseLine(), QStringLiteral("yapay zekâ · her şeyi sor"));
        // The late reply is dropped.
        server->send(screenAiMessage(9, "rcv", "geç cevap"));
        QTRY_VERIFY_WITH_TIMEOUT(!controller->pendingId, 10000);
        QCOMPARE(manager->items.size(), 1);
    }

    void everyBlockTypeRenders()
    {
        QiroMessageRow *row = showFixture();
        QVERIFY(row);
        // Views appear with the reply, but each picture loads on its own, so every one is waited
        // for.
        QTRY_VERIFY_WITH_TIMEOUT(!row->findChildren<QiroImageView *>().isEmpty(), 10000);
        for (QiroImageView *img : row->findChildren<QiroImageView *>())
            QTRY_COMPARE_WITH_TIMEOUT(img->state(), QiroImageView::State::loaded, 10000);
        // Pictures never carry the session token.
        for (const HttpRequest &r : server->httpRequests()) {
            if (!r.path.startsWith(QLatin1String("/img/")))
                continue;
            QVERIFY(!r.query.contains(QLatin1String("gizli")));
            QVERIFY(!r.header("Authorization").contains("gizli"));
        }

        QVERIFY(labelTexts(blockOf(row, "TEXT")).contains(QStringLiteral("İşte önerilerim:")));
        // The hotel card has a title, an icon whose name starts with rest, chips, a link button
        // and a framed picture.
        QiroBlockView *hotel = blockOf(row, "HOTEL");
        QCOMPARE(hotel->findChild<QLabel *>(QStringLiteral("qiroCardTitle"))->text(),
                 QStringLiteral("Pera Palas"));
        QCOMPARE(hotel->findChild<QLabel *>(QStringLiteral("qiroCardIcon"))
                     ->property("iconName")
                     .toString()
                     .left(4),
                 QStringLiteral("rest"));
        // Chips come in the order rating, status, distance; the score 4.26 shows rounded to one
        // decimal as 4.3.
        QStringList chips;
        for (QWidget *c : hotel->findChildren<QWidget *>(QStringLiteral("qiroChip")))
            chips << c->accessibleName();
        QCOMPARE(chips,
                 (QStringList{QStringLiteral("4.3"), QStringLiteral("Açık"), QStringLiteral("350 m")}));
        QVERIFY(buttonOf(hotel, QStringLiteral("Web sitesi")));
        const QiroImageView *framed = hotel->findChild<QiroImageView *>();
        QVERIFY(framed);
        // The framed picture is 16:9 to within a pixel of height: at width 360 the exact height is
        // 202.5, and 202 gives 202*16 - 360*9 = -8, inside the tolerance of 16.
        QVERIFY(qAbs(framed->height() * 16 - framed->width() * 9) <= 16);

        // A button with an empty label still shows, as a bullet.
        QVERIFY(buttonOf(blockOf(row, "EVENT"), QStringLiteral("•")));
        // A card with no title shows a placeholder title instead of an empty one.
        QCOMPARE(blockOf(row, "CARD")->findChild<QLabel *>(QStringLiteral("qiroCardTitle"))->text(),
                 QStringLiteral("(başlık yok)"));
        // Whole-number coordinates show with four decimals, and the map band is named by the
        // block's title.
        QCOMPARE(blockOf(row, "MAP")->findChild<QLabel *>(QStringLiteral("qiroPosition"))->text(),
                 QStringLiteral("41.0000, 29.0000"));
        QCOMPARE(blockOf(row, "MAP")->findChild<QWidget *>(QStringLiteral("qiroMapBand"))->accessibleName(),
                 QStringLiteral("Galata Kulesi"));
        // With no coordinates, the position line offers the map in words and the band takes a
        // default name.
        QCOMPARE(blockOf(row, "ROUTE")->findChild<QLabel *>(QStringLiteral("qiroPosition"))->text(),
                 QStringLiteral("Haritada göster"));
        QCOMPARE(blockOf(row, "ROUTE")->findChild<QWidget *>(QStringLiteral("qiroMapBand"))->accessibleName(),
                 QStringLiteral("Konum"));
        // The temperature, a degree sign, two blanks, then the subtitle.
        QCOMPARE(blockOf(row, "WEATHER")->findChild<QLabel *>(QStringLiteral("qiroWeatherLine"))->text(),
                 QStringLiteral("18°  Parçalı bulutlu"));
        const QiroImageView *own = blockOf(row, "IMAGE")->findChild<QiroImageView *>();
        // The image block keeps its source's 2:1 shape once laid out: twice the height is within 4
        // of the width, which is about two pixels of height.
        QTRY_VERIFY2_WITH_TIMEOUT(qAbs(own->height() * 2 - own->width()) <= 4,
                                  qPrintable(QStringLiteral("%1x%2").arg(own->width()).arg(own->height())),
                                  10000);
        // The action block shows a button for its plain action word, and the unknown block still
        // shows its title.
        QVERIFY(buttonOf(blockOf(row, "ACTION"), QStringLiteral("Evet")));
        QVERIFY(labelTexts(blockOf(row, "UNKNOWN")).contains(QStringLiteral("Bilinmeyen tür")));
        shot(QStringLiteral("cards"));
    }

    // Each row clicks one button of one block type and says what must be opened and what must be
    // sent; in every row at most one of the two happens.
    void cardActions_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("opened"); // "" when nothing may open
        QTest::addColumn<QString>("sent");   // the text sent to the assistant, "" for none

        // Git builds a map address from the block's coordinates in their real-number text form,
        // with zoom 17, so the whole numbers 41 and 29 read 41.0 and 29.0.
        QTest::newRow("map Git") << "MAP"
                                 << "Git"
                                 << "https://www.openstreetmap.org/?mlat=41.0&mlon=29.0#map=17/41.0/29.0"
                                 << "";
        // Coordinates given as text are read as numbers first.
        QTest::newRow("navigation with text coordinates")
            << "NAVIGATION"
            << "Git"
            << "https://www.openstreetmap.org/?mlat=41.0256&mlon=28.9742#map=17/41.0256/28.9742"
            << "";
        // With no coordinates there is no address, so the click opens nothing.
        QTest::newRow("route without coordinates") << "ROUTE"
                                                   << "Git"
                                                   << ""
                                                   << "";
        // open and link actions open an https address as given.
        QTest::newRow("open https") << "HOTEL"
                                    << "Web sitesi"
                                    << "https://example.org/pera"
                                    << "";
        QTest::newRow("link https") << "ACTION"
                                    << "Bağlantı"
                                    << "https://example.org/a?b=1"
                                    << "";
        // Addresses with the file or javascript scheme open nothing and send nothing.
        QTest::newRow("file link") << "ACTION"
                                   << "Dosya"
                                   << ""
                                   << "";
        QTest::newRow("javascript link") << "ACTION"
                                         << "Betik"
                                         << ""
                                         << "";
        // Any other action word sends the button's label as a new question.
        QTest::newRow("other word sends the label") << "ACTION"
                                                    << "Evet"
                                                    << ""
                                                    << "Evet";
        QTest::newRow("hotel button sends the label") << "HOTEL"
                                                      << "Rezervasyon yap"
                                                      << ""
                                                      << "Rezervasyon yap";
        // A button with an empty label sends nothing, even though its action word is not empty.
        QTest::newRow("empty label sends nothing") << "EVENT"
                                                   << "•"
                                                   << ""
                                                   << "";
    }

    void cardActions()
    {
        QFETCH(QString, type);
        QFETCH(QString, button);
        QFETCH(QString, opened);
        QFETCH(QString, sent);
        QiroMessageRow *row = showFixture();
        QVERIFY(row);
        QiroBlockView *view = blockOf(row, type.toLatin1().constData());
        QVERIFY(view);
        QAbstractButton *b = buttonOf(view, button);
        QVERIFY(b);
        // Frames from loading the fixture are dropped, so only what the click caused is counted.
        server->clearFrames();
        // The message count before the click, so a sent label is found at exactly that index.
        const int before = manager->items.size();
        QTest::mouseClick(b, Qt::LeftButton);
        // A marker after the click: every frame the click caused is in before it.
        svc->_send(command("marker"));
        QVERIFY(server->waitForFrame(QStringLiteral("marker"), 10000));
        QList<QString> texts;
        for (const WsFrame &f : server->framesOfType(QStringLiteral("send")))
            texts << QString::fromStdString(f.json.value("text", ""));
        if (sent.isEmpty()) {
            QVERIFY(texts.isEmpty());
            QCOMPARE(manager->items.size(), before);
        } else {
            QCOMPARE(texts, QList<QString>{sent});
            QCOMPARE(manager->items[before]->firstText(), sent);
            // A label sent from a card is a fresh question, not a reply to the card's message.
            QVERIFY(!manager->items[before]->replyToId);
        }
        if (opened.isEmpty())
            QVERIFY(opener->opened.isEmpty());
        else
            QCOMPARE(opener->opened, QList<QUrl>{QUrl(opened)});
    }

    void mapAddressNeedsFiniteCoordinates_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("opens");
        // A map address needs two finite numbers within range; a missing or null member, text that
        // is not wholly a number, nan, latitude 91 and longitude -180.5 each give none.
        QTest::newRow("numbers") << R"({"lat":41.5,"lng":-29})" << true;
        QTest::newRow("no lng") << R"({"lat":41.5})" << false;
        QTest::newRow("null lat") << R"({"lat":null,"lng":29})" << false;
        QTest::newRow("lat out of range") << R"({"lat":91,"lng":29})" << false;
        QTest::newRow("lng out of range") << R"({"lat":41,"lng":-180.5})" << false;
        QTest::newRow("text that is no number") << R"({"lat":"41&x=1","lng":29})" << false;
        QTest::newRow("nan text") << R"({"lat":"nan","lng":29})" << false;
    }

    void mapAddressNeedsFiniteCoordinates()
    {
        QFETCH(QString, data);
        QFETCH(bool, opens);
        const std::optional<QiroJson> d = qiroParseJson(data.toUtf8());
        QVERIFY(d);
        // nullopt means there is nothing to open.
        const std::optional<QUrl> url = QiroChatScreen::_mapUrl(*d);
        QCOMPARE(bool(url), opens);
        if (url) {
            QCOMPARE(url->host(), QStringLiteral("www.openstreetmap.org"));
            // The address puts latitude and longitude into both the marker and the map view; here
            // the whole number -29 stays -29.
            QCOMPARE(url->toString(),
                     QStringLiteral("https://www.openstreetmap.org/?mlat=41.5&mlon=-29#map=17/41.5/-29"));
        }
    }

    void pictureFailures_data()
    {
        // A path beginning with / goes to the fake server; anything else is used as the whole
        // address.
        QTest::addColumn<QString>("path"); // on the fake server, or a whole address
        // Whether the fake server must have seen a request; a file address must make none.
        QTest::addColumn<bool>("requested");
        // Every row ends in the failed state, refused by download size, by status, by content, by
        // decoded size or by side length.
        QTest::newRow("over the cap") << "/img/big" << true;
        QTest::newRow("not found") << "/img/none" << true;
        QTest::newRow("not a picture") << "/img/text" << true;
        QTest::newRow("huge dimensions, decoded whole") << "/img/bomb" << true;
        QTest::newRow("too wide, decoded whole") << "/img/wide" << true;
        QTest::newRow("file address") << "file:///etc/hostname" << false;
    }

    void pictureFailures()
    {
        QFETCH(QString, path);
        QFETCH(bool, requested);
        // One byte over the download cap.
        server->onHttp(QStringLiteral("/img/big"), [](const HttpRequest &) {
            return HttpResponse::text(QByteArray(QiroImageView::kMaxBytes + 1, 'x'), 200, "image/png");
        });
        // An image content type over a text body, so decoding fails.
        server->onHttp(QStringLiteral("/img/text"),
                       [](const HttpRequest &) { return HttpResponse::text("merhaba", 200, "image/png"); });
        // A format read whole before it is scaled: over the side limit.
        server->onHttp(QStringLiteral("/img/wide"), [](const HttpRequest &) {
            return HttpResponse::text(png(9000, 2, Qt::red, "PPM"), 200, "image/x-portable-pixmap");
        });
        // Within the side limit, but some 70 MB once decoded, and read whole.
        server->onHttp(QStringLiteral("/img/bomb"), [](const HttpRequest &) {
            // Encoded once and kept, since a 4200x4200 BMP is large to build for each request; it
            // holds 4200*4200*4 = 70,560,000 bytes of pixels.
            static const QByteArray bomb = png(4200, 4200, Qt::red, "BMP");
            return HttpResponse::text(bomb, 200, "image/bmp");
        });
        const QString url = path.startsWith(QLatin1Char('/')) ? server->httpUrl(path) : path;
        // The test relies on this object giving a block, so the result is dereferenced directly.
        QiroBlock b = *QiroBlock::fromJson(QiroJson{{"type", "image"}, {"url", url.toStdString()}});
        // A lone view outside any chat, so loading is started by hand below.
        QiroBlockView view(b, {});
        auto *img = view.findChild<QiroImageView *>();
        QVERIFY(img);
        img->load();
        QTRY_COMPARE_WITH_TIMEOUT(img->state(), QiroImageView::State::failed, 20000);
        // A failed picture keeps a fixed height, whatever the width.
        QCOMPARE(img->heightForWidth(300), QiroImageView::kFailedHeight);
        QCOMPARE(!server->httpRequestsTo(path).isEmpty(), requested);
    }

    // Photos far above the budget at full size are decoded at the size shown.
    void largePhotosShowScaled_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::newRow("18 MP JPEG") << QByteArray("JPEG") << 6000 << 3000;
        QTest::newRow("17.6 MP PNG") << QByteArray("PNG") << 4200 << 4200;
        QTest::newRow("very wide PNG") << QByteArray("PNG") << 9000 << 2;
    }
    void largePhotosShowScaled()
    {
        QFETCH(QByteArray, format);
        QFETCH(int, w);
        QFETCH(int, h);
        const QByteArray bytes = png(w, h, QColor(0x30, 0x90, 0x70), format.constData());
        // Each row must really exceed a limit: its full-size pixels in bytes must be over the
        // decode budget, as 6000*3000*4 = 72,000,000 is for the JPEG, or one side must be over
        // kMaxSide, as for the 9000-wide one; the sums use 64 bits.
        QVERIFY(qint64(w) * h * 4 > qint64(QiroImageView::kMaxDecodeMb) * 1024 * 1024 ||
                w > QiroImageView::kMaxSide);
        // Starts from an empty picture cache.
        QiroImageView::clearCache();
        const QImage direct = QiroImageView::decode(bytes);
        QVERIFY(!direct.isNull());
        // Decoding alone already gives exactly the widest shown width.
        QCOMPARE(direct.width(), QiroImageView::kMaxShownWidth);
        server->onHttp(QStringLiteral("/img/large"),
                       [bytes](const HttpRequest &) { return HttpResponse::text(bytes, 200, "image/jpeg"); });
        QiroBlock b = *QiroBlock::fromJson(QiroJson{
            {"type", "image"}, {"url", server->httpUrl(QStringLiteral("/img/large")).toStdString()}});
        QiroBlockView view(b, {});
        auto *img = view.findChild<QiroImageView *>();
        QVERIFY(img);
        img->load();
        QTRY_COMPARE_WITH_TIMEOUT(img->state(), QiroImageView::State::loaded, 20000);
        // The loaded picture is no wider than a bubble can show.
        QVERIFY(img->image().width() <= QiroImageView::kMaxShownWidth);
    }

    void voiceMessageUploadsAndShowsTranscript()
    {
        // Each upload request is kept for inspection, and the server answers with a transcript.
        QList<HttpRequest> uploads;
        server->onHttp(QStringLiteral("/upload"), [&uploads](const HttpRequest &r) {
            uploads << r;
            return HttpResponse::json({{"transcript", "yarın hava nasıl"}});
        });
        goOnline();
        openScreen();
        // Each shown bar is recorded with its text and its duration in milliseconds.
        QSignalSpy bars(frame->snacks(), &SnackHost::barShown);
        // With the field empty the round button is the microphone, so this click starts recording.
        QTest::mouseClick(screen->sendButton(), Qt::LeftButton);
        QVERIFY(screen->recording());
        QCOMPARE(recorder->format, std::optional<RecordFormat>(RecordFormat::WavMono16k));
        // Recordings go to the recording folder with a fixed name start and a .wav ending.
        QVERIFY(recorder->path.startsWith(qiroRecordingDir() + QStringLiteral("/qiro_ses_")));
        QVERIFY(recorder->path.endsWith(QStringLiteral(".wav")));
        QCOMPARE(screen->phaseLine(), QStringLiteral("Dinleniyor…"));
        QVERIFY(screen->recordingBanner()->isVisible());
        QCOMPARE(screen->sendButton()->mode(), QiroSendButton::Mode::stop);
        // Once the recorder says it records.
        QTRY_COMPARE_WITH_TIMEOUT(bars.size(), 1, 10000);
        QCOMPARE(bars[0][0].toString(), QStringLiteral("🎤 Kaydediliyor… bitince mikrofona tekrar dokun"));
        // The recording hint stays for two seconds.
        QCOMPARE(bars[0][1].toInt(), 2000);

        // Typing turns the button into send; the recording goes on.
        QTest::keyClicks(screen->input(), QStringLiteral("a"));
        QCOMPARE(screen->sendButton()->mode(), QiroSendButton::Mode::send);
        QVERIFY(screen->recording());
        screen->input()->clear();
        QCOMPARE(screen->sendButton()->mode(), QiroSendButton::Mode::stop);

        // 800 bytes is the smallest recording that is still sent, as the next test's rows show.
        recorder->bytes = 800;
        const QString path = recorder->path;
        QTest::mouseClick(screen->sendButton(), Qt::LeftButton);
        // Stopping ends the recording at once; the upload follows once the recorder reports the
        // finished file.
        QVERIFY(!screen->recording());
        QTRY_COMPARE_WITH_TIMEOUT(uploads.size(), 1, 10000);
        // The upload body is the recorded file byte for byte, and its name is passed as a query.
        QCOMPARE(uploads[0].body.size(), 800);
        QCOMPARE(uploads[0].queryValue(QStringLiteral("name")), QStringLiteral("qiro_ses_800.wav"));
        QTRY_COMPARE_WITH_TIMEOUT(manager->items.size(), 1, 10000);
        const QiroMessagePtr m = manager->items[0];
        // The message's text becomes the transcript from the upload answer.
        QTRY_COMPARE_WITH_TIMEOUT(m->firstText(), QStringLiteral("yarın hava nasıl"), 10000);
        QiroMessageRow *row = screen->rowFor(m->id);
        QTRY_VERIFY_WITH_TIMEOUT(labelTexts(row).contains(QStringLiteral("yarın hava nasıl")), 10000);
        // The row marks itself as a voice message turned into text.
        QVERIFY(labelTexts(row).contains(QStringLiteral("Sesli mesaj · yazıya çevrildi")));
        QCOMPARE(row->statusMark(), QStringLiteral("sent"));
        // Sent recordings are not kept.
        QVERIFY(!QFileInfo::exists(path));
        shot(QStringLiteral("voice"));
    }

    void shortRecordingIsRefusedAndDeleted_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("sent");
        // 799 bytes is refused and 800 is sent, so the minimum size is 800 bytes.
        QTest::newRow("799 bytes") << qint64(799) << false;
        QTest::newRow("800 bytes") << qint64(800) << true;
    }

    void shortRecordingIsRefusedAndDeleted()
    {
        QFETCH(qint64, bytes);
        QFETCH(bool, sent);
        // Uploads are held unanswered, so a sent recording stays pending with its file still on
        // disk.
        server->onHttp(QStringLiteral("/upload"), [](const HttpRequest &) {
            HttpResponse r;
            r.hold = true;
            return r;
        });
        // The test runs without going online.
        openScreen();
        QSignalSpy bars(frame->snacks(), &SnackHost::barShown);
        recorder->bytes = bytes;
        // Starts and then stops a recording directly, rather than through the button.
        screen->_toggleRec();
        const QString path = recorder->path;
        screen->_toggleRec();
        if (sent) {
            QTRY_COMPARE_WITH_TIMEOUT(manager->items.size(), 1, 10000);
            // The kept message points at the recording as its attachment.
            QCOMPARE(manager->items[0]->att, std::optional<QString>(path));
            QVERIFY(QFileInfo::exists(path));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(
                !bars.isEmpty() && bars.last()[0].toString() == QStringLiteral("Kayıt çok kısa"), 10000);
            // Refusals stay for four seconds.
            QCOMPARE(bars.last()[1].toInt(), 4000);
            QVERIFY(manager->items.isEmpty());
            // A refused recording is deleted.
            QVERIFY(!QFileInfo::exists(path));
        }
    }

    void closingWhileRecordingDropsIt()
    {
        openScreen();
        screen->_toggleRec();
        QVERIFY(screen->recording());
        const QString path = recorder->path;
        // Popping deletes the screen, and the guarded pointer turns null once it is gone.
        frame->navigator()->pop();
        QTRY_VERIFY_WITH_TIMEOUT(!screen, 10000);
        // The recorder was stopped on the way out.
        QVERIFY(!recorder->recording);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(path), 10000);
        // Runs the recorder's queued finish, so a late finish is seen not to add a message.
        QCoreApplication::processEvents();
        QVERIFY(manager->items.isEmpty());
        // The controller is back to idle rather than stuck in a recording phase.
        QCOMPARE(controller->phase, QiroPhase::idle);
    }

    void noMicrophoneShowsTheBar()
    {
        openScreen();
        // Refusal is switched on after the screen opens, so only this click is affected.
        recorder->allowed = false;
        QSignalSpy bars(frame->snacks(), &SnackHost::barShown);
        QTest::mouseClick(screen->sendButton(), Qt::LeftButton);
        // The recorder's own text, as it stands, and nothing about phone settings.
        QTRY_COMPARE_WITH_TIMEOUT(bars.size(), 1, 10000);
        QCOMPARE(bars[0][0].toString(), QStringLiteral("Mikrofon açılamadı — bir mikrofon bağlı mı?"));
        // Shown for four seconds, with the recorder's error text unchanged.
        QCOMPARE(bars[0][1].toInt(), 4000);
        QVERIFY(!screen->recording());
        QCOMPARE(controller->phase, QiroPhase::idle);
        QCOMPARE(screen->sendButton()->mode(), QiroSendButton::Mode::mic);
    }

    // Messages stored without an id all show, each once.
    void storedMessagesWithoutIdAllShow()
    {
        // The stored form is written straight into the manager's storage under its key: three
        // entries with no id.
        prefs->setString(manager->_prefsKey(),
                         QStringLiteral(R"([{"role":"user","blocks":[{"type":"text","text":"soru bir"}]},)"
                                        R"({"role":"qiro","blocks":[{"type":"text","text":"yanıt bir"}]},)"
                                        R"({"role":"user","blocks":[{"type":"text","text":"soru iki"}]}])"));
        manager->load();
        QCOMPARE(manager->items.size(), 3);
        openScreen();
        // Each stored entry gets its own row, and rowFor finds each by whatever id loading gave
        // it.
        QTRY_COMPARE(screen->findChildren<QiroMessageRow *>().size(), 3);
        for (const QiroMessagePtr &m : std::as_const(manager->items))
            QVERIFY(screen->rowFor(m->id));
    }

    void picturesLoadInViewWithinBoundedMemory()
    {
        // Photos larger than the widest bubble; more of them than the cache holds.
        server->onHttp(QStringLiteral("/img/photo"), [](const HttpRequest &) {
            // A 2000x1500 photo, encoded once.
            static const QByteArray photo = png(2000, 1500, QColor(0x40, 0x80, 0x60));
            return HttpResponse::text(photo, 200, "image/png");
        });
        QiroImageView::clearCache();
        // Forty messages, each with a distinct query, so every one is a separate download and
        // cache entry.
        const int count = 40;
        for (int i = 0; i < count; ++i) {
            auto m = std::make_shared<QiroMessage>();
            m->id = QStringLiteral("p%1").arg(i);
            m->role = QStringLiteral("qiro");
            m->status = QiroSendStatus::received;
            m->ts = QDateTime::currentDateTime();
            const QString url =
                server->httpUrl(QStringLiteral("/img/photo")) + QStringLiteral("?n=%1").arg(i);
            // A single object parses into one image block.
            m->blocks = QiroBlock::parse(QiroJson{{"type", "image"}, {"url", url.toStdString()}});
            manager->add(m);
        }
        // A short window, so only the first few rows are in view.
        frame->resize(420, 700);
        openScreen();
        const auto imageOf = [this](int i) {
            return screen->rowFor(QStringLiteral("p%1").arg(i))->findChild<QiroImageView *>();
        };
        // The list opens at its top: the oldest is in view and loads; the
        // newest, far below, waits.
        QTRY_COMPARE_WITH_TIMEOUT(imageOf(0)->state(), QiroImageView::State::loaded, 10000);
        QVERIFY(!imageOf(count - 1)->started());
        // Fewer than half the pictures are requested before any scrolling.
        QVERIFY(server->httpRequestsTo(QStringLiteral("/img/photo")).size() < count / 2);
        // Scaled to what a bubble shows, not kept at full size.
        QVERIFY(imageOf(0)->image().width() <= QiroImageView::kMaxShownWidth);

        // Scrolling through everything keeps the pictures within their budget.
        QScrollBar *bar = screen->list()->verticalScrollBar();
        // Scrolls in 300-pixel steps and lets events run each time, so every row passes through
        // view and starts its load.
        for (int v = 0; v < bar->maximum(); v += 300) {
            bar->setValue(v);
            QCoreApplication::processEvents();
        }
        bar->setValue(bar->maximum());
        QTRY_COMPARE_WITH_TIMEOUT(imageOf(count - 1)->state(), QiroImageView::State::loaded, 20000);
        // However many pictures were loaded, the cache stays within its byte budget.
        QVERIFY(QiroImageView::cachedBytes() <= QiroImageView::kCacheBytes);
        // The photo keeps its 4:3 shape to within two pixels of height: at width 400, height*4
        // must reach 1192, so both 298 and the exact 300 pass.
        QVERIFY(imageOf(count - 1)->height() * 4 >= imageOf(count - 1)->width() * 3 - 8);

        // The account's pictures go with its session.
        QVERIFY(QiroImageView::cachedBytes() > 0);
        tivu::tivu().endSession();
        // Ending the session empties the picture cache completely.
        QCOMPARE(QiroImageView::cachedBytes(), qint64(0));
    }

    void smallLooks()
    {
        // A manual clock, so the messages below fall on known days; it stays set until this test
        // or cleanup() resets it.
        auto clockNow = std::make_unique<ManualClock>();
        setClock(clockNow.get());
        server->onHttp(QStringLiteral("/img/tall"), [](const HttpRequest &) {
            return HttpResponse::text(png(200, 500, Qt::blue), 200, "image/png");
        });
        // This picture never answers, so its view stays loading.
        server->onHttp(QStringLiteral("/img/slow"), [](const HttpRequest &) {
            HttpResponse r;
            r.hold = true;
            return r;
        });
        const QDateTime now = tivu::clock().now();
        // Appends straight to manager->items, and the screen builds its rows from them when
        // opened.
        const auto add = [this](const QString &id, const QString &role, const QDateTime &ts,
                                const QiroJson &blocks, QiroSendStatus status) {
            auto m = std::make_shared<QiroMessage>();
            m->id = id;
            m->role = role;
            m->ts = ts;
            m->status = status;
            m->blocks = QiroBlock::parse(blocks);
            manager->items.append(m);
            return m;
        };
        // Two entries stored without an id ("null"), on different days.
        add(QStringLiteral("null"), QStringLiteral("qiro"), now.addDays(-1), QiroJson("dün"),
            QiroSendStatus::received);
        // A second message with the same id on another day; both must still show.
        add(QStringLiteral("null"), QStringLiteral("qiro"), now, QiroJson("bugün"), QiroSendStatus::received);
        const QString tall = server->httpUrl(QStringLiteral("/img/tall"));
        const QString slow = server->httpUrl(QStringLiteral("/img/slow"));
        // Two pictures and a text with runs of blanks, a tab and an empty line.
        add(QStringLiteral("img"), QStringLiteral("qiro"), now,
            QiroJson::array({QiroJson{{"type", "image"}, {"url", tall.toStdString()}},
                             QiroJson{{"type", "image"}, {"url", slow.toStdString()}},
                             QiroJson("a     b\tc\n\n  d")}),
            QiroSendStatus::received);
        // A 300-character question still sending, for the half-opacity bubble and the cut preview
        // below.
        const QiroMessagePtr sending = add(QStringLiteral("u1"), QStringLiteral("user"), now,
                                           QiroJson(std::string(300, 'x')), QiroSendStatus::sending);
        openScreen();

        // No day chip stands without a message under it.
        const QList<QWidget *> rows = screen->rowWidgets();
        // Any row that is not a message must be followed directly by a message row.
        for (int i = 0; i < rows.size(); ++i) {
            if (!qobject_cast<QiroMessageRow *>(rows[i]))
                QVERIFY2(i + 1 < rows.size() && qobject_cast<QiroMessageRow *>(rows[i + 1]),
                         qPrintable(QStringLiteral("day chip %1 of %2").arg(i).arg(rows.size())));
        }

        // A sending bubble's background at half opacity.
        QiroMessageRow *mine = screen->rowFor(sending->id);
        // The alpha is within 0.01 of one half.
        QVERIFY(qAbs(mine->bubble()->fill().alphaF() - 0.5f) < 0.01f);
        // Its time and status row starts where its contents start.
        const QLabel *time = mine->findChild<QLabel *>(QStringLiteral("qiroTime"));
        const QiroBlockView *text = mine->findChild<QiroBlockView *>();
        // In bubble coordinates, the time label's left edge equals the first block's left edge.
        QCOMPARE(time->mapTo(mine->bubble(), QPoint(0, 0)).x(),
                 text->mapTo(mine->bubble(), QPoint(0, 0)).x());

        // A picture at its own proportions, however tall; the spinner in the middle while loading.
        QiroMessageRow *pics = screen->rowFor(QStringLiteral("img"));
        const QList<QiroImageView *> images = pics->findChildren<QiroImageView *>();
        QCOMPARE(images.size(), 2);
        for (QiroImageView *img : images)
            img->load();
        QTRY_COMPARE_WITH_TIMEOUT(images[0]->state(), QiroImageView::State::loaded, 10000);
        // The 200x500 picture keeps its 5:2 height to width: twice the height differs from five
        // times the width by at most 5, which is two and a half pixels of height.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(images[0]->height() * 2 - images[0]->width() * 5) <= 5, 10000);
        // The held picture is still loading after the other one has loaded.
        QCOMPARE(images[1]->state(), QiroImageView::State::loading);
        const QWidget *spinner = images[1]->findChild<Spinner *>();
        QVERIFY(spinner && spinner->isVisible());
        // The spinner sits centred to within a pixel both ways.
        QVERIFY(qAbs(spinner->geometry().center().x() - images[1]->width() / 2) <= 1);
        QVERIFY(qAbs(spinner->geometry().center().y() - images[1]->height() / 2) <= 1);

        // Text keeps its blanks, tabs and line breaks.
        QLabel *kept = pics->findChild<QLabel *>(QStringLiteral("qiroText"));
        // The label holds HTML, so a text document reads it back as plain text for the comparison.
        QTextDocument laidOut;
        laidOut.setHtml(kept->text());
        QCOMPARE(laidOut.toPlainText(), QStringLiteral("a     b\tc\n\n  d"));

        // A long preview in the reply bar is cut with an ellipsis.
        screen->_setReplyTo(sending);
        auto *preview = screen->replyBar()->findChild<PlainLabel *>(QStringLiteral("qiroReplyText"));
        QVERIFY(preview);
        // Once laid out, the reply bar's preview ends in an ellipsis and is shorter than the 300
        // characters.
        QTRY_VERIFY_WITH_TIMEOUT(preview->shownText().endsWith(QStringLiteral("…")), 10000);
        QVERIFY(preview->shownText().size() < 300);
        shot(QStringLiteral("small_looks"));
        // Reset before the clock object goes away at the end of the test.
        setClock(nullptr);
    }

    void oversizedDocumentIsRefused()
    {
        // A file one byte over the upload limit, made by resizing rather than by writing.
        const QString file = dir->filePath(QStringLiteral("arşiv.zip"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(kQiroMaxUploadBytes + 1)); // sparse
        }
        // The picker reports the same oversized size as the file on disk.
        dialog->answer = {
            PickedFile{file, QStringLiteral("arşiv.zip"), kQiroMaxUploadBytes + 1, std::nullopt}};
        goOnline();
        openScreen();
        QSignalSpy bars(frame->snacks(), &SnackHost::barShown);
        QTest::mouseClick(screen->attachButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(bars.size(), 1, 10000);
        // The refusal names the limit in the bar.
        QCOMPARE(bars[0][0].toString(), QStringLiteral("Dosya çok büyük (en fazla 200 MB)"));
        QVERIFY(manager->items.isEmpty());
        // No upload request was made.
        QVERIFY(server->httpRequestsTo(QStringLiteral("/upload")).isEmpty());
    }

    // Read back from storage a message has no kind: its file and text say
    // whether it is a document or a recording.
    void storedMessageShowsAsWhatItWas_data()
    {
        QTest::addColumn<QString>("att");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("voice");
        QTest::newRow("document") << "/belgeler/rapor.pdf"
                                  << "📎 rapor.pdf" << false;
        QTest::newRow("recording with its transcript") << "/kayit/ses.wav"
                                                       << "Yarın 10'da" << true;
        // Text alone does not decide: in these rows the .wav attachment goes with the voice label,
        // even under a document-style text.
        QTest::newRow("recording named like a document") << "/kayit/ses.wav"
                                                         << "📎 ses.wav" << true;
    }
    void storedMessageShowsAsWhatItWas()
    {
        QFETCH(QString, att);
        QFETCH(QString, text);
        QFETCH(bool, voice);
        auto m = std::make_shared<QiroMessage>();
        m->id = QStringLiteral("stored");
        m->role = QStringLiteral("user");
        m->att = att;
        // A stored message has an attachment and text only, and no kind.
        m->blocks = {QiroBlock::textBlock(text)};
        m->ts = QDateTime::currentDateTime();
        m->status = QiroSendStatus::sent;
        manager->add(m);
        openScreen();
        QiroMessageRow *row = screen->rowFor(m->id);
        QVERIFY(row);
        QVERIFY(labelTexts(row).contains(text));
        QCOMPARE(labelTexts(row).contains(QStringLiteral("Sesli mesaj")), voice);
    }

    void documentUploadsShowsNameAndRetriesAfterFailure()
    {
        int calls = 0;
        QList<HttpRequest> uploads;
        server->onHttp(QStringLiteral("/upload"), [&](const HttpRequest &r) {
            uploads << r;
            // The first upload gets HTTP 500 and every later one gets 200.
            return HttpResponse::json(Json::object(), ++calls == 1 ? 500 : 200);
        });
        const QString file = dir->filePath(QStringLiteral("rapor.pdf"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("%PDF-1.4 deneme");
        }
        // The reported size, 15, is the byte count of the content written above.
        dialog->answer = {PickedFile{file, QStringLiteral("rapor.pdf"), 15, std::nullopt}};
        goOnline();
        openScreen();
        QSignalSpy bars(frame->snacks(), &SnackHost::barShown);
        QTest::mouseClick(screen->attachButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(uploads.size(), 1, 10000);
        QCOMPARE(uploads[0].queryValue(QStringLiteral("name")), QStringLiteral("rapor.pdf"));
        // The upload carries the file's name as a query and its content as the body.
        QCOMPARE(uploads[0].body, QByteArray("%PDF-1.4 deneme"));
        QTRY_COMPARE_WITH_TIMEOUT(manager->items.size(), 1, 10000);
        const QiroMessagePtr m = manager->items[0];
        // After the refused upload the message is kept and marked failed.
        QTRY_COMPARE_WITH_TIMEOUT(m->status, QiroSendStatus::failed, 10000);
        QiroMessageRow *row = screen->rowFor(m->id);
        QTRY_COMPARE_WITH_TIMEOUT(row->statusMark(), QStringLiteral("failed"), 10000);
        QVERIFY(labelTexts(row).contains(QStringLiteral("📎 rapor.pdf")));
        QVERIFY(!labelTexts(row).contains(QStringLiteral("Sesli mesaj")));
        // A failed bubble has the error border.
        QCOMPARE(row->bubble()->border(), palette::error);
        QVERIFY(!screen->thinkingRow()->isVisible());
        // Why it failed is said once.
        QTRY_COMPARE_WITH_TIMEOUT(bars.size(), 1, 10000);
        // The bar names the HTTP status.
        QCOMPARE(bars[0][0].toString(), QStringLiteral("Yüklenemedi: sunucu kabul etmedi (HTTP 500)"));
        shot(QStringLiteral("failed"));

        QVERIFY(row->retryButton());
        // Retry uploads the same message again rather than adding a new one.
        QTest::mouseClick(row->retryButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(uploads.size(), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m->status, QiroSendStatus::sent, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(screen->rowFor(m->id)->statusMark(), QStringLiteral("sent"), 10000);
        // The user's own document is never deleted.
        QVERIFY(QFileInfo::exists(file));
        // A cancelled dialog sends nothing.
        dialog->answer.clear();
        QTest::mouseClick(screen->attachButton(), Qt::LeftButton);
        // Waits for the picker's second opening, whose answer is now empty.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->opened, 2, 10000);
        // Delivers the queued empty answer before counting.
        QCoreApplication::processEvents();
        QCOMPARE(manager->items.size(), 1);
    }

    // Day labels against a fixed now just after midnight: the same day reads Bugün, the day before
    // reads Dün even a minute before midnight, and any other day, earlier or later, reads as day,
    // Turkish month abbreviation and year.
    void dayLabels_data()
    {
        QTest::addColumn<QDateTime>("ts");
        QTest::addColumn<QString>("label");
        const QDateTime now(QDate(2025, 3, 10), QTime(0, 30));
        QTest::newRow("today") << now.addSecs(60) << "Bugün";
        QTest::newRow("yesterday late") << QDateTime(QDate(2025, 3, 9), QTime(23, 59)) << "Dün";
        QTest::newRow("two days") << QDateTime(QDate(2025, 3, 8), QTime(12, 0)) << "8 Mar 2025";
        QTest::newRow("tomorrow") << QDateTime(QDate(2025, 3, 11), QTime(9, 0)) << "11 Mar 2025";
        QTest::newRow("august") << QDateTime(QDate(2024, 8, 5), QTime(9, 0)) << "5 Ağu 2024";
        QTest::newRow("january") << QDateTime(QDate(2025, 1, 5), QTime(9, 0)) << "5 Oca 2025";
    }

    void dayLabels()
    {
        QFETCH(QDateTime, ts);
        QFETCH(QString, label);
        ManualClock clock; // starts at the real now; moved to the fixed day below
        // A clock fixed at one moment with no elapsed time, so the labels do not depend on when
        // the test runs.
        struct Fixed : Clock {
            QDateTime at;
            QDateTime now() const override { return at; }
            qint64 elapsedMs() const override { return 0; }
        } fixed;
        fixed.at = QDateTime(QDate(2025, 3, 10), QTime(0, 30));
        // The clock points at a local object, so it must be reset before this function returns;
        // cleanup() also resets it if a check fails first.
        setClock(&fixed);
        QCOMPARE(QiroChatScreen::_dayLabel(ts), label);
        // Times read as 24-hour hours and minutes with leading zeros.
        QCOMPARE(QiroChatScreen::_timeLabel(QDateTime(QDate(2025, 3, 10), QTime(9, 5))),
                 QStringLiteral("09:05"));
        setClock(nullptr);
    }

    void rowsFollowStoredOrderAndUpdateInPlace()
    {
        const QDateTime now = QDateTime::currentDateTime();
        auto msg = [](const QString &id, const QString &text, const QDateTime &ts) {
            auto m = std::make_shared<QiroMessage>(QiroMessage::text(id, text, ts));
            m->status = QiroSendStatus::sent;
            return m;
        };
        // Added in storage order, not by time: c is older than b yet comes after it.
        manager->add(msg(QStringLiteral("a"), QStringLiteral("dünkü"), now.addDays(-1)));
        manager->add(msg(QStringLiteral("b"), QStringLiteral("bugünkü"), now));
        manager->add(msg(QStringLiteral("c"), QStringLiteral("eski"), now.addDays(-1)));
        openScreen();
        QStringList names;
        for (QWidget *w : screen->rowWidgets())
            names << (w->objectName() == QLatin1String("qiroDayRow")
                          ? w->accessibleName()
                          : qobject_cast<QiroMessageRow *>(w)->message()->id);
        // A day chip goes before any message whose day differs from the row above, so yesterday's
        // chip shows twice.
        QCOMPARE(names, (QStringList{QStringLiteral("Dün"), QStringLiteral("a"), QStringLiteral("Bugün"),
                                     QStringLiteral("b"), QStringLiteral("Dün"), QStringLiteral("c")}));
        QiroMessageRow *b = screen->rowFor(QStringLiteral("b"));
        manager->markStatus(QStringLiteral("b"), QiroSendStatus::failed);
        // A status change updates the existing row widget rather than rebuilding it.
        QCOMPARE(screen->rowFor(QStringLiteral("b")), b);
        QCOMPARE(b->statusMark(), QStringLiteral("failed"));
        manager->remove(QStringLiteral("a"));
        QVERIFY(!screen->rowFor(QStringLiteral("a")));
        // Removing a also removes its now empty day chip, so six rows become four.
        QCOMPARE(screen->rowWidgets().size(), 4);
    }

    void menuReplyAndCopy()
    {
        goOnline();
        // A failed question with text, and an assistant reply made only of a weather card.
        auto failed = std::make_shared<QiroMessage>(QiroMessage::text(
            QStringLiteral("u1"), QStringLiteral("ilk soru"), QDateTime::currentDateTime()));
        failed->status = QiroSendStatus::failed;
        manager->add(failed);
        auto cards = std::make_shared<QiroMessage>();
        cards->id = QStringLiteral("q1");
        cards->role = QStringLiteral("qiro");
        cards->status = QiroSendStatus::received;
        cards->ts = QDateTime::currentDateTime();
        cards->blocks = QiroBlock::parse(QiroJson{{"type", "weather"}, {"title", "Ankara"}});
        manager->add(cards);
        openScreen();

        // The menu rows depend on the message.
        const auto menuTexts = [this](const QString &id) {
            // Opens the menu for a message, collects every button and label text on the top
            // overlay, then closes it.
            screen->_msgMenu(manager->byId(id));
            OverlayHost *host = frame->overlay();
            QStringList out;
            for (QAbstractButton *b : host->top()->findChildren<QAbstractButton *>())
                out << b->text();
            for (QLabel *l : host->top()->findChildren<QLabel *>())
                out << l->text();
            host->closeAll();
            return out;
        };
        const QStringList forFailed = menuTexts(QStringLiteral("u1"));
        // A failed question can be copied and sent again.
        QVERIFY(forFailed.contains(QStringLiteral("Kopyala")));
        QVERIFY(forFailed.contains(QStringLiteral("Yeniden gönder")));
        const QStringList forCards = menuTexts(QStringLiteral("q1"));
        // A card-only reply can be answered and deleted, but it has no text to copy and nothing to
        // resend.
        QVERIFY(forCards.contains(QStringLiteral("Yanıtla")));
        QVERIFY(forCards.contains(QStringLiteral("Sil")));
        QVERIFY(!forCards.contains(QStringLiteral("Kopyala")));
        QVERIFY(!forCards.contains(QStringLiteral("Yeniden gönder")));

        auto mixed = std::make_shared<QiroMessage>();
        mixed->blocks = QiroBlock::parse(*qiroParseJson(QByteArray(R"(["bir",{"type":"map"},"iki"])")));
        // The copy text keeps only text blocks, joined by line breaks, and leaves out the map in
        // between.
        QCOMPARE(QiroChatScreen::_copyText(*mixed), QStringLiteral("bir\niki"));

        // A swipe towards the end sets the reply bar; sending clears it.
        QiroMessageRow *row = screen->rowFor(QStringLiteral("q1"));
        // The press starts 30 pixels left of the bubble's centre, and the move goes 10 pixels past
        // the swipe threshold.
        const QPoint start = row->bubble()->geometry().center() - QPoint(30, 0);
        QTest::mousePress(row, Qt::LeftButton, {}, start);
        // The move event is built by hand so that it carries the held left button.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(QiroMessageRow::kSwipePx + 10, 0)),
                         row->mapToGlobal(QPointF(start + QPoint(QiroMessageRow::kSwipePx + 10, 0))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(row, &move);
        QTest::mouseRelease(row, Qt::LeftButton, {}, start + QPoint(QiroMessageRow::kSwipePx + 10, 0));
        QCOMPARE(screen->replyTo(), cards);
        QVERIFY(screen->replyBar()->isVisible());
        // Swiping only sets the reply bar; nothing is sent.
        QCOMPARE(manager->items.size(), 2);
        shot(QStringLiteral("reply_bar"));
        typeAndSend(QStringLiteral("peki yarın?"));
        QVERIFY(!screen->replyTo());
        QVERIFY(!screen->replyBar()->isVisible());
        QCOMPARE(manager->items.last()->replyToId, std::optional<QString>(QStringLiteral("q1")));
        // The sent question keeps the id of the message it answers and a preview of it, here the
        // card's title.
        QCOMPARE(manager->items.last()->replyPreview, std::optional<QString>(QStringLiteral("Ankara")));
        // The question's row shows a quote of the answered message.
        QTRY_VERIFY_WITH_TIMEOUT(
            screen->rowFor(manager->items.last()->id)->findChild<QWidget *>(QStringLiteral("qiroQuote")),
            10000);

        // Closing the bar clears it without sending.
        screen->_setReplyTo(cards);
        QTest::mouseClick(screen->replyBar()->findChild<QAbstractButton *>(QStringLiteral("qiroReplyClose")),
                          Qt::LeftButton);
        QVERIFY(!screen->replyTo());
        // Closing the bar sends nothing: the count stays at the two stored messages plus the one
        // question.
        QCOMPARE(manager->items.size(), 3);
    }

    void homeRowOpensTheScreen()
    {
        frame->show();
        Page *home = frame->navigator()->top();
        auto *row = new QWidget(home->body());
        // Opening from a widget on the home page pushes the assistant screen.
        openAssistant(row);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QiroChatScreen *>(frame->navigator()->top()), 10000);
        QCOMPARE(frame->navigator()->depth(), 2);
        QCOMPARE(&qobject_cast<QiroChatScreen *>(frame->navigator()->top())->controller, &qiroController());
    }

    void clearAsksThenEmptiesAndDeletesRecordings()
    {
        // A recording file in the recording folder, attached to a failed voice message.
        const QString rec = qiroNewRecordingPath();
        {
            QFile f(rec);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(900, 'r'));
        }
        auto m = std::make_shared<QiroMessage>();
        m->id = QStringLiteral("v1");
        m->role = QStringLiteral("user");
        m->status = QiroSendStatus::failed;
        m->att = rec;
        m->ts = QDateTime::currentDateTime();
        manager->add(m);
        openScreen();
        QVERIFY(labelTexts(screen->rowFor(QStringLiteral("v1"))).contains(QStringLiteral("Sesli mesaj")));
        // Clearing first asks in an overlay with a confirm button and a cancel button.
        screen->_confirmClear();
        QAbstractButton *clear = buttonOf(frame->overlay()->top(), QStringLiteral("Temizle"));
        QVERIFY(clear);
        QVERIFY(buttonOf(frame->overlay()->top(), QStringLiteral("Vazgeç")));
        QVERIFY(labelTexts(frame->overlay()->top())
                    .contains(QStringLiteral("Bu sohbetin tüm mesajları cihazdan silinir.")));
        QTest::mouseClick(clear, Qt::LeftButton);
        // Confirming empties the list, deletes the recording file, brings back the welcome panel
        // and sends nothing to the server.
        QVERIFY(manager->items.isEmpty());
        QVERIFY(!QFileInfo::exists(rec));
        QVERIFY(screen->welcomePanel()->isVisible());
        QCOMPARE(server->framesOfType(QStringLiteral("send")).size(), 0);
    }
};

TIVU_TEST_MAIN(TestQiroScreen)
#include "tst_qiro_screen.moc"
