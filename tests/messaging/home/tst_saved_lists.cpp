// The starred and blocked lists: loaded when they open, what each row shows,
// the frames their buttons send, and the settings rows that open the blocked
// list.
#include "messaging/search_test_util.h"

#include "core/core_texts.h"
#include "messaging/contacts/blocked_list_screen.h"
#include "messaging/search/starred_screen.h"
#include "settings/settings_kit.h"
#include "settings/settings_screens.h"

using namespace tivu;
using namespace tivu::test;

// Opens the starred and blocked list pages in a window, feeds them list frames from the fake
// server, and checks the rows, the empty states and the frames their buttons send. Each test
// connects and clears frames through connectAndClear before building its page. The page's own
// request (getStarred or blockedList) shows that it loads when it opens. Two tests swap entries in
// the service's lists behind the page's back, to show that a row acts on the entry it displays
// rather than on a position. The last test reaches the blocked list from both the security and the
// privacy settings pages.
class TestSavedLists : public QObject
{
    Q_OBJECT

    HomeEnv env;
    FakeServer *server() const { return env.server; }

    // Builds a received starred item with the given id. Keys in extra are merged over the defaults
    // by update, so extra can also replace id or dir.
    static json starred(qint64 id, json extra)
    {
        json j = {{"id", id}, {"dir", "rcv"}};
        j.update(extra);
        return j;
    }

private Q_SLOTS:
    void initTestCase() { env.start(this); }
    void init()
    {
        env.reset();
        // Also clears the search state, because every test here builds its list page fresh.
        clearSearchState();
    }
    void cleanup()
    {
        QVERIFY(server()->setRefuseConnections(false));
        env.finish();
    }

    void starredLoadsAndShowsEmpty()
    {
        connectAndClear(server());
        ListPageWindow<StarredScreen> w(new StarredScreen);
        // The page asks for its list as soon as it is built. With no answer sent, it shows the
        // empty state and both hint labels.
        QVERIFY(server()->waitForFrame(QStringLiteral("getStarred")));
        QCOMPARE(w.page->title(), QStringLiteral("Yıldızlı mesajlar"));
        QVERIFY(w.page->isEmptyShown());
        QVERIFY(hasLabel(w.page, QStringLiteral("Yıldızlı mesaj yok")));
        QVERIFY(hasLabel(w.page, QStringLiteral("Bir mesaja uzun bas → Yıldızla")));
        shoot(w.page, QStringLiteral("starred_empty"));
    }

    void starredRows_data()
    {
        QTest::addColumn<json>("item");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("time");
        // An encrypted item shows the lock text even with a file and text attached, so enc takes
        // precedence over both.
        QTest::newRow("encrypted with a file")
            << json{{"enc", true}, {"text", "c1ph3r"}, {"file", {{"name", "a.pdf"}, {"url", "/f/a"}}}}
            << "🔒 şifreli mesaj"
            << "";
        // When there is a file, its name with the paperclip replaces the item's text as the title.
        QTest::newRow("file") << json{{"text", "metin"}, {"file", {{"name", "a.pdf"}, {"url", "/f/a"}}}}
                              << "📎 a.pdf"
                              << "";
        // A timestamp with a fraction and a trailing Z shows as date, a space and the time, with
        // both the fraction and the Z dropped.
        QTest::newRow("text with fraction")
            << json{{"text", "merhaba"}, {"ts", "2026-03-01T14:05:09.123Z"}} << "merhaba"
            << "2026-03-01 14:05:09";
        // Without a fraction, the T still becomes a space, but the expected text keeps the
        // trailing Z.
        QTest::newRow("time without fraction") << json{{"text", "x"}, {"ts", "2026-03-01T14:05:09Z"}} << "x"
                                               << "2026-03-01 14:05:09Z";
        // Markup is shown as literal characters in the title, not rendered.
        QTest::newRow("markup stays text") << json{{"text", "<b>kalın</b>"}} << "<b>kalın</b>"
                                           << "";
    }
    void starredRows()
    {
        QFETCH(json, item);
        QFETCH(QString, title);
        QFETCH(QString, time);
        connectAndClear(server());
        ListPageWindow<StarredScreen> w(new StarredScreen);
        // The item gets id 5. Only the first row's subtitle is checked: it holds the formatted
        // time, or stays empty when the item has no ts.
        server()->send({{"t", "starredList"}, {"items", {starred(5, item)}}});
        QTRY_COMPARE(rowTitles(w.page->list(), ResultRow::Kind::Starred), QStringList{title});
        QCOMPARE(w.page->list()->listModel()->rows().first().subtitle, time);
    }

    void unstarOnlineRemovesTheRow()
    {
        connectAndClear(server());
        ListPageWindow<StarredScreen> w(new StarredScreen);
        // Sixty repeats of one word give the list screenshot a row with a long text.
        const QString longText = QStringLiteral("uzun ").repeated(60);
        server()->send({{"t", "starredList"},
                        {"items",
                         {starred(5, {{"text", "birinci"}, {"ts", "2026-03-01T14:05:09.123Z"}}),
                          starred(6, {{"text", longText.toStdString()}, {"ts", "2026-03-02T09:00:00Z"}}),
                          starred(7, {{"enc", true}, {"text", "x"}})}}});
        QTRY_COMPARE(rowTitles(w.page->list(), ResultRow::Kind::Starred).size(), 3);
        shoot(w.page, QStringLiteral("starred_list"));
        // With true as the last argument, the click triggers the row's action, here unstar, as the
        // star frame that follows shows. In the search tests, the same call without it opens a
        // hit.
        QVERIFY(clickResult(w.page->list(), ResultRow::Kind::Starred, QStringLiteral("birinci"), true));
        const auto f = server()->waitForFrame(QStringLiteral("star"));
        QVERIFY(f);
        // Comparing the dumps checks the exact keys and value types, for example itemId as the
        // number 5 and on as false.
        QCOMPARE(f->json.dump(), json({{"t", "star"}, {"itemId", 5}, {"on", false}}).dump());
        // Online, the row goes at once, without a new starredList from the server. The plain
        // QCOMPARE right after the frame proves this.
        QCOMPARE(rowTitles(w.page->list(), ResultRow::Kind::Starred).size(), 2);
        QVERIFY(!rowTitles(w.page->list(), ResultRow::Kind::Starred).contains(QStringLiteral("birinci")));
    }

    void unstarOfflineKeepsTheRow()
    {
        connectAndClear(server());
        ListPageWindow<StarredScreen> w(new StarredScreen);
        server()->send({{"t", "starredList"}, {"items", {starred(5, {{"text", "birinci"}})}}});
        QTRY_COMPARE(rowTitles(w.page->list(), ResultRow::Kind::Starred).size(), 1);
        // Refusing before closing keeps the service offline. Frames are cleared only after the
        // drop, so the final check sees only what the click tried to send.
        QVERIFY(server()->setRefuseConnections(true));
        server()->closeClients();
        QTRY_VERIFY(!svc().connected);
        server()->clearFrames();
        QVERIFY(clickResult(w.page->list(), ResultRow::Kind::Starred, QStringLiteral("birinci"), true));
        // Offline, the row stays, the offline retry text shows, and no star frame goes out.
        QCOMPARE(rowTitles(w.page->list(), ResultRow::Kind::Starred), QStringList{"birinci"});
        QTRY_COMPARE(w.snacks()->currentText(), coretexts::offlineRetry());
        QVERIFY(framesOf(server(), "star").isEmpty());
    }

    void blockedLoadsAndShowsEmpty()
    {
        connectAndClear(server());
        ListPageWindow<BlockedListScreen> w(new BlockedListScreen);
        // The page requests its list with a blockedList frame. The server's answer, in the tests
        // below, is a frame of type blocked.
        QVERIFY(server()->waitForFrame(QStringLiteral("blockedList")));
        QCOMPARE(w.page->title(), QStringLiteral("Engellenenler"));
        QVERIFY(w.page->isEmptyShown());
        QVERIFY(hasLabel(w.page, QStringLiteral("Engellenen kişi yok")));
        shoot(w.page, QStringLiteral("blocked_empty"));
    }

    void unblockSendsTheUid_data()
    {
        QTest::addColumn<json>("entry");
        QTest::addColumn<QString>("title");
        QTest::addColumn<json>("sent");
        QTest::newRow("name and text uid") << json{{"name", "Ali"}, {"uid", "u-7"}} << "Ali"
                                           << json{{"t", "unblockContact"}, {"uid", "u-7"}};
        // A numeric uid is shown as the title and sent as a string: 17 becomes "17".
        QTest::newRow("numeric uid only")
            << json{{"uid", 17}} << "17" << json{{"t", "unblockContact"}, {"uid", "17"}};
        // With neither a name nor a uid, the row is titled with a question mark and the frame
        // carries no uid.
        QTest::newRow("neither") << json::object() << "?" << json{{"t", "unblockContact"}};
        // A numeric name is shown as text but is never used as the uid, so none is sent.
        QTest::newRow("numeric name") << json{{"name", 42}} << "42" << json{{"t", "unblockContact"}};
    }
    void unblockSendsTheUid()
    {
        QFETCH(json, entry);
        QFETCH(QString, title);
        QFETCH(json, sent);
        connectAndClear(server());
        ListPageWindow<BlockedListScreen> w(new BlockedListScreen);
        // A second entry, Veli with uid 3, always follows the tested one, so the click has to pick
        // the right row.
        server()->send({{"t", "blocked"}, {"items", {entry, {{"name", "Veli"}, {"uid", 3}}}}});
        QTRY_COMPARE(rowTitles(w.page->list(), ResultRow::Kind::Blocked), (QStringList{title, "Veli"}));
        QVERIFY(clickResult(w.page->list(), ResultRow::Kind::Blocked, title, true));
        const auto f = server()->waitForFrame(QStringLiteral("unblockContact"));
        QVERIFY(f);
        QCOMPARE(f->json.dump(), sent.dump());
        // The row stays until the server lists again.
        QCOMPARE(rowTitles(w.page->list(), ResultRow::Kind::Blocked).size(), 2);
        // Only the numeric-uid data row saves the screenshot, so the file is written once per run.
        if (title == QLatin1String("17"))
            shoot(w.page, QStringLiteral("blocked_list"));
        // Only a new blocked list from the server, here without the tested entry, removes its row.
        server()->send({{"t", "blocked"}, {"items", {{{"name", "Veli"}, {"uid", 3}}}}});
        QTRY_COMPARE(rowTitles(w.page->list(), ResultRow::Kind::Blocked), QStringList{"Veli"});
    }

    // A row acts on the entry it shows, also when the service's list has just
    // been replaced and the page has not heard of it yet.
    void rowsActOnWhatTheyShow_data()
    {
        QTest::addColumn<bool>("starredPage");
        QTest::newRow("starred") << true;
        QTest::newRow("blocked") << false;
    }
    void rowsActOnWhatTheyShow()
    {
        QFETCH(bool, starredPage);
        connectAndClear(server());
        if (starredPage) {
            ListPageWindow<StarredScreen> w(new StarredScreen);
            server()->send(
                {{"t", "starredList"},
                 {"items", {starred(5, {{"text", "birinci"}}), starred(6, {{"text", "ikinci"}})}}});
            QTRY_COMPARE(rowTitles(w.page->list(), ResultRow::Kind::Starred),
                         (QStringList{"birinci", "ikinci"}));
            server()->clearFrames();
            // A new list, its change notice not yet delivered.
            std::swap(svc().starredList[0], svc().starredList[1]);
            // The row still titled birinci must send id 5, the entry it shows, even though the
            // service's first entry is now id 6.
            QVERIFY(clickResult(w.page->list(), ResultRow::Kind::Starred, QStringLiteral("birinci"), true));
            const auto f = server()->waitForFrame(QStringLiteral("star"));
            QVERIFY(f);
            QCOMPARE(f->json.dump(), json({{"t", "star"}, {"itemId", 5}, {"on", false}}).dump());
            // After the unstar the service keeps only id 6, so the removal went by id and not by
            // position.
            QCOMPARE(svc().starredList.size(), 1);
            QCOMPARE(svc().starredList.first()->id, std::optional<qint64>(6));
            QCOMPARE(rowTitles(w.page->list(), ResultRow::Kind::Starred), QStringList{"ikinci"});
        } else {
            ListPageWindow<BlockedListScreen> w(new BlockedListScreen);
            server()->send({{"t", "blocked"},
                            {"items", {{{"name", "Ali"}, {"uid", "u-7"}}, {{"name", "Veli"}, {"uid", 3}}}}});
            QTRY_COMPARE(rowTitles(w.page->list(), ResultRow::Kind::Blocked), (QStringList{"Ali", "Veli"}));
            server()->clearFrames();
            // The same swap on the blocked list: clicking Ali must still send Ali's uid, u-7.
            std::swap(svc().blocked[0], svc().blocked[1]);
            QVERIFY(clickResult(w.page->list(), ResultRow::Kind::Blocked, QStringLiteral("Ali"), true));
            const auto f = server()->waitForFrame(QStringLiteral("unblockContact"));
            QVERIFY(f);
            QCOMPARE(f->json.dump(), json({{"t", "unblockContact"}, {"uid", "u-7"}}).dump());
        }
    }

    // Both settings pages lead to the same list.
    void settingsRowsOpenTheBlockedList_data()
    {
        QTest::addColumn<bool>("security");
        QTest::addColumn<QString>("row");
        QTest::newRow("security") << true << "Engellenenler";
        QTest::newRow("privacy") << false << "Engellenen kişiler";
    }
    void settingsRowsOpenTheBlockedList()
    {
        QFETCH(bool, security);
        QFETCH(QString, row);
        connectAndClear(server());
        // Both factories return a Page, and the window holds whichever one the data row picked.
        Page *settingsPage = security ? makeSecurityScreen() : makePrivacyScreen();
        ListPageWindow<Page> w(settingsPage);
        NavRow *nav = nullptr;
        // Scans every NavRow on the page, and the last one whose title matches wins. If none
        // matches, the QVERIFY below fails.
        for (NavRow *r : settingsPage->findChildren<NavRow *>())
            if (r->titleText() == row)
                nav = r;
        QVERIFY(nav);
        QCOMPARE(nav->subtitleText(), QStringLiteral("Engellediğin kişiler"));
        click(nav);
        // The blocked list is pushed onto the navigator and, as when opened directly, requests its
        // list.
        QTRY_VERIFY(qobject_cast<BlockedListScreen *>(w.nav()->top()));
        QVERIFY(server()->waitForFrame(QStringLiteral("blockedList")));
    }
};

TIVU_TEST_MAIN(TestSavedLists)
#include "tst_saved_lists.moc"
