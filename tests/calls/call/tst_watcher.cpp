// The incoming-call watcher and the calls tab on a real home screen against
// the fake server: offers and rings become pages (or a busy reply) once per
// call id; the tab's buttons, sheets and message bars.
#include "calls/call/call_fakes.h"
#include "calls/call/call_screen.h"
#include "calls/call/call_texts.h"
#include "calls/call/call_watcher.h"
#include "calls/call/calls_tab.h"
#include "install_routes.h"
#include "messaging/home_test_util.h"
#include "platform/desktop/desktop_file_dialog.h"
#include "support/fake_media.h"
#include "ui/frame/overlay_host.h"
#include "ui/frame/routes.h"
#include "ui/scaffolds/dialogs.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>

using namespace tivu;
using namespace tivu::test;

namespace
{

// Builds a one-to-one callOffer record as the fake server sends it, with chatId defaulting to 12.
// Tests erase or retype single keys of it to build malformed variants, and compare page->args()
// against its caller name, video flag and SDP.
json offer(const char *callId, qint64 chatId = 12)
{
    return {{"t", "callOffer"},     {"callId", callId}, {"chatId", chatId},
            {"fromName", "Zeynep"}, {"video", true},    {"sdp", {{"type", "offer"}, {"sdp", "v=0"}}}};
}

// Builds a voice-only groupCallRing for group 5. rings_data derives each of its rows from this
// record by removing or retyping one key.
json ring(const char *callId)
{
    return {{"t", "groupCallRing"},
            {"callId", callId},
            {"groupId", 5},
            {"groupName", "Proje Ekibi"},
            {"video", false}};
}

} // namespace

// Each slot builds its own HomeWindow through openHome. init clears the fake service's pending
// records, reinstalls the media and RTC fakes, and calls CallWatcher::forgetSeenCallIds, so ids
// such as "g1" or "m1" reused by another test still count as new.
class TstCallWatcher : public QObject
{
    Q_OBJECT

    HomeEnv env;
    // Owns the window under test. cleanup resets it before env.finish, so call pages and the
    // watcher go away while the fake server still runs.
    std::unique_ptr<HomeWindow> win;
    // Every GroupCallArgs given to the groupCallPage route that initTestCase installs. Group calls
    // are checked through these arguments rather than through real pages.
    QList<GroupCallArgs> opened;
    // Filled both by the route hook and by the pagesChanged listener, so a test can see whether
    // the group route ran before or after a call page existed.
    QStringList order; // "group" or "call" as pages open

    // Builds the home screen and waits up to 10 s until the fake service has had state and is
    // connected.
    void openHome()
    {
        win = std::make_unique<HomeWindow>(new HomeScreen);
        // The lambda confines the macro's early return on failure to itself, so the listener below
        // is still connected.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(svc().hadState && svc().connected, 10000); }();
        connect(win->nav(), &Navigator::pagesChanged, this, [this] {
            // Only the top page is checked on each change, so a call page buried under others adds
            // nothing here.
            if (qobject_cast<CallScreen *>(win->nav()->top()))
                order << QStringLiteral("call");
        });
    }
    // Null when the Calls tab page is not a CallsTab. The first test checks this before using the
    // watcher.
    CallsTab *tab() const { return qobject_cast<CallsTab *>(win->home->tabPage(HomeTab::Calls)); }
    // Walks the whole navigator stack from the bottom, so call pages under other pages count too,
    // in stack order.
    QList<CallScreen *> callPages() const
    {
        QList<CallScreen *> out;
        for (int i = 0; i < win->nav()->depth(); ++i)
            if (auto *c = qobject_cast<CallScreen *>(win->nav()->pageAt(i)))
                out << c;
        return out;
    }
    // Waits until the record has reached the service and its listeners.
    void arrived(const json &record)
    {
        // The whole JSON is compared, and either pending slot may match, so one helper serves both
        // offers and rings. settle then lets the queued listener work finish before the test
        // asserts.
        QTRY_VERIFY_WITH_TIMEOUT(svc().pendingCall == record || svc().pendingGroupCall == record, 10000);
        settle();
    }

private Q_SLOTS:
    // Runs once for the class. The 50 ms ringer pulse keeps ringing pages cheap. The group route
    // is replaced by a recorder that writes "group after call" when a call page already exists;
    // the win check covers a route fired while no window is built.
    void initTestCase()
    {
        env.start(this);
        installCallsRoutes();
        CallRinger::setPulseIntervalMs(50);
        routes().groupCallPage = [this](QWidget *, const GroupCallArgs &a) {
            opened << a;
            order << (win && !callPages().isEmpty() ? QStringLiteral("group after call")
                                                    : QStringLiteral("group"));
        };
    }
    // hadState is cleared so openHome waits for this test's own state rather than the last one's.
    // Both pending records are emptied so nothing from a previous test is delivered again.
    void init()
    {
        env.reset();
        svc().hadState = false;
        svc().pendingCall.reset();
        svc().pendingGroupCall.reset();
        FakeMedia::install();
        ScriptedRtc::install();
        opened.clear();
        order.clear();
        CallWatcher::forgetSeenCallIds();
    }
    // The window goes first, then the wait for inCall to drop, so no call from this test is still
    // live when the next begins.
    void cleanup()
    {
        win.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!inCall, 10000);
        env.finish();
    }

    // Offer without a fromName: the page shows "?" and copies chat id, video flag, call id and SDP
    // unchanged from the record. Re-notifying listeners with the same pending record must neither
    // open a second page nor send callBusy to the ringing one. After the decline the id is still
    // remembered, so the still-pending record opens nothing.
    void sameOfferOnceAndFallbacks()
    {
        openHome();
        QVERIFY(tab());
        QVERIFY(tab()->watcher());
        json o = offer("c1");
        o.erase("fromName");
        env.server->send(o);
        QTRY_COMPARE_WITH_TIMEOUT(callPages().size(), 1, 10000);
        CallScreen *page = callPages().first();
        QCOMPARE(page->args().fromName, QStringLiteral("?"));
        QVERIFY(!page->args().outgoing);
        QCOMPARE(page->args().chatId, 12);
        QVERIFY(page->args().video);
        QCOMPARE(page->args().callId, QStringLiteral("c1"));
        QCOMPARE(page->args().sdp, std::optional<json>(o["sdp"]));
        QVERIFY(page->isRinging());
        // Every later notification carries the same record: no second page.
        svc().notifyListeners();
        settle();
        QCOMPARE(callPages().size(), 1);
        // A ringing page for the same id is not treated as a running call: no busy reply goes out.
        QVERIFY(framesOf(env.server, "callBusy").isEmpty());
        page->_decline();
        QTRY_COMPARE_WITH_TIMEOUT(callPages().size(), 0, 10000);
        // The record is still pending after the page closed. This shows the id stays remembered
        // beyond the page's life.
        svc().notifyListeners();
        settle();
        QCOMPARE(callPages().size(), 0);
    }

    // Runs the busy check once under a one-to-one live call and once under a group one.
    void offerDuringCallAnswersBusy_data()
    {
        QTest::addColumn<bool>("group");
        QTest::newRow("one-to-one call") << false;
        QTest::newRow("group call") << true;
    }
    // While a LiveCallPage exists, an offer from chat 30 gets exactly one callBusy frame carrying
    // only t, chatId and callId, and no page. A ring during the call opens nothing and sends
    // nothing. missedCalls is expected to reach 2, once for the offer answered busy and once for
    // the ring.
    void offerDuringCallAnswersBusy()
    {
        QFETCH(bool, group);
        openHome();
        auto live = std::make_unique<LiveCallPage>(group);
        // Clearing first means waitForFrame can only find a reply to this offer.
        env.server->clearFrames();
        env.server->send(offer("busy-1", 30));
        const auto busy = env.server->waitForFrame(QStringLiteral("callBusy"), 10000);
        QVERIFY(busy);
        QCOMPARE(busy->json, json({{"t", "callBusy"}, {"chatId", 30}, {"callId", "busy-1"}}));
        QCOMPARE(callPages().size(), 0);
        // A ring during the call opens nothing and sends nothing.
        env.server->clearFrames();
        env.server->send(ring("g-busy"));
        arrived(ring("g-busy"));
        QVERIFY(opened.isEmpty());
        QCOMPARE(framesOf(env.server, "callBusy").size(), 0);
        QCOMPARE(svc().missedCalls, 2);
        // Handled once: after the call the same records open nothing.
        live.reset();
        svc().notifyListeners();
        settle();
        QCOMPARE(callPages().size(), 0);
        QVERIFY(opened.isEmpty());
    }

    // remembered says whether the watcher stores the id. A missing, fractional or 300-character
    // call id is not stored. A valid id whose other fields have the wrong type or size is stored,
    // although no page opens.
    void malformedOffers_data()
    {
        QTest::addColumn<json>("record");
        QTest::addColumn<bool>("remembered");
        const auto without = [](const char *key) {
            json o = offer("m1");
            o.erase(key);
            return o;
        };
        const auto with = [](const char *key, json v) {
            json o = offer("m1");
            o[key] = std::move(v);
            return o;
        };
        QTest::newRow("no chat id") << without("chatId") << true;
        QTest::newRow("no call id") << without("callId") << false;
        QTest::newRow("call id a fraction") << with("callId", 7.5) << false;
        QTest::newRow("huge call id") << with("callId", std::string(300, 'x')) << false;
        QTest::newRow("chat id a text") << with("chatId", "12") << true;
        QTest::newRow("chat id a fraction") << with("chatId", 12.5) << true;
        QTest::newRow("name a number") << with("fromName", 3) << true;
        QTest::newRow("huge name") << with("fromName", std::string(5000, 'n')) << true;
        QTest::newRow("video a text") << with("video", "yes") << true;
        QTest::newRow("sdp a text") << with("sdp", "v=0") << true;
    }
    // A live call runs during each row, so the test also shows a malformed offer gets no busy
    // reply.
    void malformedOffers()
    {
        QFETCH(json, record);
        QFETCH(bool, remembered);
        openHome();
        // Also while a call runs: nothing is answered for a malformed record.
        auto live = std::make_unique<LiveCallPage>(false);
        env.server->send(record);
        arrived(record);
        QCOMPARE(callPages().size(), 0);
        QVERIFY(framesOf(env.server, "callBusy").isEmpty());
        // Distinguishes rows rejected before the id was read from rows rejected after it was
        // accepted.
        QCOMPARE(tab()->watcher()->lastCallId().has_value(), remembered);
        live.reset();
        svc().notifyListeners();
        settle();
        QCOMPARE(callPages().size(), 0);
    }

    // Missing keys fall back: no groupName gives "Grup", no groupId gives 0. A missing call id, a
    // text groupId or a numeric video flag opens nothing. An absent key is tolerated; a wrong type
    // is not.
    void rings_data()
    {
        QTest::addColumn<json>("record");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<qint64>("groupId");
        QTest::addColumn<QString>("groupName");
        json r = ring("g1");
        QTest::newRow("full") << r << true << qint64(5) << "Proje Ekibi";
        json noName = r;
        noName.erase("groupName");
        QTest::newRow("no name") << noName << true << qint64(5) << "Grup";
        json noGroup = r;
        noGroup.erase("groupId");
        QTest::newRow("no group") << noGroup << true << qint64(0) << "Proje Ekibi";
        json noId = r;
        noId.erase("callId");
        QTest::newRow("no call id") << noId << false << qint64(0) << "";
        json badGroup = r;
        badGroup["groupId"] = "5";
        QTest::newRow("group id a text") << badGroup << false << qint64(0) << "";
        json badVideo = r;
        badVideo["video"] = 1;
        QTest::newRow("video a number") << badVideo << false << qint64(0) << "";
    }
    // The record is delivered on arrival and once more by notifyListeners, yet at most one route
    // call is expected, so rings are also handled once per call id.
    void rings()
    {
        QFETCH(json, record);
        QFETCH(bool, opens);
        QFETCH(qint64, groupId);
        QFETCH(QString, groupName);
        openHome();
        env.server->send(record);
        arrived(record);
        svc().notifyListeners();
        settle();
        QCOMPARE(opened.size(), opens ? 1 : 0);
        if (opens) {
            QVERIFY(!opened[0].outgoing);
            QCOMPARE(opened[0].groupId, groupId);
            QCOMPARE(opened[0].groupName, groupName);
            QCOMPARE(opened[0].callId, QStringLiteral("g1"));
            QVERIFY(!opened[0].video);
        }
    }

    void numericCallIdAndOldOffersAgain()
    {
        openHome();
        // A numeric call id is its decimal text, on the page and in its replies.
        json numeric = offer("x");
        // 1700000000123456 is sent as a JSON number. The page and the later callEnd both use its
        // decimal text, "1700000000123456".
        numeric["callId"] = 1700000000123456;
        env.server->send(numeric);
        QTRY_COMPARE_WITH_TIMEOUT(callPages().size(), 1, 10000);
        QCOMPARE(callPages().first()->args().callId, QStringLiteral("1700000000123456"));
        json end = {{"t", "callEnd"}, {"callId", 1700000000123456}, {"chatId", 12}};
        env.server->send(end);
        // The callEnd carrying the same numeric id matches the ringing page and closes it.
        QTRY_COMPARE_WITH_TIMEOUT(callPages().size(), 0, 10000);

        // A call runs; another offer gets its busy reply; the running call's
        // offer delivered again gets none, and neither does the other one.
        env.server->send(offer("run-1"));
        QTRY_COMPARE_WITH_TIMEOUT(callPages().size(), 1, 10000);
        // inCall is checked without waiting, so accepting sets it before _accept returns.
        callPages().first()->_accept();
        QVERIFY(inCall);
        env.server->clearFrames();
        env.server->send(offer("other", 30));
        // The first "other" offer gets the one busy reply this section expects.
        QVERIFY(env.server->waitForFrame(QStringLiteral("callBusy"), 10000));
        env.server->send(offer("run-1"));
        arrived(offer("run-1"));
        env.server->send(offer("other", 30));
        arrived(offer("other", 30));
        // Exactly one busy frame in all: neither the repeated "other" nor the running call's own
        // "run-1" is answered again.
        QCOMPARE(framesOf(env.server, "callBusy").size(), 1);
        QCOMPARE(framesOf(env.server, "callBusy").first().json["callId"], "other");
        QCOMPARE(callPages().size(), 1);
        callPages().first()->_hangUp();
        QTRY_VERIFY_WITH_TIMEOUT(!inCall, 10000);
    }

    // newCallId(7) yields "<microseconds>-7". The part before the first '-' must lie within
    // 60,000,000 µs of the clock times 1000. Across 20 ids, at least one must not be a multiple of
    // 1000; 1700000000123456 passes that check, 1700000000123000 alone would not.
    void callIdsInMicroseconds()
    {
        // Whole microseconds of the clock, not milliseconds with three zeros.
        bool finerThanMs = false;
        for (int i = 0; i < 20; ++i) {
            const QString id = newCallId(7);
            QVERIFY(id.endsWith(QLatin1String("-7")));
            const qint64 us = id.section(QLatin1Char('-'), 0, 0).toLongLong();
            QVERIFY(qAbs(us - QDateTime::currentMSecsSinceEpoch() * 1000) < 60'000'000);
            finerThanMs = finerThanMs || us % 1000 != 0;
        }
        QVERIFY(finerThanMs);
    }

    // A text dialog with typed input and a popup menu are open when the offer arrives. The ring
    // closes the popup, hides the overlay host, and leaves the accept button hit-testable. After
    // hang-up, the same dialog returns with its text intact.
    void ringComesAboveDialogsAndMenus()
    {
        openHome();
        // A dialog with something typed, and a menu, are open when the call comes.
        TextInputDialog prompt;
        prompt.title = QStringLiteral("Grup adı");
        QPointer<Overlay> dialog = showTextInputDialog(win->overlays(), prompt, [](const QString &) {});
        QVERIFY(dialog);
        auto *field = dialog->findChild<QLineEdit *>();
        QVERIFY(field);
        QTest::keyClicks(field, QStringLiteral("Yarim kalan"));
        auto *menu = new QMenu(win->frame.get());
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(QStringLiteral("Sil"));
        menu->popup(win->frame->mapToGlobal(QPoint(40, 40)));
        // The menu must really be the active popup before the offer, or the later check that it
        // went away would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget(), 10000);

        env.server->send(offer("on-top"));
        QTRY_COMPARE_WITH_TIMEOUT(callPages().size(), 1, 10000);
        CallScreen *page = callPages().first();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), 10000);
        QVERIFY(!win->overlays()->isVisible());
        auto *accept = page->findChild<QAbstractButton *>(QStringLiteral("acceptButton"));
        QVERIFY(accept);
        // What is drawn at the button is the button, not the dialog's scrim.
        const QPoint centre = accept->mapTo(win->frame.get(), accept->rect().center());
        // childAt at the button's centre finds no scrim or overlay widget above the page.
        QCOMPARE(win->frame->childAt(centre), accept);
        shoot(win->frame.get(), QStringLiteral("call_ring_above_dialog"));
        QTest::mouseClick(accept, Qt::LeftButton);
        QVERIFY(page->isAccepted());
        page->_hangUp();
        QTRY_COMPARE_WITH_TIMEOUT(callPages().size(), 0, 10000);
        // The dialog comes back as it was.
        QTRY_VERIFY_WITH_TIMEOUT(win->overlays()->isVisible(), 10000);
        // The QPointer is still set and the dialog not closed: the ring hid the dialog rather than
        // destroying it.
        QVERIFY(dialog && !dialog->isClosed());
        QCOMPARE(field->text(), QStringLiteral("Yarim kalan"));
        dialog->close();
    }

    // Whatever opens during the call, what the ring put aside waits for the last call page.
    void setAsideDialogsStayAsideDuringTheCall()
    {
        openHome();
        TextInputDialog prompt;
        prompt.title = QStringLiteral("Grup adı");
        // This dialog is open before the ring; it is the one the ring sets aside.
        QPointer<Overlay> held = showTextInputDialog(win->overlays(), prompt, [](const QString &) {});
        QVERIFY(held);
        env.server->send(offer("aside"));
        QTRY_COMPARE_WITH_TIMEOUT(callPages().size(), 1, 10000);
        CallScreen *page = callPages().first();
        QVERIFY(!held->isVisible());
        // Something opens an overlay of its own over the call: it shows, alone.
        TextInputDialog other;
        other.title = QStringLiteral("Başka");
        // An overlay opened during the call shows and becomes top, while the set-aside one stays
        // hidden.
        QPointer<Overlay> during = showTextInputDialog(win->overlays(), other, [](const QString &) {});
        QVERIFY(during);
        QTRY_VERIFY_WITH_TIMEOUT(during->isVisible(), 10000);
        QVERIFY(!held->isVisible());
        QCOMPARE(win->overlays()->top(), during.data());
        during->close();
        // The QPointer turns null once the closed overlay is deleted.
        QTRY_VERIFY_WITH_TIMEOUT(!during, 10000);
        // Nothing covers the call again: the answer button is what is under the pointer.
        QVERIFY(!win->overlays()->isVisible());
        QVERIFY(!held->isVisible());
        auto *accept = page->findChild<QAbstractButton *>(QStringLiteral("acceptButton"));
        QVERIFY(accept);
        QCOMPARE(win->frame->childAt(accept->mapTo(win->frame.get(), accept->rect().center())), accept);
        page->_decline();
        QTRY_COMPARE_WITH_TIMEOUT(callPages().size(), 0, 10000);
        // Only after the last call page is gone does the held dialog reappear and become top
        // again.
        QTRY_VERIFY_WITH_TIMEOUT(held && held->isVisible(), 10000);
        QCOMPARE(win->overlays()->top(), held.data());
        held->close();
    }

    // The desktop file picker is a separate modal window. The ring hides it so no modal window
    // blocks the page, and brings it back after the decline. The callback has not run while it was
    // hidden.
    void ringComesAboveTheFilePicker()
    {
        openHome();
        // The picker is a window of its own, modal to the app's window.
        DesktopFileDialog picker;
        int answers = 0;
        picker.pickFiles(win->frame.get(), false, false, false, win->frame.get(),
                         [&answers](const QList<PickedFile> &) { ++answers; });
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::modalWindow(), 10000);
        QPointer<QWindow> pickerWindow = QGuiApplication::modalWindow();

        env.server->send(offer("over-picker"));
        QTRY_COMPARE_WITH_TIMEOUT(callPages().size(), 1, 10000);
        CallScreen *page = callPages().first();
        // Nothing blocks the answer buttons while it rings.
        QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::modalWindow(), 10000);
        // Hidden, not destroyed: the QPointer to the window survives.
        QVERIFY(pickerWindow && !pickerWindow->isVisible());
        page->_decline();
        QTRY_COMPARE_WITH_TIMEOUT(callPages().size(), 0, 10000);
        // The picker comes back, still open, and nothing was picked or cancelled.
        QTRY_VERIFY_WITH_TIMEOUT(pickerWindow && pickerWindow->isVisible(), 10000);
        QCOMPARE(QGuiApplication::modalWindow(), pickerWindow.data());
        QCOMPARE(answers, 0);
        // Cancels the picker by rejecting each visible top-level QDialog. The answer count then
        // goes from 0 to 1, so cancelling reaches the callback exactly once.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible())
                dialog->reject();
        QTRY_COMPARE_WITH_TIMEOUT(answers, 1, 10000);
    }

    // With a lock layer set, the offer still opens a ringing page, but childAt at the accept
    // button's centre finds the lock widget.
    void ringWaitsBehindTheLock()
    {
        openHome();
        auto *lock = new QWidget;
        lock->setObjectName(QStringLiteral("lock"));
        win->frame->setLockLayer(lock);
        QVERIFY(win->frame->isLocked());
        env.server->send(offer("locked"));
        QTRY_COMPARE_WITH_TIMEOUT(callPages().size(), 1, 10000);
        CallScreen *page = callPages().first();
        // The ring plays; the lock stays above the call.
        QVERIFY(page->isRinging());
        auto *accept = page->findChild<QAbstractButton *>(QStringLiteral("acceptButton"));
        const QPoint centre = accept->mapTo(win->frame.get(), accept->rect().center());
        QCOMPARE(win->frame->childAt(centre), lock);
        page->_decline();
        QTRY_COMPARE_WITH_TIMEOUT(callPages().size(), 0, 10000);
        // Removes the lock so that cleanup and later tests see an unlocked frame.
        win->frame->setLockLayer(nullptr);
    }

    // Both records are pending before the window exists and are handled once it is shown.
    void groupRecordLookedAtFirstAndAfterFirstFrame()
    {
        // Both records wait from before the home screen: its first frame opens them.
        svc().pendingCall = offer("early");
        svc().pendingGroupCall = ring("early-g");
        openHome();
        QTRY_COMPARE_WITH_TIMEOUT(callPages().size(), 1, 10000);
        // Holding just "group" shows the group route ran while no call page existed; the listener
        // connected at the end of openHome recorded no call page.
        QCOMPARE(order, QStringList{QStringLiteral("group")});
        callPages().first()->_decline();
        QTRY_COMPARE_WITH_TIMEOUT(callPages().size(), 0, 10000);
    }

    // Contacts, groups and channels are emptied so the empty-history labels and both "nothing to
    // call" paths appear. Voice opens a "Önce bir kişi ekle" sheet that Escape closes. The group
    // button shows a 2000 ms message bar and never reaches the route.
    void tabButtonsAndSheets()
    {
        env.state["contacts"] = json::array();
        env.state["groups"] = json::array();
        env.state["channels"] = json::array();
        openHome();
        win->home->showTab(HomeTab::Calls);
        settle();
        QVERIFY(hasLabel(tab(), calltexts::callNoHistory()));
        QVERIFY(hasLabel(tab(), calltexts::callNoHistoryHint()));
        QAbstractButton *voice = buttonWithText(tab(), QStringLiteral("Sesli arama"));
        QAbstractButton *video = buttonWithText(tab(), QStringLiteral("Görüntülü"));
        QAbstractButton *group = buttonWithText(tab(), QStringLiteral("Grup araması"));
        QVERIFY(voice && video && group);
        QCOMPARE(voice->width(), group->width());
        shoot(win->frame.get(), QStringLiteral("calls_tab"));
        // Made when the tab is first shown, the buttons still follow the tab bar in the tab order.
        win->home->tabBar()->setFocus();
        // Each Tab press must land on the next call button right after the tab bar, in voice,
        // video, group order.
        for (QAbstractButton *b : {voice, video, group}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), b);
        }

        click(voice);
        QTRY_VERIFY_WITH_TIMEOUT(hasLabel(win->overlays(), QStringLiteral("Önce bir kişi ekle")), 10000);
        shoot(win->frame.get(), QStringLiteral("calls_tab_no_contacts"));
        // Escape goes to the focused widget, or to the frame when nothing has focus.
        QTest::keyClick(win->frame->focusWidget() ? win->frame->focusWidget() : win->frame.get(),
                        Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!hasLabel(win->overlays(), QStringLiteral("Önce bir kişi ekle")), 10000);

        click(group);
        QTRY_COMPARE_WITH_TIMEOUT(win->snacks()->currentText(), QStringLiteral("Önce bir grup oluştur"),
                                  10000);
        QCOMPARE(win->snacks()->currentDuration(), 2000);
        QVERIFY(opened.isEmpty());
    }

    // Video opens the contact chooser, and picking Ali starts an outgoing video call to chat 7.
    // Its id has the newCallId form: 16 or more digits then "-7". A group call started meanwhile
    // only shows a message bar. The group chooser then lists groups before channels.
    void tabStartsCalls()
    {
        openHome();
        win->home->showTab(HomeTab::Calls);
        settle();
        click(buttonWithText(tab(), QStringLiteral("Görüntülü")));
        QTRY_VERIFY_WITH_TIMEOUT(buttonWithText(win->overlays(), QStringLiteral("Ali")), 10000);
        shoot(win->frame.get(), QStringLiteral("calls_tab_contacts"));
        click(buttonWithText(win->overlays(), QStringLiteral("Ali")));
        QTRY_COMPARE_WITH_TIMEOUT(callPages().size(), 1, 10000);
        CallScreen *page = callPages().first();
        QVERIFY(page->args().outgoing);
        QVERIFY(page->args().video);
        QCOMPARE(page->args().chatId, 7);
        QCOMPARE(page->args().fromName, QStringLiteral("Ali"));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{16,}-7$")).match(page->args().callId).hasMatch());
        QVERIFY(inCall);

        // A group call while in a call: the bar and nothing else.
        startGroupCall(win->home, 5, QStringLiteral("Proje Ekibi"), false);
        QTRY_COMPARE_WITH_TIMEOUT(win->snacks()->currentText(), QStringLiteral("Zaten bir aramadasın"),
                                  10000);
        QVERIFY(opened.isEmpty());
        page->_hangUp();
        QTRY_VERIFY_WITH_TIMEOUT(!inCall, 10000);

        // The group chooser: groups, then channels; always a voice call.
        click(buttonWithText(tab(), QStringLiteral("Grup araması")));
        QTRY_VERIFY_WITH_TIMEOUT(hasLabel(win->overlays(), QStringLiteral("Grup araması başlat")), 10000);
        QStringList names;
        // Collects the text of visible, non-empty buttons in findChildren order, which the
        // expected list relies on.
        for (QAbstractButton *b : win->overlays()->findChildren<QAbstractButton *>())
            if (b->isVisibleTo(win->overlays()) && !b->text().isEmpty())
                names << b->text();
        QCOMPARE(names, (QStringList{QStringLiteral("Proje Ekibi"), QStringLiteral("Aile"),
                                     QStringLiteral("Şirket Duyuruları")}));
        shoot(win->frame.get(), QStringLiteral("calls_tab_groups"));
        click(buttonWithText(win->overlays(), QStringLiteral("Şirket Duyuruları")));
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 10000);
        QVERIFY(opened[0].outgoing);
        QCOMPARE(opened[0].groupId, 9);
        QVERIFY(!opened[0].video);
        // An outgoing group call reaches the route with an empty callId, unlike the one-to-one
        // call above.
        QVERIFY(opened[0].callId.isEmpty());
    }

    // installCallsRoutes fills both routes. call passes its given id through unchanged, and
    // startGroupCall passes video true and the group name straight to the group route.
    void conversationTargets()
    {
        openHome();
        const Routes &t = routes();
        QVERIFY(t.call && t.startGroupCall);
        t.call(win->home, 12, QStringLiteral("Zeynep"), false, QStringLiteral("x-12"));
        QTRY_COMPARE_WITH_TIMEOUT(callPages().size(), 1, 10000);
        QCOMPARE(callPages().first()->args().callId, QStringLiteral("x-12"));
        callPages().first()->_hangUp();
        QTRY_VERIFY_WITH_TIMEOUT(!inCall, 10000);
        t.startGroupCall(win->home, 3, QStringLiteral("Aile"), true);
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 10000);
        QVERIFY(opened[0].video);
        QCOMPARE(opened[0].groupName, QStringLiteral("Aile"));
    }
};

TIVU_TEST_MAIN(TstCallWatcher)
#include "tst_watcher.moc"
