// How the home lists follow the service's change sets: a message updates the
// rows of its chat in place, a list is rebuilt only when it was replaced, and
// a hidden page catches up on what it missed when it is shown.
#include "messaging/home_test_util.h"

#include "messaging/home/groups_page.h"

#include <QSignalSpy>

using namespace tivu;
using namespace tivu::test;

namespace
{
using RowChange = void (*)(HomeRow &);
}

class TestHomeDelta : public QObject
{
    Q_OBJECT

    HomeEnv env;

    FakeServer *server() const { return env.server; }

private Q_SLOTS:
    void initTestCase() { env.start(this); }
    void init()
    {
        env.reset();
        svc().hadState = false;
        env.state["communities"] = json::array(
            {{{"id", "c1"}, {"name", "Mahalle"}, {"groups", json::array({group(5, "Proje Ekibi")})}}});
    }
    void cleanup() { env.finish(); }

    // The row of the chat shows the message and its counter; no rebuild, and
    // every row of that chat (a group also inside its community) follows.
    void messageUpdatesItsRows_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("chatId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("badge");
        QTest::addColumn<int>("rows");
        QTest::newRow("contact") << int(HomeTab::Chats) << "direct" << qint64(7) << "Ali" << 1 << 1;
        QTest::newRow("group, also in a community")
            << int(HomeTab::Groups) << "group" << qint64(5) << "Proje Ekibi" << 1 << 2;
        QTest::newRow("channel, without a counter")
            << int(HomeTab::Status) << "group" << qint64(9) << "Şirket Duyuruları" << 0 << 1;
    }
    void messageUpdatesItsRows()
    {
        QFETCH(int, tab);
        QFETCH(QString, kind);
        QFETCH(qint64, chatId);
        QFETCH(QString, title);
        QFETCH(int, badge);
        QFETCH(int, rows);
        auto w = openConnectedHome();
        w->home->showTab(HomeTab(tab));
        HomeListPage *page = w->page(HomeTab(tab));
        if (auto *groups = qobject_cast<GroupsPage *>(page))
            groups->setExpanded(QStringLiteral("c1"), true);
        settle();
        const QStringList before = titles(page);
        const int rebuilds = page->refreshCount();
        const int updates = page->rowUpdateCount();

        server()->send(incoming(kind.toUtf8().constData(), chatId, QStringLiteral("yeni haber"), 501));
        QTRY_COMPARE(rowNamed(page, title)->subtitle, QStringLiteral("yeni haber"));
        QCOMPARE(rowNamed(page, title)->badge, badge);
        QCOMPARE(page->refreshCount(), rebuilds);
        QCOMPARE(page->rowUpdateCount() - updates, rows);
        QCOMPARE(page->model()->lastStats().changed, rows);
        QCOMPARE(titles(page), before);
        for (const HomeRow &r : page->model()->rows())
            if (r.kind == HomeRow::Kind::Chat && r.chat.chatId == chatId && r.chat.chatKind == kind)
                QCOMPARE(r.subtitle, QStringLiteral("yeni haber"));
        // Reading the chat clears its counter the same way.
        svc().markRead(Chat::makeKey(kind, chatId));
        QTRY_COMPARE(rowNamed(page, title)->badge, 0);
        QCOMPARE(page->refreshCount(), rebuilds);
    }

    // A page is rebuilt when one of its lists was replaced, and only then.
    void rebuiltOnlyWhenItsListIsReplaced_data()
    {
        QTest::addColumn<json>("event");
        QTest::addColumn<bool>("chats");
        QTest::addColumn<bool>("status");
        QTest::newRow("tasks") << json{{"t", "tasks"}, {"items", json::array()}} << false << false;
        QTest::newRow("statuses") << json{{"t", "statuses"}} << false << true;
        QTest::newRow("telsiz") << json{{"t", "telsizData"}, {"group", "Aile"}} << false << false;
        QTest::newRow("state") << json{} << true << true;
    }
    void rebuiltOnlyWhenItsListIsReplaced()
    {
        QFETCH(json, event);
        QFETCH(bool, chats);
        QFETCH(bool, status);
        auto w = openConnectedHome();
        // Both pages shown once, so each is up to date and would rebuild at once.
        w->home->showTab(HomeTab::Status);
        settle();
        w->home->showTab(HomeTab::Chats);
        settle();
        HomeListPage *chatsPage = w->page(HomeTab::Chats);
        HomeListPage *statusPage = w->page(HomeTab::Status);
        const int chatsBefore = chatsPage->refreshCount();
        const int statusBefore = statusPage->refreshCount();
        if (event.empty()) { // a new "state" with one more contact
            env.state["contacts"].push_back(contact(44, "Yeni Kişi"));
            event = env.state;
        }
        server()->send(event);
        // A message after it marks when the event has been handled.
        server()->send(incoming("direct", 7, QStringLiteral("işaret"), 900));
        QTRY_COMPARE(rowNamed(chatsPage, QStringLiteral("Ali"))->subtitle, QStringLiteral("işaret"));
        QCOMPARE(chatsPage->refreshCount() - chatsBefore, chats ? 1 : 0);
        if (chats)
            QVERIFY(rowNamed(chatsPage, QStringLiteral("Yeni Kişi")));
        // The hidden page rebuilds when shown, only when its list changed.
        w->home->showTab(HomeTab::Status);
        settle();
        QCOMPARE(statusPage->refreshCount() - statusBefore, status ? 1 : 0);
    }

    // Messages into a page that is not shown reach its rows when it appears,
    // still without a rebuild.
    void hiddenPageCatchesUp()
    {
        auto w = openConnectedHome();
        w->home->showTab(HomeTab::Groups);
        settle();
        w->home->showTab(HomeTab::Chats);
        settle();
        HomeListPage *groups = w->page(HomeTab::Groups);
        const int rebuilds = groups->refreshCount();
        server()->send(incoming("group", 3, QStringLiteral("akşam yemeği"), 61));
        server()->send(incoming("group", 3, QStringLiteral("saat 8"), 62));
        QTRY_COMPARE(svc().unreadGroups(), 2);
        settle();
        QCOMPARE(rowNamed(groups, QStringLiteral("Aile"))->subtitle, QStringLiteral("grup"));
        const int groupsTab = w->home->indexOf(HomeTab::Groups);
        QTRY_COMPARE(w->home->tabBar()->badgeShown(groupsTab), QStringLiteral("2"));

        w->home->showTab(HomeTab::Groups);
        settle();
        QCOMPARE(rowNamed(groups, QStringLiteral("Aile"))->subtitle, QStringLiteral("saat 8"));
        QCOMPARE(rowNamed(groups, QStringLiteral("Aile"))->badge, 2);
        QCOMPARE(groups->refreshCount(), rebuilds);
    }

    // A row is repainted when anything it shows changed, and only then: the
    // key and the rest of the chat it refers to are not part of its look.
    void aRowIsRepaintedWhenItsLookChanges_data()
    {
        QTest::addColumn<RowChange>("change");
        QTest::addColumn<bool>("repainted");
        using Change = RowChange;
        QTest::newRow("kind") << Change([](HomeRow &r) { r.kind = HomeRow::Kind::Status; }) << true;
        QTest::newRow("act") << Change([](HomeRow &r) { r.act = HomeRow::Act::None; }) << true;
        QTest::newRow("title") << Change([](HomeRow &r) { r.title = QStringLiteral("Ayşe"); }) << true;
        QTest::newRow("avatar name") << Change([](HomeRow &r) { r.avatarName = QStringLiteral("A"); })
                                     << true;
        QTest::newRow("subtitle") << Change([](HomeRow &r) { r.subtitle = QStringLiteral("yeni"); }) << true;
        QTest::newRow("badge") << Change([](HomeRow &r) { r.badge = 3; }) << true;
        QTest::newRow("colour") << Change([](HomeRow &r) { r.color = Qt::red; }) << true;
        QTest::newRow("second colour") << Change([](HomeRow &r) { r.colorEnd = Qt::blue; }) << true;
        QTest::newRow("icon") << Change([](HomeRow &r) { r.icon = QStringLiteral("campaign"); }) << true;
        QTest::newRow("chip") << Change([](HomeRow &r) { r.chip = QStringLiteral("Acme"); }) << true;
        QTest::newRow("more") << Change([](HomeRow &r) { r.more = true; }) << true;
        QTest::newRow("expanded") << Change([](HomeRow &r) { r.expanded = true; }) << true;
        QTest::newRow("ring seen") << Change([](HomeRow &r) { r.ringSeen = true; }) << true;
        QTest::newRow("has stories") << Change([](HomeRow &r) { r.hasStories = true; }) << true;
        QTest::newRow("height") << Change([](HomeRow &r) { r.height = 8; }) << true;
        QTest::newRow("padding above") << Change([](HomeRow &r) { r.padTop = 4; }) << true;
        QTest::newRow("padding below") << Change([](HomeRow &r) { r.padBottom = 4; }) << true;
        QTest::newRow("centred") << Change([](HomeRow &r) { r.centred = true; }) << true;
        QTest::newRow("channel") << Change([](HomeRow &r) { r.isChannel = true; }) << true;
        QTest::newRow("reference") << Change([](HomeRow &r) { r.ref = QStringLiteral("c2"); }) << true;
        QTest::newRow("the chat's name")
            << Change([](HomeRow &r) { r.chat.name = QStringLiteral("Ayşe"); }) << true;
        QTest::newRow("nothing") << Change([](HomeRow &) {}) << false;
        QTest::newRow("key") << Change([](HomeRow &r) { r.key = QStringLiteral("other"); }) << false;
        QTest::newRow("the chat's kind")
            << Change([](HomeRow &r) { r.chat.chatKind = QStringLiteral("group"); }) << false;
    }
    void aRowIsRepaintedWhenItsLookChanges()
    {
        QFETCH(RowChange, change);
        QFETCH(bool, repainted);
        HomeRow row;
        row.kind = HomeRow::Kind::Chat;
        row.act = HomeRow::Act::OpenChat;
        row.key = QStringLiteral("direct:7");
        row.title = QStringLiteral("Ali");
        row.chat = Chat(QStringLiteral("direct"), 7, QStringLiteral("Ali"));
        ChatListModel model;
        model.setRows({row});
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        HomeRow next = row;
        change(next);
        QCOMPARE(model.updateRow(0, next), repainted);
        QCOMPARE(changed.size(), repainted ? 1 : 0);
        QCOMPARE(model.rowAt(0)->key, row.key);
    }
};

TIVU_TEST_MAIN(TestHomeDelta)
#include "tst_delta.moc"
