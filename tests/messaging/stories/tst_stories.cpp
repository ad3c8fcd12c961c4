// Stories: the add sheet and text editor, the photo upload, the viewer with
// its taps, keys and "statusView" reports, the own stories' viewers and
// deletion, and the colour and age helpers.
#include "messaging/chat_test_util.h"

#include "core/clock.h"
#include "demo/demo_account.h"
#include "install_routes.h"
#include "messaging/stories/add_status_sheet.h"
#include "messaging/stories/status_viewer_screen.h"
#include "messaging/stories/story_editor.h"
#include "messaging/stories/story_style.h"

#include <QBuffer>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <limits>

using namespace tivu;
using namespace tivu::test;

namespace
{

// createdAt in minutes before now.
json story(qint64 id, const char *owner, const char *name, qint64 minutesAgo, const char *text = "merhaba")
{
    // Example: minutesAgo 100 gives now minus 6,000,000 ms, read from tivu::clock() rather than
    // the system clock.
    const qint64 createdAt = tivu::clock().now().toMSecsSinceEpoch() - minutesAgo * 60000;
    return {{"id", id},     {"ownerUid", owner},  {"ownerName", name},     {"kind", "text"},
            {"text", text}, {"color", "#2e7d32"}, {"createdAt", createdAt}};
}

// An own image story; the file url is later served from env.files so the viewer can load it.
json photoJson(qint64 id, const char *path, qint64 createdAt)
{
    return {{"id", id},        {"ownerUid", "me"},        {"ownerName", "ayse"},
            {"kind", "image"}, {"file", {{"url", path}}}, {"createdAt", createdAt}};
}

// Encodes a solid-colour image as PNG in memory. The same bytes serve as the picked file and as
// the served file, so the decoded size can be compared with the source.
QByteArray pngBytes(int w, int h, const QColor &c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}

// Builds a StatusItem directly for viewer-only tests: owner u1, text "Hikaye <id>" and a creation
// time five minutes ago. fileUrl is set only for image items.
StatusItem item(qint64 id, const QString &kind = QStringLiteral("text"), std::optional<QString> fileUrl = {})
{
    StatusItem s;
    s.id = id;
    s.ownerUid = QStringLiteral("u1");
    s.ownerName = QStringLiteral("Ali");
    s.kind = kind;
    s.text = QStringLiteral("Hikaye %1").arg(id);
    s.color = QStringLiteral("#6a1b9a");
    s.fileUrl = std::move(fileUrl);
    s.createdAt = tivu::clock().now().toMSecsSinceEpoch() - 5 * 60000;
    return s;
}

} // namespace

class TestStories : public QObject
{
    Q_OBJECT

    ChatEnv env;

    FakeServer *server() const { return env.server(); }

    // Waits up to 10 s for the opening state and connection, then shows the Status tab.
    // clearFrames runs last, so frames from start-up and tab switching do not count in the tests.
    std::unique_ptr<HomeWindow> openHome()
    {
        auto w = std::make_unique<HomeWindow>(new HomeScreen);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(svc().hadState && svc().connected, 10000); }();
        w->home->showTab(HomeTab::Status);
        settle();
        server()->clearFrames();
        return w;
    }

    // A frame with a plain base page and a viewer pushed over it.
    struct ViewerWindow {
        std::unique_ptr<AppFrame> frame;
        QPointer<StatusViewerScreen> viewer;
        // The viewer is pushed over a base page, so closing it leaves a top page that differs from
        // the viewer. QPointer turns null if the viewer is deleted.
        ViewerWindow(const QList<StatusItem> &items, bool mine)
        {
            frame = std::make_unique<AppFrame>();
            frame->resize(420, 760);
            frame->navigator()->replaceAll(new Page(QStringLiteral("base")));
            viewer = new StatusViewerScreen(items, mine);
            frame->navigator()->push(viewer);
            frame->show();
            [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(frame.get());
            settle();
        }
        void tapRight() const { tap(0.8); }
        void tapLeft() const { tap(0.1); }
        // Clicks at a fraction of the canvas width, halfway down. For example, a 420-wide canvas
        // gives x = 336 for tapRight (0.8) and x = 42 for tapLeft (0.1).
        void tap(double at) const
        {
            QWidget *c = viewer->canvas();
            QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(int(c->width() * at), c->height() / 2));
        }
    };

    // Returns the ids of the "statusView" frames in arrival order; a frame without an id gives -1.
    QList<qint64> viewedIds() const
    {
        QList<qint64> ids;
        for (const WsFrame &f : framesOf(server(), "statusView"))
            ids << f.json.value("id", qint64(-1));
        return ids;
    }

private Q_SLOTS:
    void initTestCase()
    {
        env.start(this);
        // The status page's story rows open the story pages.
        installMessagingRoutes();
        // Bars stay for their real length, so a slow machine still sees them.
        SnackHost::setTimeScale(1.0);
    }
    void init()
    {
        env.reset();
        env.connect();
    }
    void cleanup() { env.finish(); }

    // --- helpers ---

    void colours_data()
    {
        // "none" and "empty" both carry QString(); only the missing flag decides whether nullopt
        // or an empty string is passed. Every unusable input gives the fallback #ff22384a, and
        // valid input gains full alpha (ff).
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QString>("colour"); // #aarrggbb
        QTest::newRow("with hash") << QStringLiteral("#1565c0") << false << QStringLiteral("#ff1565c0");
        QTest::newRow("without hash") << QStringLiteral("1565c0") << false << QStringLiteral("#ff1565c0");
        QTest::newRow("upper case") << QStringLiteral("#EF6C00") << false << QStringLiteral("#ffef6c00");
        QTest::newRow("none") << QString() << true << QStringLiteral("#ff22384a");
        QTest::newRow("empty") << QString() << false << QStringLiteral("#ff22384a");
        QTest::newRow("not hex") << QStringLiteral("#mavi") << false << QStringLiteral("#ff22384a");
        QTest::newRow("only a hash") << QStringLiteral("#") << false << QStringLiteral("#ff22384a");
    }
    void colours()
    {
        QFETCH(QString, text);
        QFETCH(bool, missing);
        QFETCH(QString, colour);
        const QColor c = parseStatusColor(missing ? std::nullopt : std::optional<QString>(text));
        QCOMPARE(c.name(QColor::HexArgb), colour);
    }

    // The palette order matters: index 0 is the editor's default blue, and index 4, #ef6c00, is
    // the colour chosen in textStory.
    void sentColours()
    {
        const QStringList sent{"#1565c0", "#2e7d32", "#c62828", "#6a1b9a", "#ef6c00", "#00838f"};
        QStringList got;
        for (const QColor &c : storyColors())
            got << _hexOf(c);
        QCOMPARE(got, sent);
    }

    // Under 60 minutes the age shows in minutes; from 60 on it shows whole hours, rounded down,
    // with no day unit. So 119 minutes gives "1 sa" and 72 hours stays "72 sa".
    void age_data()
    {
        QTest::addColumn<qint64>("minutesAgo");
        QTest::addColumn<QString>("shown");
        QTest::newRow("just now") << qint64(0) << QStringLiteral("0 dk önce");
        QTest::newRow("59 minutes") << qint64(59) << QStringLiteral("59 dk önce");
        QTest::newRow("60 minutes") << qint64(60) << QStringLiteral("1 sa önce");
        QTest::newRow("119 minutes") << qint64(119) << QStringLiteral("1 sa önce");
        QTest::newRow("3 days") << qint64(72 * 60) << QStringLiteral("72 sa önce");
    }
    void age()
    {
        QFETCH(qint64, minutesAgo);
        QFETCH(QString, shown);
        const QDateTime now = QDateTime::currentDateTime();
        // 30 s more still counts as the same whole minute.
        QCOMPARE(_timeAgo(now.toMSecsSinceEpoch() - minutesAgo * 60000 - 30000, now), shown);
    }

    // The expected hour count 2562047788015 equals the largest qint64 taken as milliseconds
    // divided by 3,600,000. Times at or after now show "0 dk önce".
    void ageFromExtremeServerTimes_data()
    {
        QTest::addColumn<qint64>("createdAt");
        QTest::addColumn<QString>("shown");
        QTest::newRow("earliest time")
            << std::numeric_limits<qint64>::min() << QStringLiteral("2562047788015 sa önce");
        QTest::newRow("latest time") << std::numeric_limits<qint64>::max() << QStringLiteral("0 dk önce");
        QTest::newRow("an hour ahead") << qint64(-1) << QStringLiteral("0 dk önce");
    }
    void ageFromExtremeServerTimes()
    {
        QFETCH(qint64, createdAt);
        QFETCH(QString, shown);
        const QDateTime now = QDateTime::currentDateTime();
        // -1 stands for a story an hour in the future.
        const qint64 at = createdAt == -1 ? now.toMSecsSinceEpoch() + 3600000 : createdAt;
        QCOMPARE(_timeAgo(at, now), shown);
    }

    // --- the list and the viewer ---

    void newestOwnerFirstAndViewedAsTheUserSteps()
    {
        // Ali's two stories open in one viewer starting at id 2, the one made 300 minutes ago.
        // Only that story is reported viewed so far, and a contact's viewer shows no viewers
        // button.
        auto w = openHome();
        HomeListPage *page = w->page(HomeTab::Status);
        server()->send({{"t", "statuses"},
                        {"mine", json::array()},
                        {"contacts", json::array({story(2, "u1", "Ali", 300), story(3, "u2", "Zeynep", 200),
                                                  story(4, "u1", "Ali", 100)})}});
        QTRY_COMPARE(titles(page, HomeRow::Kind::Status), QStringList({"Durumum", "Zeynep", "Ali"}));

        QVERIFY(clickRow(page, QStringLiteral("Ali")));
        auto *viewer = qobject_cast<StatusViewerScreen *>(w->nav()->top());
        QVERIFY(viewer);
        QCOMPARE(viewer->items().size(), 2);
        QCOMPARE(viewer->current().id, 2);
        QTRY_COMPARE(viewedIds(), QList<qint64>{2});
        QVERIFY(!viewer->viewersButton());
        shoot(w->frame.get(), QStringLiteral("story_text_viewer"));
    }

    void stepsAndReports_data()
    {
        // Each character is one step: a lower-case letter is a tap on that side, an upper-case one
        // is the arrow key.
        QTest::addColumn<QString>("steps"); // r/l: tap right/left; R/L: arrow keys
        QTest::addColumn<QList<qint64>>("viewed");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("open");
        QTest::newRow("first only") << QString() << QList<qint64>{11} << 0 << true;
        QTest::newRow("two taps right") << QStringLiteral("rr") << QList<qint64>{11, 12, 13} << 2 << true;
        // Going back reports nothing, but stepping forward onto 13 again reports it a second time.
        // Example "rrlr": 11, then 12, then 13, back to 12 with no frame, then 13 again.
        QTest::newRow("back sends nothing, forward again does")
            << QStringLiteral("rrlr") << QList<qint64>{11, 12, 13, 13} << 2 << true;
        QTest::newRow("left on the first does nothing")
            << QStringLiteral("ll") << QList<qint64>{11} << 0 << true;
        QTest::newRow("arrow keys") << QStringLiteral("RRL") << QList<qint64>{11, 12, 13} << 1 << true;
        // A third right tap on the last of three items closes the viewer instead of moving the
        // index.
        QTest::newRow("past the last closes")
            << QStringLiteral("rrr") << QList<qint64>{11, 12, 13} << 2 << false;
    }
    void stepsAndReports()
    {
        QFETCH(QString, steps);
        QFETCH(QList<qint64>, viewed);
        QFETCH(int, index);
        QFETCH(bool, open);
        // Opening the viewer alone reports the first item, so 11 is awaited before any step.
        ViewerWindow w({item(11), item(12), item(13)}, false);
        QTRY_COMPARE(viewedIds(), QList<qint64>{11});
        for (const QChar c : steps) {
            if (c == QLatin1Char('r'))
                w.tapRight();
            else if (c == QLatin1Char('l'))
                w.tapLeft();
            else
                QTest::keyClick(w.viewer->canvas(), c == QLatin1Char('R') ? Qt::Key_Right : Qt::Key_Left);
        }
        // settle lets any late "statusView" frame arrive before the exact, non-retrying compare.
        settle();
        QCOMPARE(viewedIds(), viewed);
        if (open) {
            QCOMPARE(w.frame->navigator()->top(), w.viewer.data());
            QCOMPARE(w.viewer->index(), index);
        } else {
            QTRY_VERIFY(w.frame->navigator()->top() != w.viewer.data());
        }
    }

    // With one story, a left tap keeps the viewer open, while Escape or a right tap past the end
    // closes it.
    void oneStoryAndEscape()
    {
        ViewerWindow w({item(21)}, false);
        w.tapLeft();
        QCOMPARE(w.frame->navigator()->top(), w.viewer.data());
        QTest::keyClick(w.viewer->canvas(), Qt::Key_Escape);
        QTRY_VERIFY(w.frame->navigator()->top() != w.viewer.data());
        ViewerWindow w2({item(22)}, false);
        w2.tapRight();
        QTRY_VERIFY(w2.frame->navigator()->top() != w2.viewer.data());
    }

    // Own stories 31 and 32 open at 31, and the right arrow moves to 32. Own stories are never
    // reported with "statusView".
    void ownStoriesViewersAndDelete()
    {
        auto w = openHome();
        HomeListPage *page = w->page(HomeTab::Status);
        server()->send({{"t", "statuses"},
                        {"mine", json::array({story(31, "me", "ayse", 20), story(32, "me", "ayse", 50)})},
                        {"contacts", json::array()}});
        QTRY_COMPARE(rowNamed(page, QStringLiteral("Durumum"))->subtitle,
                     QStringLiteral("2 durum · dokun, görüntüle"));
        QVERIFY(clickRow(page, QStringLiteral("Durumum")));
        auto *viewer = qobject_cast<StatusViewerScreen *>(w->nav()->top());
        QVERIFY(viewer && viewer->mine());
        QVERIFY(viewer->viewersButton() && viewer->viewersButton()->isVisible());
        QCOMPARE(viewer->viewersButton()->text(), QStringLiteral("Görüntüleyenler"));
        QVERIFY(viewer->deleteButton()->isVisible());
        QTest::keyClick(viewer->canvas(), Qt::Key_Right);
        QCOMPARE(viewer->current().id, 32);
        settle();
        QVERIFY(framesOf(server(), "statusView").isEmpty());

        // Viewers of the shown story: empty first, filled by the answer for it only.
        click(viewer->viewersButton());
        const auto asked = server()->waitForFrame(QStringLiteral("statusViewers"));
        QVERIFY(asked);
        QCOMPARE(asked->json.value("id", 0), 32);
        QWidget *sheet = w->overlays()->top();
        QVERIFY(sheet);
        QVERIFY(hasLabel(sheet, QStringLiteral("0 kişi görüntüledi")));
        QVERIFY(hasLabel(sheet, QStringLiteral("Henüz kimse görüntülemedi")));
        server()->send({{"t", "statusViewers"}, {"id", 31}, {"items", json::array({{{"name", "Veli"}}})}});
        server()->send({{"t", "statusViewers"},
                        {"id", 32},
                        {"items", json::array({{{"name", "Ali"}}, json::object()})}});
        QTRY_VERIFY(hasLabel(sheet, QStringLiteral("2 kişi görüntüledi")));
        QVERIFY(hasLabel(sheet, QStringLiteral("Ali")));
        QVERIFY(hasLabel(sheet, QStringLiteral("?")));
        QVERIFY(!hasLabel(sheet, QStringLiteral("Veli")));
        shoot(w->frame.get(), QStringLiteral("story_viewers_sheet"));
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_COMPARE(w->overlays()->count(), 0);

        // Delete asks for confirmation in an overlay; "Sil" then sends "statusDelete" for the
        // shown id and returns to the home page.
        click(viewer->deleteButton());
        QTRY_COMPARE(w->overlays()->count(), 1);
        QVERIFY(hasLabel(w->overlays()->top(), QStringLiteral("Bu durum kalıcı olarak silinir.")));
        click(buttonWithText(w->overlays()->top(), QStringLiteral("Sil")));
        const auto del = server()->waitForFrame(QStringLiteral("statusDelete"));
        QVERIFY(del);
        QCOMPARE(del->json.value("id", 0), 32);
        QTRY_COMPARE(w->nav()->top(), w->home);
        QVERIFY(framesOf(server(), "statusView").isEmpty());
    }

    // --- adding ---

    void textStory()
    {
        auto w = openHome();
        HomeListPage *page = w->page(HomeTab::Status);
        // Without stories a tap on the own row offers the add sheet.
        QVERIFY(clickRow(page, QStringLiteral("Durumum")));
        QTRY_COMPARE(w->overlays()->count(), 1);
        QVERIFY(actionRow(w->overlays()->top(), QStringLiteral("Fotoğraf durumu")));
        shoot(w->frame.get(), QStringLiteral("story_add_sheet"));
        click(actionRow(w->overlays()->top(), QStringLiteral("Metin durumu")));
        QTRY_VERIFY(w->overlays()->top() && w->overlays()->top()->findChild<StoryEditor *>());
        auto *editor = w->overlays()->top()->findChild<StoryEditor *>();
        QCOMPARE(editor->colorIndex(), 0);
        QCOMPARE(editor->field()->placeholderText(), QStringLiteral("Ne düşünüyorsun?"));
        QTRY_VERIFY(editor->field()->hasFocus());

        // Blank text: nothing is sent and the editor stays.
        typeText(editor->field(), QStringLiteral("   "));
        click(editor->findChild<QWidget *>(QStringLiteral("storyShare")));
        settle();
        QCOMPARE(w->overlays()->count(), 1);

        // The 201st character is refused.
        editor->field()->clear();
        // Only 200 of the 205 typed characters are kept.
        typeText(editor->field(), QString(205, QLatin1Char('a')));
        QCOMPARE(editor->field()->toPlainText().size(), 200);
        // At the limit, a key typed inside the text is refused; the end is kept.
        const QString full = QString(199, QLatin1Char('a')) + QLatin1Char('z');
        editor->field()->setPlainText(full);
        QTextCursor c = editor->field()->textCursor();
        c.setPosition(5);
        editor->field()->setTextCursor(c);
        typeText(editor->field(), QStringLiteral("b"));
        QCOMPARE(editor->field()->toPlainText(), full);
        QCOMPARE(editor->field()->textCursor().position(), 5);
        // Of a paste, only what fits comes in, where it was pasted.
        const QString most = QString(195, QLatin1Char('a')) + QLatin1Char('z');
        editor->field()->setPlainText(most);
        c = editor->field()->textCursor();
        c.setPosition(0);
        editor->field()->setTextCursor(c);
        editor->field()->insertPlainText(QStringLiteral("123456789"));
        QCOMPARE(editor->field()->toPlainText(), QStringLiteral("1234") + most);
        QCOMPARE(editor->field()->textCursor().position(), 4);
        editor->field()->clear();
        typeText(editor->field(), QStringLiteral("  Kahve molası ☕  "));
        click(editor->dots().at(4));
        QCOMPARE(editor->colorIndex(), 4);
        QVERIFY(editor->dots().at(4)->isSelected() && !editor->dots().at(0)->isSelected());
        shoot(w->frame.get(), QStringLiteral("story_text_editor"));
        click(editor->findChild<QWidget *>(QStringLiteral("storyShare")));
        const auto add = server()->waitForFrame(QStringLiteral("statusAdd"));
        QVERIFY(add);
        // The shared text is trimmed, and dot 4 maps to #ef6c00 in storyColors().
        QCOMPARE(add->json.value("text", ""), "Kahve molası ☕");
        QCOMPARE(add->json.value("color", ""), "#ef6c00");
        QTRY_COMPARE(w->overlays()->count(), 0);

        // Every opening starts at blue again.
        QVERIFY(_showTextStatusEditor(w->home));
        QTRY_VERIFY(w->overlays()->top());
        QCOMPARE(w->overlays()->top()->findChild<StoryEditor *>()->colorIndex(), 0);
    }

    void photoStory()
    {
        auto w = openHome();
        HomeListPage *page = w->page(HomeTab::Status);
        const QByteArray png = pngBytes(300, 200, QColor(0xE5, 0x7A, 0x35));
        env.media.dialog->next = {
            PickedFile{QStringLiteral("/tmp/kedi.png"), QStringLiteral("kedi.png"), png.size(), png}};
        // Press-and-hold (right click) always offers the sheet.
        QSignalSpy bars(w->snacks(), &SnackHost::barShown);
        QVERIFY(rightClickRow(page, QStringLiteral("Durumum")));
        QTRY_COMPARE(w->overlays()->count(), 1);
        click(actionRow(w->overlays()->top(), QStringLiteral("Fotoğraf durumu")));
        // The upload sends the raw PNG with kind=status, id=0, the picked name, the token and no
        // enc parameter. The picker is asked for images only.
        QTRY_COMPARE(env.uploads.size(), 1);
        QVERIFY(env.media.dialog->lastImagesOnly);
        const HttpRequest &up = env.uploads.first();
        QCOMPARE(up.queryValue(QStringLiteral("kind")), QStringLiteral("status"));
        QCOMPARE(up.queryValue(QStringLiteral("id")), QStringLiteral("0"));
        QCOMPARE(up.queryValue(QStringLiteral("name")), QStringLiteral("kedi.png"));
        QCOMPARE(up.queryValue(QStringLiteral("token")), QStringLiteral("T1"));
        QVERIFY(!up.query.contains(QStringLiteral("enc=")));
        QCOMPARE(up.body, png);
        QTRY_VERIFY(!bars.isEmpty());
        QCOMPARE(bars.first().at(0).toString(), QStringLiteral("Durum paylaşılıyor…"));
        QCOMPARE(bars.first().at(1).toInt(), 1000);
        // On success, only the 1000 ms "sharing" bar is shown.
        QCOMPARE(bars.size(), 1); // a good upload says nothing more

        // The server's next list holds the photo; the viewer shows it.
        env.files.insert(QStringLiteral("/files/status/kedi.png"), HttpResponse::text(png, 200, "image/png"));
        server()->send(
            {{"t", "statuses"},
             {"mine", json::array({photoJson(41, "/files/status/kedi.png",
                                             tivu::clock().now().toMSecsSinceEpoch() - 2 * 3600000)})},
             {"contacts", json::array()}});
        QTRY_COMPARE(rowNamed(page, QStringLiteral("Durumum"))->subtitle,
                     QStringLiteral("1 durum · dokun, görüntüle"));
        QVERIFY(clickRow(page, QStringLiteral("Durumum")));
        auto *viewer = qobject_cast<StatusViewerScreen *>(w->nav()->top());
        QVERIFY(viewer);
        QTRY_COMPARE(viewer->pictureState(), StatusViewerScreen::Picture::Ready);
        QCOMPARE(viewer->currentImage().size(), QSize(300, 200));
        shoot(w->frame.get(), QStringLiteral("story_photo_viewer"));
    }

    void photoUploadFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("bar");
        QTest::newRow("refused by the server") << 500 << QStringLiteral("Paylaşılamadı: HTTP 500");
        QTest::newRow("too large") << 413 << QStringLiteral("Paylaşılamadı: HTTP 413");
    }
    // A failed upload puts the HTTP status into the bar text. That bar may still be queued behind
    // the "sharing" bar, so both places are checked.
    void photoUploadFailures()
    {
        QFETCH(int, status);
        QFETCH(QString, bar);
        auto w = openHome();
        env.uploadAnswer = HttpResponse::text("no", status);
        env.media.dialog->next = {
            PickedFile{QStringLiteral("/tmp/a.jpg"), QStringLiteral("a.jpg"), 3, "abc"}};
        _pickAndUploadImageStatus(w->home);
        QTRY_COMPARE(env.uploads.size(), 1);
        QTRY_VERIFY(w->snacks()->currentText() == bar || w->snacks()->queuedTexts().contains(bar));
    }

    // An empty picker result counts as cancelled: the dialog is called once, nothing is uploaded
    // and no bar appears.
    void cancelledPickSendsNothing()
    {
        auto w = openHome();
        env.media.dialog->next = {};
        _pickAndUploadImageStatus(w->home);
        QTRY_COMPARE(env.media.dialog->calls, 1);
        settle();
        QVERIFY(env.uploads.isEmpty());
        QVERIFY(!w->snacks()->isShowing());
    }

    // An image url with no served file ends in Failed, yet 51 is still reported. Stepping on to a
    // text story resets the picture state to None and reports 52.
    void failingPictureShowsErrorAndForwardStillWorks()
    {
        ViewerWindow w({item(51, QStringLiteral("image"), QStringLiteral("/files/yok.png")), item(52)},
                       false);
        QTRY_COMPARE(w.viewer->pictureState(), StatusViewerScreen::Picture::Failed);
        QTRY_COMPARE(viewedIds(), QList<qint64>{51});
        shoot(w.frame.get(), QStringLiteral("story_photo_failed"));
        w.tapRight();
        QCOMPARE(w.viewer->index(), 1);
        QCOMPARE(w.viewer->pictureState(), StatusViewerScreen::Picture::None);
        QTRY_COMPARE(viewedIds(), (QList<qint64>{51, 52}));
    }

    // A body that is not an image also ends in Failed. The viewer is an own one (mine = true), so
    // nothing is reported.
    void undecodablePictureFails()
    {
        env.files.insert(QStringLiteral("/files/bozuk.png"), HttpResponse::text("not a picture", 200));
        ViewerWindow w({item(61, QStringLiteral("image"), QStringLiteral("/files/bozuk.png"))}, true);
        QTRY_COMPARE(w.viewer->pictureState(), StatusViewerScreen::Picture::Failed);
        settle();
        QVERIFY(framesOf(server(), "statusView").isEmpty());
    }

    // What "scripts/run --demo" offers: contact stories, a photo story of one's
    // own that comes back in the next list, and who saw it.
    void demoStoriesAreUsable()
    {
        // A separate demo server replaces the env server. The current session is ended and
        // hadState cleared, so the new HomeWindow waits for the demo server's own state.
        FakeServer demoServer;
        QVERIFY(demoServer.isListening());
        DemoAccount demo;
        demo.setShowcase(true);
        demo.install(demoServer);
        _endServerSession();
        svc().hadState = false;
        svc().host = demoServer.host();

        auto w = std::make_unique<HomeWindow>(new HomeScreen);
        QTRY_VERIFY_WITH_TIMEOUT(svc().hadState && svc().connected, 10000);
        w->home->showTab(HomeTab::Status);
        HomeListPage *page = w->page(HomeTab::Status);
        QTRY_COMPARE_WITH_TIMEOUT(titles(page, HomeRow::Kind::Status),
                                  QStringList({"Durumum", "Elif Kaya", "Zeynep Şahin"}), 10000);
        QVERIFY(clickRow(page, QStringLiteral("Elif Kaya")));
        auto *viewer = qobject_cast<StatusViewerScreen *>(w->nav()->top());
        QVERIFY(viewer);
        QVERIFY(demoServer.waitForFrame(QStringLiteral("statusView")));
        QTest::keyClick(viewer->canvas(), Qt::Key_Escape);
        QTRY_COMPARE(w->nav()->top(), w->home);

        const QByteArray png = pngBytes(40, 30, Qt::darkCyan);
        env.media.dialog->next = {
            PickedFile{QStringLiteral("/tmp/deniz.png"), QStringLiteral("deniz.png"), png.size(), png}};
        // The picked photo goes to the demo server's /upload and comes back as the only own story,
        // then its viewers sheet shows two. A text story added afterwards becomes the first of two
        // own stories.
        _pickAndUploadImageStatus(w->home);
        QVERIFY(demoServer.waitForHttp(QStringLiteral("/upload")));
        QTRY_COMPARE_WITH_TIMEOUT(svc().myStatuses.size(), 1, 10000);
        QVERIFY(clickRow(page, QStringLiteral("Durumum")));
        viewer = qobject_cast<StatusViewerScreen *>(w->nav()->top());
        QVERIFY(viewer && viewer->mine());
        QTRY_COMPARE_WITH_TIMEOUT(viewer->pictureState(), StatusViewerScreen::Picture::Ready, 10000);
        Overlay *sheet = viewer->_showViewers();
        QVERIFY(sheet);
        QTRY_VERIFY_WITH_TIMEOUT(hasLabel(sheet, QStringLiteral("2 kişi görüntüledi")), 10000);
        // A text story joins the own ones as one story.
        svc().addTextStatus(QStringLiteral("Demo"), QStringLiteral("#1565c0"));
        QTRY_COMPARE_WITH_TIMEOUT(svc().myStatuses.size(), 2, 10000);
        QCOMPARE(svc().myStatuses.first().text, QStringLiteral("Demo"));

        // The window and session are ended, and the demo server's clients are awaited, before
        // demoServer leaves scope.
        w.reset();
        _endServerSession();
        QVERIFY(demoServer.waitForNoClients());
    }
};

TIVU_TEST_MAIN(TestStories)
#include "tst_stories.moc"
