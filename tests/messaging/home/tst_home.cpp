// The home screen against the fake server: connecting after sign-in, the header
// and offline banner, tab badges, what reaching a tab sends, the shared filter,
// the floating button, the drawer, presence from the window's lifecycle and
// sign-out. Also saves pictures of every tab, the drawer and the banner.
#include "messaging/home_test_util.h"

#include "auth/sign_in/login_screen.h"
#include "core/service/first_frame.h"
#include "install_routes.h"
#include "messaging/home/chat_list_view.h"
#include "messaging/home/groups_page.h"
#include "messaging/home/home_actions.h"
#include "messaging/home/status_page.h"
#include "tivu_app.h"
#include "ui/frame/drawer.h"
#include "ui/frame/routes.h"
#include "ui/style/icons.h"
#include "ui/widgets/chat_row_delegate.h"
#include "ui/widgets/floating_button.h"
#include "ui/widgets/icon_button.h"

#include <QScopeGuard>
#include <QScrollBar>
#include <QTextEdit>

using namespace tivu;
using namespace tivu::test;

namespace
{

// Looks only at the topmost overlay and at a QTextEdit named "linkText" inside it. A missing host,
// overlay or box gives an empty string, so a dialog that never opened fails the comparison instead
// of crashing.
QString textOfLinkDialog(OverlayHost *host)
{
    Overlay *o = host ? host->top() : nullptr;
    auto *box = o ? o->findChild<QTextEdit *>(QStringLiteral("linkText")) : nullptr;
    return box ? box->toPlainText() : QString();
}

// The standard tabs and one more, as a later calls page would bring it.
QList<HomeTabEntry> tabsWithCalls()
{
    // Starts from the standard list, so the extra entry always lands last. Tests find its index
    // with indexOf rather than assuming a position.
    QList<HomeTabEntry> tabs = homeTabs();
    // The count lambda reads svc().missedCalls, so the badge follows that field once listeners are
    // notified. The page factory returns a plain empty QWidget, and the remaining members are left
    // empty.
    tabs << HomeTabEntry{HomeTab::Calls,
                         QStringLiteral("Aramalar"),
                         QStringLiteral("phone"),
                         [] { return svc().missedCalls; },
                         [] { return new QWidget; },
                         {},
                         {},
                         {}};
    return tabs;
}

} // namespace

// Each test runs against the shared env. init resets it before every test and cleanup finishes it
// after, so fake-server state and service flags do not leak from one test into the next.
class TestHome : public QObject
{
    Q_OBJECT

    HomeEnv env;

    // Builds the window without waiting for anything. Tests that need the server's state poll for
    // it themselves, and tests that hold the first frame rely on nothing having connected yet.
    std::unique_ptr<HomeWindow> open(QList<HomeTabEntry> tabs = homeTabs())
    {
        auto w = std::make_unique<HomeWindow>(new HomeScreen(std::move(tabs)));
        return w;
    }
    // Shown and filled by the opening "state".
    std::unique_ptr<HomeWindow> openConnected(QList<HomeTabEntry> tabs = homeTabs())
    {
        // Delegates to openConnectedHome, which hands the window back only after the connection
        // and the opening state have arrived.
        return openConnectedHome(new HomeScreen(std::move(tabs)));
    }

private Q_SLOTS:
    // Starts the environment once for the whole class, with this object as its owner.
    void initTestCase() { env.start(this); }
    void init()
    {
        env.reset();
        // Clearing hadState makes any later wait on it observe this test's own state message, not
        // one left over from an earlier test.
        svc().hadState = false;
    }
    void cleanup() { env.finish(); }

    // Goes through the full app rather than a HomeWindow, so the path from stored token, through
    // the gate, to the registered home screen is what gets tested.
    void signInOpensHomeAndConnects()
    {
        // A stored session: the gate goes straight to the registered home screen.
        installMessagingRoutes();
        // Writing a token is what makes the gate see a stored session and skip the sign-in page.
        SecretStore::instance().write(authkey::token, QStringLiteral("T7"));
        auto app = std::make_unique<TivuApp>();
        app->resize(420, 760);
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
        QTRY_VERIFY(qobject_cast<HomeScreen *>(app->navigator()->top()));
        auto *home = qobject_cast<HomeScreen *>(app->navigator()->top());
        QVERIFY(server()->waitForClients(1));
        // The socket must carry the stored token as a "token" query value; the last connection is
        // checked because earlier tests may have left connections in the server's list.
        QCOMPARE(server()->connections().last().queryValue(QStringLiteral("token")), QStringLiteral("T7"));

        // The first frame after "state" already shows the teal dot and no banner.
        QTRY_VERIFY(svc().connected);
        // settle lets pending layout and painting finish, so the grab below reflects the connected
        // state.
        settle();
        QCOMPARE(home->connectionDotColor(), QColor(0x2F, 0xA3, 0x9A));
        QVERIFY(!home->isOfflineBannerShown());
        QWidget *dot = home->findChild<QWidget *>(QStringLiteral("connectionDot"));
        QVERIFY(dot);
        // Sampling the centre pixel of the grabbed dot checks the painted colour, not just the
        // value connectionDotColor reports.
        const QImage img = dot->grab().toImage();
        QCOMPARE(img.pixelColor(img.width() / 2, img.height() / 2).rgb(), QColor(0x2F, 0xA3, 0x9A).rgb());
        QCOMPARE(home->headerName(), QStringLiteral("@ayse"));
        // Depth 1 means the home screen replaced the gate instead of being pushed on top of it,
        // which is why no back button is shown.
        QCOMPARE(app->navigator()->depth(), 1);
        QVERIFY(!home->isBackShown());
    }

    // At a start the socket opens right after the first frame, not while the
    // page is built.
    void aStartConnectsAfterItsFirstFrame()
    {
        // Counting before opening means connections from earlier tests do not count toward this
        // one.
        const qsizetype before = server()->connections().size();
        // While the first frame is held, opening the home must not touch the socket.
        first_frame::hold();
        auto w = open();
        // Gives any early connection 100 ms to show up before the count is compared.
        QTest::qWait(100);
        QCOMPARE(server()->connections().size(), before);
        QVERIFY(!svc().connected);
        // Releasing the frame is what lets the deferred connection go out.
        first_frame::release();
        QTRY_VERIFY(server()->connections().size() > before);
        QTRY_VERIFY(svc().connected);
    }

    void offlineShowsBannerAndOrangeDot()
    {
        auto w = openConnected();
        QVERIFY(!w->home->isOfflineBannerShown());
        // Refusing new connections keeps reconnection attempts failing, so the offline state
        // lasts. closeClients then drops the socket that is currently open.
        QVERIFY(server()->setRefuseConnections(true));
        server()->closeClients();
        QTRY_VERIFY(w->home->isOfflineBannerShown());
        QCOMPARE(w->home->connectionDotColor(), QColor(0xE5, 0x7A, 0x35));
        // The tabs stay usable.
        w->home->showTab(HomeTab::Groups);
        QCOMPARE(w->home->currentTab(), HomeTab::Groups);
        w->home->showTab(HomeTab::Chats);
        // The picture is taken with the chats tab showing, after the detour through Groups.
        shoot(w->frame.get(), QStringLiteral("home_offline"));
        // Accepting connections again lets the client reconnect, and the banner and dot must
        // return to the connected look.
        QVERIFY(server()->setRefuseConnections(false));
        QTRY_VERIFY(!w->home->isOfflineBannerShown());
        QCOMPARE(w->home->connectionDotColor(), QColor(0x2F, 0xA3, 0x9A));
    }

    void stateFillsListsInServerOrder()
    {
        auto w = openConnected();
        HomeListPage *chats = w->page(HomeTab::Chats);
        // The expected order is the order the fake server sends, not alphabetical, so the list
        // must keep server order.
        QCOMPARE(titles(chats), QStringList({"Zeynep", "Ali", "Mehmet"}));
        // Passing a kind restricts the titles to that kind of row, so the assistant row is checked
        // apart from the chats.
        QCOMPARE(titles(chats, HomeRow::Kind::Assistant), QStringList{"QIRO Asistan"});

        // A message in the last chat changes its preview, not the order.
        server()->send(incoming("direct", 30, QStringLiteral("selam"), 1));
        // Chat 30 is the one the check reads as "Mehmet". Its preview updates while the row stays
        // last, showing that a new message does not reorder the list.
        QTRY_COMPARE(rowNamed(chats, QStringLiteral("Mehmet"))->subtitle, QStringLiteral("selam"));
        QCOMPARE(titles(chats), QStringList({"Zeynep", "Ali", "Mehmet"}));

        // The Groups and Status pages are built when reached, so each is settled before its titles
        // are read.
        w->home->showTab(HomeTab::Groups);
        settle();
        QCOMPARE(titles(w->page(HomeTab::Groups)), QStringList({"Proje Ekibi", "Aile"}));
        w->home->showTab(HomeTab::Status);
        settle();
        QCOMPARE(titles(w->page(HomeTab::Status)), QStringList{QStringLiteral("Şirket Duyuruları")});
    }

    // Worked cases: 99 direct shows "99" while 100 shows "99+". Group 2 plus channel 3 gives a
    // groups badge of "5". Forty assistant messages raise the total but no badge, leaving the
    // chats badge at "1".
    void badges_data()
    {
        QTest::addColumn<int>("direct");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("ai");
        QTest::addColumn<QString>("chatsBadge");
        QTest::addColumn<QString>("groupsBadge");
        QTest::newRow("none") << 0 << 0 << 0 << 0 << ""
                              << "";
        QTest::newRow("99 direct") << 99 << 0 << 0 << 0 << "99"
                                   << "";
        QTest::newRow("100 direct") << 100 << 0 << 0 << 0 << "99+"
                                    << "";
        QTest::newRow("channel counts as group") << 0 << 2 << 3 << 0 << ""
                                                 << "5";
        QTest::newRow("ai in no badge") << 1 << 0 << 0 << 40 << "1"
                                        << "";
    }
    void badges()
    {
        QFETCH(int, direct);
        QFETCH(int, group);
        QFETCH(int, channel);
        QFETCH(int, ai);
        QFETCH(QString, chatsBadge);
        QFETCH(QString, groupsBadge);
        auto w = openConnected();
        // Received messages, as the server sends them.
        qint64 id = 100;
        for (int i = 0; i < direct; ++i)
            server()->send(incoming("direct", 12, QStringLiteral("d"), ++id));
        for (int i = 0; i < group; ++i)
            server()->send(incoming("group", 5, QStringLiteral("g"), ++id));
        for (int i = 0; i < channel; ++i)
            server()->send(incoming("group", 9, QStringLiteral("c"), ++id));
        for (int i = 0; i < ai; ++i)
            server()->send(incoming("ai", 3, QStringLiteral("a"), ++id));
        const int total = direct + group + channel + ai;
        // Waiting until the service has counted every message makes sure the badges are read only
        // after the last one arrived.
        QTRY_COMPARE(svc().unreadTotal(), total);
        settle();
        QCOMPARE(w->home->tabBar()->badgeShown(0), chatsBadge);
        QCOMPARE(w->home->tabBar()->badgeShown(1), groupsBadge);
        // The third tab is expected never to show a badge in any of these rows.
        QCOMPARE(w->home->tabBar()->badgeShown(2), QString());
        // Only the 100 case checks that the row itself keeps the uncapped count, even though the
        // tab shows "99+".
        if (direct >= 100) {
            QCOMPARE(rowNamed(w->page(HomeTab::Chats), QStringLiteral("Zeynep"))->badge, direct);
            shoot(w->frame.get(), QStringLiteral("home_badges"));
        }
    }

    void reachingStatusAsksForStoriesOnce()
    {
        auto w = openConnected();
        // Clearing the recorded frames means only requests caused by reaching the tab are counted.
        server()->clearFrames();
        // Clicks the centre of tab index 2, which is Status in the standard tabs.
        QTest::mouseClick(w->home->tabBar(), Qt::LeftButton, {}, w->home->tabBar()->tabRect(2).center());
        QVERIFY(server()->waitForFrame(QStringLiteral("statusList")));
        settle();
        // The extra 50 ms gives a second, duplicate request time to arrive before the count is
        // asserted to be exactly one.
        QTest::qWait(50);
        QCOMPARE(framesOf(server(), "statusList").size(), 1);
        // By keyboard: away and back is one more.
        w->home->tabBar()->setFocus();
        // From Status, Left moves to Groups and Right comes back. Coming back counts as reaching
        // the tab again, so a second request is expected.
        QTest::keyClick(w->home->tabBar(), Qt::Key_Left);
        QCOMPARE(w->home->currentTab(), HomeTab::Groups);
        QTest::keyClick(w->home->tabBar(), Qt::Key_Right);
        QVERIFY(server()->waitForFrameCount(2));
        QTRY_COMPARE(framesOf(server(), "statusList").size(), 2);
        shoot(w->frame.get(), QStringLiteral("home_status"));
    }

    void reachingCallsClearsMissedCalls()
    {
        // The calls page comes with its own feature; a stand-in row of the tab
        // table shows what reaching it does to the badge.
        auto w = openConnected(tabsWithCalls());
        // The field is set directly, and notifyListeners makes the home recompute its badges from
        // it.
        svc().missedCalls = 3;
        svc().notifyListeners();
        settle();
        const int calls = w->home->indexOf(HomeTab::Calls);
        QCOMPARE(w->home->tabBar()->badgeShown(calls), QStringLiteral("3"));
        QTest::mouseClick(w->home->tabBar(), Qt::LeftButton, {}, w->home->tabBar()->tabRect(calls).center());
        // Checked straight after the click with no wait, so clearing the count happens as part of
        // reaching the tab.
        QCOMPARE(svc().missedCalls, 0);
        settle();
        QCOMPARE(w->home->tabBar()->badgeShown(calls), QString());
        // With this entry's trailing members empty, the floating button is expected to be hidden
        // on this tab.
        QVERIFY(!w->home->floatingButton()->isVisible());
    }

    void hiddenPagesAreMadeWhenReached()
    {
        auto w = openConnected();
        // Neither page exists before its tab is reached, because the home builds them lazily.
        QVERIFY(!w->home->findChild<GroupsPage *>());
        QVERIFY(!w->home->findChild<StatusPage *>());
        // The badge of a tab does not wait for its page.
        server()->send(incoming("group", 3, QStringLiteral("g"), 1));
        QTRY_COMPARE(w->home->tabBar()->badgeShown(1), QStringLiteral("1"));
        // A filter typed before: the new page starts unfiltered.
        typeFilter(w->page(HomeTab::Chats), QStringLiteral("ali"));
        QTest::mouseClick(w->home->tabBar(), Qt::LeftButton, {}, w->home->tabBar()->tabRect(1).center());
        settle();
        HomeListPage *groups = w->page(HomeTab::Groups);
        QVERIFY(qobject_cast<GroupsPage *>(groups));
        QVERIFY(groups->isVisible());
        QCOMPARE(groups->searchBar()->text(), QString());
        QCOMPARE(titles(groups), QStringList({"Proje Ekibi", "Aile"}));
        // The badge for chat 3 ends up on the "Aile" row, so the page picks up unread counts that
        // arrived before it was built.
        QCOMPARE(rowNamed(groups, QStringLiteral("Aile"))->badge, 1);
        QVERIFY(w->home->floatingButton()->isVisible());

        // Reached by code while hidden, a page catches up when it is shown.
        HomeListPage *status = w->page(HomeTab::Status);
        QVERIFY(status && !status->isVisible());
        w->home->showTab(HomeTab::Status);
        settle();
        QCOMPARE(titles(status), QStringList{QStringLiteral("Şirket Duyuruları")});
    }

    // Three cases: opened after sign-in, where the page is built with the screen; at a start,
    // where it is built after the first frame; and at a start where the tab is reached before that
    // frame.
    void aWatchingPageIsMadeAfterTheFirstFrame_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<bool>("reachedFirst");
        QTest::newRow("after sign-in: with the screen") << false << false;
        QTest::newRow("start: after the first frame") << true << false;
        QTest::newRow("start: reached before the first frame") << true << true;
    }
    void aWatchingPageIsMadeAfterTheFirstFrame()
    {
        QFETCH(bool, atStart);
        QFETCH(bool, reachedFirst);
        // Counts factory calls, so each case can prove the page is built exactly once.
        int made = 0;
        QList<HomeTabEntry> tabs = homeTabs();
        // The trailing true marks this entry as the one whose page is built eagerly instead of on
        // first reach.
        tabs << HomeTabEntry{HomeTab::Calls,
                             QStringLiteral("Aramalar"),
                             QStringLiteral("phone"),
                             {},
                             [&made] {
                                 ++made;
                                 auto *page = new QWidget;
                                 page->setObjectName(QStringLiteral("watching"));
                                 return page;
                             },
                             {},
                             {},
                             {},
                             true};
        if (atStart)
            first_frame::hold();
        // A failed check must not leave later tests waiting for a frame.
        const auto released = qScopeGuard([] { first_frame::release(); });
        auto w = open(tabs);
        // At a start nothing is built while the frame is held; after sign-in the page is built
        // together with the screen.
        QCOMPARE(made, atStart ? 0 : 1);
        if (reachedFirst) {
            // Reaching the tab before the first frame builds the page at once.
            w->home->showTab(HomeTab::Calls);
            QCOMPARE(made, 1);
        }
        first_frame::release();
        // Releasing the frame must not build a second page when one already exists.
        QCOMPARE(made, 1);
        QWidget *page = w->home->tabPage(HomeTab::Calls);
        QCOMPARE(page->objectName(), QStringLiteral("watching"));
        // The page is visible only in the case where its tab was reached; otherwise it is built
        // but stays hidden.
        QCOMPARE(page->isVisible(), reachedFirst);
        QCOMPARE(made, 1);
    }

    void theRegisteredHomeIsMadeInItsParent()
    {
        installMessagingRoutes();
        QWidget parent;
        // The registered factory must hand back a HomeScreen parented to the widget it was given.
        Page *home = makeHomeScreen(&parent);
        QVERIFY(qobject_cast<HomeScreen *>(home));
        QCOMPARE(home->parentWidget(), &parent);
    }

    void tabOrderFollowsTheTabs()
    {
        // A page made later takes its place in the tab order: after the tab
        // bar, before the floating button.
        auto w = openConnected();
        w->home->showTab(HomeTab::Groups);
        settle();
        HomeListPage *groups = w->page(HomeTab::Groups);
        // The search bar wraps a QLineEdit, which is the widget that actually holds focus.
        QLineEdit *field = groups->searchBar()->findChild<QLineEdit *>();
        QVERIFY(field);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), groups->list());
        QTest::keyClick(groups->list(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w->home->floatingButton());
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Backtab);
        // Backtab from the field goes to the tab bar, so the lazily built page sits between the
        // tab bar and the floating button.
        QCOMPARE(QApplication::focusWidget(), w->home->tabBar());
    }

    // Tab from the search field into the list marks a row at once, the first
    // one when none is current, on every visit.
    void keyboardFocusMarksARowAtOnce()
    {
        // Uses its own 500 by 600 window instead of openConnected, so the list has a known size.
        auto w = std::make_unique<HomeWindow>(new HomeScreen(homeTabs()), 500, 600);
        QTRY_VERIFY(svc().hadState && svc().connected);
        settle();
        HomeListPage *chats = w->page(HomeTab::Chats);
        // At least two rows are needed for "the first selectable row" to mean something.
        QTRY_VERIFY(chats->model()->rowCount() > 1);
        QLineEdit *field = chats->searchBar()->lineEdit();
        for (int visit = 0; visit < 2; ++visit) {
            field->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(field, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), chats->list());
            QVERIFY(chats->list()->currentIndex().isValid());
            const int first = chats->list()->currentIndex().row();
            // The marked row is the first selectable one, and every row above it is not
            // selectable, such as a non-selectable heading row.
            QVERIFY(chats->model()->index(first, 0).flags() & Qt::ItemIsSelectable);
            for (int r = 0; r < first; ++r)
                QVERIFY(!(chats->model()->index(r, 0).flags() & Qt::ItemIsSelectable));
            // The kit's ring is drawn around it.
            const QRect row = chats->list()->visualRect(chats->list()->currentIndex());
            const QImage img = chats->list()->viewport()->grab().toImage();
            // Samples 3 pixels inside the row's left edge at its vertical centre, where the focus
            // ring is drawn.
            const QColor ring = img.pixelColor(row.left() + 3, row.center().y());
            // A tolerance of 40 per channel allows for antialiasing and blending around the
            // expected ring colour.
            QVERIFY2(qAbs(ring.red() - 0x2F) < 40 && qAbs(ring.green() - 0xA3) < 40 &&
                         qAbs(ring.blue() - 0x9A) < 40,
                     qPrintable(ring.name()));
            if (visit == 0)
                shoot(w->frame.get(), QStringLiteral("home_list_keyboard_focus"));
            // Without a current row (the row it was went away) the next visit marks one again.
            chats->list()->setCurrentIndex(QModelIndex());
        }
    }

    void filterIsClearedOnPageChange()
    {
        auto w = openConnected();
        HomeListPage *chats = w->page(HomeTab::Chats);
        // Leading and trailing spaces are trimmed and the text is lowercased, so "  AL " becomes
        // "al" and only "Ali" matches.
        typeFilter(chats, QStringLiteral("  AL "));
        QCOMPARE(w->home->filter(), QStringLiteral("al"));
        QCOMPARE(titles(chats), QStringList{"Ali"});
        QVERIFY(chats->searchBar()->clearButton()->isVisibleTo(chats));

        w->home->showTab(HomeTab::Groups);
        settle();
        HomeListPage *groups = w->page(HomeTab::Groups);
        // Switching tabs clears the shared filter as well as the new page's field.
        QCOMPARE(w->home->filter(), QString());
        QCOMPARE(groups->searchBar()->text(), QString());
        QCOMPARE(titles(groups), QStringList({"Proje Ekibi", "Aile"}));

        w->home->showTab(HomeTab::Chats);
        settle();
        // Coming back to Chats also finds its old text gone, so the filter does not reappear on
        // the page where it was typed.
        QCOMPARE(chats->searchBar()->text(), QString());
        QCOMPARE(titles(chats), QStringList({"Zeynep", "Ali", "Mehmet"}));
    }

    void floatingButtonFollowsThePage()
    {
        auto w = openConnected();
        FloatingButton *fab = w->home->floatingButton();
        // On the chats page it opens the contacts page.
        QVERIFY(fab->isVisible());
        click(fab);
        // On Chats the button pushes the contacts screen, which is then popped before the next tab
        // is tried.
        QCOMPARE(w->nav()->top()->objectName(), QStringLiteral("contactsScreen"));
        w->nav()->pop();
        settle();
        w->home->showTab(HomeTab::Groups);
        QVERIFY(fab->isVisible());
        click(fab);
        // On Groups the button opens an overlay instead of pushing a page; the overlay is found by
        // its label.
        QVERIFY(hasLabel(w->overlays()->top(), QStringLiteral("Yeni grup")));
        w->overlays()->closeAll();
        w->home->showTab(HomeTab::Status);
        QVERIFY(fab->isVisible());
        click(fab);
        QVERIFY(hasLabel(w->overlays()->top(), QStringLiteral("Yeni kanal")));
        w->overlays()->closeAll();
    }

    // In a small window the list scrolls its last row clear of the floating button.
    void lastRowMenuClearOfTheFloatingButton_data()
    {
        // key names the state list to replace, and count is how many rows to put in it.
        QTest::addColumn<int>("tabIndex");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("count");
        // Four rows fit above the button's row, so only the room makes them scroll.
        QTest::newRow("chats, a few") << int(HomeTab::Chats) << QStringLiteral("contacts") << 4;
        QTest::newRow("chats, many") << int(HomeTab::Chats) << QStringLiteral("contacts") << 20;
        QTest::newRow("groups, many") << int(HomeTab::Groups) << QStringLiteral("groups") << 20;
    }
    void lastRowMenuClearOfTheFloatingButton()
    {
        QFETCH(int, tabIndex);
        const auto tab = HomeTab(tabIndex);
        QFETCH(QString, key);
        QFETCH(int, count);
        // Builds count rows with ids 101 to 100 + count, either groups or contacts depending on
        // the key.
        json many = json::array();
        for (int i = 1; i <= count; ++i)
            many.push_back(key == QStringLiteral("groups")
                               ? group(100 + i, ("Grup " + std::to_string(i)).c_str())
                               : contact(100 + i, ("Kişi " + std::to_string(i)).c_str()));
        // The server sends this list in its opening state, so the page starts with exactly these
        // rows.
        env.state[key.toStdString()] = many;
        installMessagingRoutes(); // the chats page's button opens the contacts
        // A 360 by 560 window is small enough that the button covers the bottom of the list area.
        auto w = std::make_unique<HomeWindow>(new HomeScreen(homeTabs()), 360, 560);
        QTRY_VERIFY(svc().hadState && svc().connected);
        w->home->showTab(tab);
        settle();
        ChatListView *list = w->page(tab)->list();
        QTRY_VERIFY(list->model()->rowCount() >= count);
        settle();
        // Scrolls to the bottom so the last row is as low as it can get.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        settle();
        const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
        // moreRect gives the area of the row's menu control inside the row's visual rect.
        const QRect more = ChatRowDelegate::moreRect(list->visualRect(last));
        // Both rectangles are mapped into the frame's coordinates so they can be compared with
        // each other.
        const QRect moreInWindow(list->viewport()->mapTo(w->frame.get(), more.topLeft()), more.size());
        FloatingButton *fab = w->home->floatingButton();
        QVERIFY(fab->isVisible());
        const QRect fabInWindow(fab->mapTo(w->frame.get(), QPoint(0, 0)), fab->size());
        QVERIFY(!moreInWindow.isEmpty());
        // The last row's menu must be reachable and not covered by the floating button.
        QVERIFY(!fabInWindow.intersects(moreInWindow));
        shoot(w->frame.get(),
              QStringLiteral("home_last_row_small_") + QString::fromLatin1(QTest::currentDataTag()));
    }

    void drawerListsItsEntriesInOrder()
    {
        auto w = open();
        // Before the state arrives the drawer shows "gizli sohbet"; once it arrives, the drawer
        // shows the user's handle.
        QCOMPARE(w->home->drawerName(), QStringLiteral("gizli sohbet"));
        QTRY_VERIFY(svc().hadState);
        settle();
        QCOMPARE(w->home->drawerName(), QStringLiteral("@ayse"));
        w->home->openDrawer();
        QVERIFY(w->home->drawer()->isOpen());
        QStringList labels;
        // Collects the drawer row texts in display order, for comparison with the expected list.
        for (ActionRow *r : w->home->drawer()->rows())
            labels << r->text();
        QCOMPARE(labels, QStringList({"Evrensel Arama", "Yeni grup", "Topluluk oluştur", "Kanal oluştur",
                                      "Toplu mesaj", "Kişiler", "Arkadaş davet et", "Adres/QR ile ekle",
                                      "Yıldızlı mesajlar", "Çıkış yap"}));
        shoot(w->frame.get(), QStringLiteral("home_drawer"));

        // An entry closes the drawer before it acts.
        click(actionRow(w->home->drawer(), QStringLiteral("Kanal oluştur")));
        // The drawer is closed by the time the entry's overlay is on top.
        QVERIFY(!w->home->drawer()->isOpen());
        QVERIFY(hasLabel(w->overlays()->top(), QStringLiteral("Yeni kanal")));
        w->overlays()->closeAll();
    }

    // With every family's routes, as the program starts: each page where the
    // menus place it, and its entry opens it.
    void theWholeProgramsMenus()
    {
        // Saves the routes so they can be restored afterwards, since installRoutes replaces them
        // with every family's.
        const Routes saved = routes();
        installRoutes();
        QList<HomeTab> ids;
        for (const HomeTabEntry &t : homeTabs())
            ids << t.id;
        // With all routes installed, Telsiz and Calls follow the three standard tabs.
        QCOMPARE(ids, (QList<HomeTab>{HomeTab::Chats, HomeTab::Groups, HomeTab::Status, HomeTab::Telsiz,
                                      HomeTab::Calls}));
        QStringList actions;
        for (const HomeHeaderAction &a : homeHeaderActions())
            actions << a.toolTip;
        QCOMPARE(actions, QStringList({"Ara", "Adresim"}));
        QStringList labels;
        // Kept in a local so the entries and their labels share the same order, and an index in
        // one also addresses the other.
        const QList<HomeDrawerEntry> entries = drawerEntries();
        for (const HomeDrawerEntry &e : entries)
            labels << e.label;
        QCOMPARE(labels, QStringList({"Pano",
                                      "Evrensel Arama",
                                      "Yeni grup",
                                      "Topluluk oluştur",
                                      "Kanal oluştur",
                                      "Toplu mesaj",
                                      "Kişiler",
                                      "Arkadaş davet et",
                                      "Adres/QR ile ekle",
                                      "Bilgisayara bağlan",
                                      "Telsiz",
                                      "Harita",
                                      "Yıldızlı mesajlar",
                                      "Görevler",
                                      "Takvim",
                                      "Notlar",
                                      "Zaman Akışı",
                                      "Uygulamalar",
                                      "Organizasyonlar",
                                      "AI Ajanlarım",
                                      "Ayarlar",
                                      "",
                                      "Çıkış yap"}));

        auto w = open(homeTabs());
        settle();
        // Runs an entry's action, waits until the navigator's top page has the expected class
        // name, then pops it for the next check.
        const auto opens = [&](const QString &label, const char *page) {
            entries[labels.indexOf(label)].action(*w->home);
            QTRY_COMPARE(QString::fromLatin1(w->nav()->top()->metaObject()->className()),
                         QLatin1String(page));
            w->nav()->pop();
            settle();
        };
        opens(QStringLiteral("Pano"), "tivu::DashboardScreen");
        opens(QStringLiteral("Harita"), "tivu::HaritaScreen");
        opens(QStringLiteral("Görevler"), "tivu::TasksScreen");
        opens(QStringLiteral("Ayarlar"), "tivu::SettingsScreen");
        // The Telsiz entry switches to its tab instead of pushing a page.
        entries[labels.indexOf(QStringLiteral("Telsiz"))].action(*w->home);
        QCOMPARE(w->home->currentTab(), HomeTab::Telsiz);
        // The window is destroyed before the saved routes are put back.
        w.reset();
        routes() = saved;
    }

    void signOutLeavesOnlyTheSignInPage()
    {
        auto w = openConnected();
        // Writing a token first makes its removal on sign-out observable.
        SecretStore::instance().write(authkey::token, QStringLiteral("T1"));
        w->home->openDrawer();
        click(actionRow(w->home->drawer(), QStringLiteral("Çıkış yap")));
        QTRY_VERIFY(qobject_cast<LoginScreen *>(w->nav()->top()));
        QCOMPARE(w->nav()->depth(), 1);
        // Sign-out deletes the stored token, so the next start goes to the sign-in page.
        QCOMPARE(SecretStore::instance().read(authkey::token).status, SecretStatus::Absent);
        // Back has nowhere to go.
        QTest::keyClick(w->nav()->top(), Qt::Key_Escape);
        QVERIFY(qobject_cast<LoginScreen *>(w->nav()->top()));
    }

    void addressDialog()
    {
        auto w = open();
        // Before the server has said it.
        click(buttonWithTip(w->home, QStringLiteral("Adresim")));
        // Before the state arrives, the address dialog shows a placeholder text instead of an
        // address.
        QCOMPARE(textOfLinkDialog(w->overlays()), QStringLiteral("(alınıyor…)"));
        w->overlays()->closeAll();
        QTRY_VERIFY(svc().hadState);
        click(buttonWithTip(w->home, QStringLiteral("Adresim")));
        // After the state it shows the address from the opening state.
        QCOMPARE(textOfLinkDialog(w->overlays()), QStringLiteral("tivu:ayse-7f3a"));
        QVERIFY(buttonWithText(w->overlays()->top(), QStringLiteral("Kapat")));
        shoot(w->frame.get(), QStringLiteral("home_address"));
        w->overlays()->closeAll();
    }

    void windowLifecycleBecomesPresence()
    {
        auto w = openConnected();
        server()->clearFrames();
        // Minimising the window must send a presence frame with fg set to false and clear
        // appInForeground.
        w->frame->showMinimized();
        QVERIFY(server()->waitForFrame(QStringLiteral("presence")));
        QCOMPARE(framesOf(server(), "presence").last().json["fg"], json(false));
        QVERIFY(!appInForeground);
        server()->clearFrames();
        w->frame->showNormal();
        // The window is made active in two ways before the test waits for the foreground frame.
        w->frame->activateWindow();
        QApplication::setActiveWindow(w->frame.get());
        // The predicate waits for a presence frame whose fg is true and ignores any other frames.
        QVERIFY(server()->waitForFrame([](const WsFrame &f) {
            return f.type() == QLatin1String("presence") && f.json["fg"] == json(true);
        }));
        QVERIFY(appInForeground);
    }

    void everyIconNameExists()
    {
        // An unknown name draws nothing, so a typo leaves a blank spot.
        QStringList names = {"menu",        "qr_code",      "chat",   "link", "block", "delete",
                             "expand_more", "expand_less",  "tag",    "hub",  "add",   "campaign",
                             "add_a_photo", "auto_awesome", "search", "close"};
        for (const HomeTabEntry &t : homeTabs())
            names << t.icon << (t.fabIcon.isEmpty() ? QStringLiteral("add") : t.fabIcon);
        for (const HomeDrawerEntry &e : drawerEntries())
            if (!e.divider)
                names << e.icon;
        // Uses std::as_const so the range loop does not detach the shared QStringList.
        for (const QString &n : std::as_const(names))
            QVERIFY2(isIconName(n), qPrintable(n));
    }

    void picturesOfEveryTab()
    {
        // Adds one community that contains group 5, so the Groups picture includes a community
        // row.
        env.state["communities"] = json::array({{{"id", "c1"},
                                                 {"name", "Mahalle"},
                                                 {"orgName", "Acme"},
                                                 {"groups", json::array({group(5, "Proje Ekibi")})}}});
        auto w = openConnected();
        server()->send(incoming("direct", 7, QStringLiteral("Yarın görüşürüz 👋"), 1));
        server()->send(incoming("group", 5, QStringLiteral("Sunum hazır"), 2));
        // Waits until both messages are counted, so the picture shows their badges.
        QTRY_COMPARE(svc().unreadTotal(), 2);
        settle();
        shoot(w->frame.get(), QStringLiteral("home_chats"));
        w->home->showTab(HomeTab::Groups);
        // Clicks the "Mahalle" row before taking the picture.
        clickRow(w->page(HomeTab::Groups), QStringLiteral("Mahalle"));
        settle();
        shoot(w->frame.get(), QStringLiteral("home_groups"));
        // Pushes two contact statuses, one already viewed and one not, so the picture shows both
        // looks.
        server()->send(
            {{"t", "statuses"},
             {"mine", json::array()},
             {"contacts",
              json::array({{{"id", 1},
                            {"ownerUid", "u1"},
                            {"ownerName", "Ali"},
                            {"createdAt", 100},
                            {"viewedByMe", true}},
                           {{"id", 2}, {"ownerUid", "u2"}, {"ownerName", "Zeynep"}, {"createdAt", 200}}})}});
        w->home->showTab(HomeTab::Status);
        // Waits until the service holds both statuses before taking the picture.
        QTRY_COMPARE(svc().contactStatuses.size(), 2);
        settle();
        shoot(w->frame.get(), QStringLiteral("home_status"));
    }

private:
    FakeServer *server() const { return env.server; }

    // Returns the first button under root that has the given tooltip and is visible relative to
    // root, or nullptr if none matches. Hidden buttons with the same tooltip are skipped.
    static QAbstractButton *buttonWithTip(QWidget *root, const QString &tip)
    {
        for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
            if (b->toolTip() == tip && b->isVisibleTo(root))
                return b;
        return nullptr;
    }
};

TIVU_TEST_MAIN(TestHome)
#include "tst_home.moc"
