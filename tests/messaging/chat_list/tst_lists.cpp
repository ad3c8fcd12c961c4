// The chats, groups and status pages of the home screen against the fake
// server: what each lists and in which order, the filter, the row menus and
// their commands, the share-link dialog, communities, and the rows that a
// single message changes.
#include "messaging/home_test_util.h"

#include "messaging/chat_list/groups_page.h"
#include "messaging/chat_list/home_rows.h"
#include "ui/scaffolds/empty_state.h"

#include <QScrollBar>
#include <QTextEdit>

using namespace tivu;
using namespace tivu::test;

namespace
{

// Drives the chats, groups and status tabs of the home screen against the fake server and checks
// what each shows. Every test seeds env.state, opens the connected home and acts through clicks,
// right-clicks, the more button or a held press. It then asserts on row titles and subtitles by
// row kind, on the overlay stack, on the snackbar and on the JSON frames the server received. The
// environment is started once in initTestCase and reset before each test. linkDialogText reads the
// top overlay's linkText box, community builds a community record, clickMore hits a row's more
// button, and storyGroups checks statusGroups directly on hand-built items.
QString linkDialogText(OverlayHost *host)
{
    Overlay *o = host ? host->top() : nullptr;
    auto *box = o ? o->findChild<QTextEdit *>(QStringLiteral("linkText")) : nullptr;
    return box ? box->toPlainText() : QString();
}

// Builds a community record with id, name and member groups; orgName is set only when org is
// given, and it becomes the row's chip, as the Acme case in communityMatchShowsAllItsGroups shows.
json community(const char *id, const char *name, json groups, const char *org = nullptr)
{
    json c = {{"id", id}, {"name", name}, {"groups", std::move(groups)}};
    if (org)
        c["orgName"] = org;
    return c;
}

} // namespace

class TestChatLists : public QObject
{
    Q_OBJECT

    HomeEnv env;

    FakeServer *server() const { return env.server; }

private Q_SLOTS:
    void initTestCase() { env.start(this); }
    void init()
    {
        // Judging by the checks below, the state left by the reset holds the contacts Zeynep, Ali
        // and Mehmet (chat ids 12, 7 and 30) and the groups Proje Ekibi and Aile (ids 5 and 3).
        env.reset();
        svc().hadState = false;
    }
    void cleanup() { env.finish(); }

    // --- chats page ---

    void chatsPageWithoutContacts()
    {
        // With an empty contact list the tab shows the assistant row, one divider and the
        // no-contacts note.
        env.state["contacts"] = json::array();
        auto w = openConnectedHome();
        HomeListPage *chats = w->page(HomeTab::Chats);
        QCOMPARE(titles(chats, HomeRow::Kind::Assistant), QStringList{"QIRO Asistan"});
        QCOMPARE(rowNamed(chats, QStringLiteral("QIRO Asistan"))->subtitle,
                 QStringLiteral("Yapay zekâ · her şeyi sor"));
        QCOMPARE(titles(chats, HomeRow::Kind::Divider).size(), 1);
        QCOMPARE(titles(chats, HomeRow::Kind::Note),
                 QStringList{"Henüz kişi yok. Sağ alttaki + ile kişi ekle."});
        // With no contacts a filter still gives the "no contacts" text.
        typeFilter(chats, QStringLiteral("xyz"));
        // The filter hides the assistant, but the note stays the no-contacts text rather than the
        // no-match text seen in chatsFilter.
        QCOMPARE(titles(chats, HomeRow::Kind::Assistant), QStringList());
        QCOMPARE(titles(chats, HomeRow::Kind::Note),
                 QStringList{"Henüz kişi yok. Sağ alttaki + ile kişi ekle."});
    }

    // In these rows the assistant stays for an empty or all-blank filter and for text found in its
    // own title, and any other text hides it. The no-match note appears exactly when no contact is
    // left, as with qiro and asistan, which match the assistant but none of Zeynep, Ali and
    // Mehmet.
    void chatsFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("assistant");
        QTest::addColumn<QStringList>("contacts");
        QTest::addColumn<QString>("note");
        QTest::newRow("empty") << "" << true << QStringList({"Zeynep", "Ali", "Mehmet"}) << "";
        QTest::newRow("qiro") << "qiro" << true << QStringList() << "Eşleşen sohbet yok.";
        QTest::newRow("asistan") << "asistan" << true << QStringList() << "Eşleşen sohbet yok.";
        // Blanks around the text are trimmed and case is ignored, so ZEY keeps Zeynep but drops
        // the assistant.
        QTest::newRow("upper case, blanks") << "  ZEY " << false << QStringList{"Zeynep"} << "";
        QTest::newRow("inside a name") << "e" << false << QStringList({"Zeynep", "Mehmet"}) << "";
        QTest::newRow("no match") << "xyz" << false << QStringList() << "Eşleşen sohbet yok.";
        QTest::newRow("blanks only") << "   " << true << QStringList({"Zeynep", "Ali", "Mehmet"}) << "";
    }
    void chatsFilter()
    {
        QFETCH(QString, typed);
        QFETCH(bool, assistant);
        QFETCH(QStringList, contacts);
        QFETCH(QString, note);
        auto w = openConnectedHome();
        HomeListPage *chats = w->page(HomeTab::Chats);
        typeFilter(chats, typed);
        QCOMPARE(titles(chats, HomeRow::Kind::Assistant).size(), assistant ? 1 : 0);
        QCOMPARE(titles(chats), contacts);
        QCOMPARE(titles(chats, HomeRow::Kind::Note), note.isEmpty() ? QStringList() : QStringList{note});
        // The field keeps its focus and text through the rebuild.
        QVERIFY(chats->searchBar()->lineEdit()->hasFocus());
        QCOMPARE(chats->searchBar()->text(), typed);
        // The cross empties field and filter.
        if (!typed.isEmpty()) {
            click(chats->searchBar()->clearButton());
            settle();
            QCOMPARE(w->home->filter(), QString());
            QCOMPARE(titles(chats).size(), 3);
        }
    }

    void rowSubtitlesAndCounters()
    {
        auto w = openConnectedHome();
        HomeListPage *chats = w->page(HomeTab::Chats);
        // No key is known for Ali: the row claims no encryption.
        QCOMPARE(rowNamed(chats, QStringLiteral("Ali"))->subtitle, QStringLiteral("uçtan uca şifreli değil"));
        // A hundred messages for chat 7 (Ali) with ids 500 to 599; the badge then shows the full
        // count 100, and the subtitle takes the text of the last one, mesaj 99.
        for (int i = 0; i < 100; ++i)
            server()->send(incoming("direct", 7, QStringLiteral("mesaj %1").arg(i), 500 + i));
        // Waits until the service has counted every message before the rows are checked.
        QTRY_COMPARE(svc().unread.value(QStringLiteral("direct:7")), 100);
        settle();
        const HomeRow *ali = rowNamed(chats, QStringLiteral("Ali"));
        QCOMPARE(ali->badge, 100);
        QCOMPARE(ali->subtitle, QStringLiteral("mesaj 99"));
        // A file shows its name; server text is never read as markup.
        server()->send(
            {{"t", "message"},
             {"chatKind", "direct"},
             {"chatId", 12},
             {"item",
              {{"id", 900}, {"dir", "rcv"}, {"text", ""}, {"file", {{"name", "r.pdf"}, {"url", "/f/1"}}}}}});
        // Chat 12 is Zeynep and chat 30 is Mehmet: the file message with empty text shows a
        // paperclip and the file name, and the tagged text appears with its tags as plain
        // characters.
        server()->send(incoming("direct", 30, QStringLiteral("<b>kalın</b>"), 901));
        QTRY_COMPARE(rowNamed(chats, QStringLiteral("Zeynep"))->subtitle, QStringLiteral("📎 r.pdf"));
        QTRY_COMPARE(rowNamed(chats, QStringLiteral("Mehmet"))->subtitle, QStringLiteral("<b>kalın</b>"));
        w->home->showTab(HomeTab::Groups);
        settle();
        // Aile, which got none of these messages, shows the plain subtitle grup.
        QCOMPARE(rowNamed(w->page(HomeTab::Groups), QStringLiteral("Aile"))->subtitle,
                 QStringLiteral("grup"));
    }

    void oneMessageChangesOneRow()
    {
        json many = json::array();
        // Four hundred contacts with chat ids 1000 to 1399, named Kişi 0 to Kişi 399, so chat 1200
        // is Kişi 200 and chat 1202 is Kişi 202.
        for (int i = 0; i < 400; ++i)
            many.push_back(contact(1000 + i, QStringLiteral("Kişi %1").arg(i).toUtf8().constData()));
        env.state["contacts"] = many;
        auto w = openConnectedHome();
        HomeListPage *chats = w->page(HomeTab::Chats);
        QCOMPARE(titles(chats).size(), 400);
        QScrollBar *bar = chats->list()->verticalScrollBar();
        // Scrolls to half the maximum and records the position and the refresh counter, so the
        // checks can tell an in-place update from a full rebuild.
        bar->setValue(bar->maximum() / 2);
        const int pos = bar->value();
        const int before = chats->refreshCount();

        // Three messages in one burst: one rebuild, three rows changed, nothing re-inserted.
        server()->send(incoming("direct", 1200, QStringLiteral("a"), 1));
        server()->send(incoming("direct", 1201, QStringLiteral("b"), 2));
        server()->send(incoming("direct", 1202, QStringLiteral("c"), 3));
        QTRY_COMPARE(svc().unreadTotal(), 3);
        settle();
        QTRY_COMPARE(rowNamed(chats, QStringLiteral("Kişi 202"))->subtitle, QStringLiteral("c"));
        // Up to three refreshes are allowed for the burst; the model's last stats must show no
        // inserted or removed rows and one to three changed ones, and the scroll position must not
        // move.
        QVERIFY(chats->refreshCount() - before <= 3);
        const ChatListModel::Stats st = chats->model()->lastStats();
        QCOMPARE(st.inserted, 0);
        QCOMPARE(st.removed, 0);
        QVERIFY(st.changed >= 1 && st.changed <= 3);
        QCOMPARE(bar->value(), pos);
    }

    // --- row menu ---

    void deleteContactRemovesItAtOnce()
    {
        auto w = openConnectedHome();
        HomeListPage *chats = w->page(HomeTab::Chats);
        // Frames are cleared first, so the later check that no deleteChat went out sees only this
        // test's traffic.
        server()->clearFrames();
        QVERIFY(rightClickRow(chats, QStringLiteral("Ali")));
        Overlay *sheet = w->overlays()->top();
        QVERIFY(sheet);
        // A contact's menu has Aç and Engelle but no Davet linki, which the group menu in
        // shareLink offers.
        QVERIFY(actionRow(sheet, QStringLiteral("Aç")));
        QVERIFY(actionRow(sheet, QStringLiteral("Engelle")));
        QVERIFY(!actionRow(sheet, QStringLiteral("Davet linki")));
        shoot(w->frame.get(), QStringLiteral("home_row_menu"));
        click(actionRow(sheet, QStringLiteral("Kişiyi sil")));
        // The sheet gives way to the confirmation dialog, so the stack holds one overlay again.
        QTRY_COMPARE(w->overlays()->count(), 1);
        Overlay *confirm = w->overlays()->top();
        QVERIFY(hasLabel(confirm, QStringLiteral("“Ali” kişisi silinsin mi?")));
        QVERIFY(hasLabel(confirm,
                         QStringLiteral("Bu kişi ve sohbet geçmişi silinir. Karşı taraf haberdar olmaz.")));

        // "Vazgeç" only closes.
        click(buttonWithText(confirm, QStringLiteral("Vazgeç")));
        QTRY_COMPARE(w->overlays()->count(), 0);
        QVERIFY(rowOf(chats, QStringLiteral("Ali")) >= 0);
        QVERIFY(framesOf(server(), "deleteChat").isEmpty());

        // The second attempt opens the menu through the row's more button instead of a right
        // click.
        QVERIFY(clickMore(chats, QStringLiteral("Ali")));
        click(actionRow(w->overlays()->top(), QStringLiteral("Kişiyi sil")));
        QTRY_COMPARE(w->overlays()->count(), 1);
        click(buttonWithText(w->overlays()->top(), QStringLiteral("Sil")));
        settle();
        // The row is already gone here, before the test waits for the deleteChat frame; the
        // snackbar then names Ali and lasts 4000 ms.
        QCOMPARE(titles(chats), QStringList({"Zeynep", "Mehmet"}));
        const auto f = server()->waitForFrame(QStringLiteral("deleteChat"));
        QVERIFY(f);
        QCOMPARE(f->json, json({{"t", "deleteChat"}, {"chatKind", "direct"}, {"chatId", 7}}));
        QCOMPARE(w->snacks()->currentText(), QStringLiteral("“Ali” silindi"));
        QCOMPARE(w->snacks()->currentDuration(), 4000);
    }

    void deleteGroupAsksWithGroupTexts()
    {
        auto w = openConnectedHome();
        w->home->showTab(HomeTab::Groups);
        settle();
        HomeListPage *groups = w->page(HomeTab::Groups);
        QVERIFY(rightClickRow(groups, QStringLiteral("Aile")));
        // A group's menu offers no Engelle, and its delete entry leads to a confirmation with
        // group wording.
        QVERIFY(!actionRow(w->overlays()->top(), QStringLiteral("Engelle")));
        click(actionRow(w->overlays()->top(), QStringLiteral("Gruptan ayrıl / sil")));
        QTRY_COMPARE(w->overlays()->count(), 1);
        QVERIFY(hasLabel(w->overlays()->top(), QStringLiteral("“Aile” silinsin mi?")));
        QVERIFY(hasLabel(w->overlays()->top(),
                         QStringLiteral("Bu grup/kanal listenden kaldırılır ve geçmişi silinir.")));
        click(buttonWithText(w->overlays()->top(), QStringLiteral("Sil")));
        settle();
        // Aile, group id 3, is removed at once, leaving Proje Ekibi.
        QCOMPARE(titles(groups), QStringList{"Proje Ekibi"});
        const auto f = server()->waitForFrame(QStringLiteral("deleteChat"));
        QVERIFY(f);
        QCOMPARE(f->json, json({{"t", "deleteChat"}, {"chatKind", "group"}, {"chatId", 3}}));
    }

    void blockSendsAtOnceAndTheRowStays()
    {
        auto w = openConnectedHome();
        HomeListPage *chats = w->page(HomeTab::Chats);
        server()->clearFrames();
        // Engelle asks for no confirmation: the frame goes out for chat 30, the sheet closes, the
        // row stays in the list and no snackbar shows.
        QVERIFY(rightClickRow(chats, QStringLiteral("Mehmet")));
        click(actionRow(w->overlays()->top(), QStringLiteral("Engelle")));
        const auto f = server()->waitForFrame(QStringLiteral("blockContact"));
        QVERIFY(f);
        QCOMPARE(f->json, json({{"t", "blockContact"}, {"chatId", 30}}));
        settle();
        QCOMPARE(w->overlays()->count(), 0);
        QVERIFY(rowOf(chats, QStringLiteral("Mehmet")) >= 0);
        QVERIFY(!w->snacks()->isShowing());
    }

    void pressAndHoldOpensTheMenu()
    {
        auto w = openConnectedHome();
        HomeListPage *chats = w->page(HomeTab::Chats);
        QListView *view = chats->list();
        const QModelIndex i = view->model()->index(rowOf(chats, QStringLiteral("Zeynep")), 0);
        // The press lands 90 px right of the left edge of Zeynep's row, at its vertical centre.
        const QPoint at(view->visualRect(i).left() + 90, view->visualRect(i).center().y());
        server()->clearFrames();
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
        // The menu opens while the button is still held, before the release.
        QTRY_COMPARE(w->overlays()->count(), 1);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
        settle();
        // The release that ends the hold opens nothing else.
        QVERIFY(framesOf(server(), "history").isEmpty());
        QVERIFY(actionRow(w->overlays()->top(), QStringLiteral("Kişiyi sil")));
    }

    void rowClickAsksForHistory()
    {
        auto w = openConnectedHome();
        server()->clearFrames();
        QVERIFY(clickRow(w->page(HomeTab::Chats), QStringLiteral("Zeynep")));
        const auto f = server()->waitForFrame(QStringLiteral("history"));
        QVERIFY(f);
        // A plain row click asks the server for the history of direct chat 12, Zeynep.
        QCOMPARE(f->json, json({{"t", "history"}, {"chatKind", "direct"}, {"chatId", 12}}));
    }

    void shareLink_data()
    {
        QTest::addColumn<bool>("channel");
        QTest::addColumn<bool>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("group link in time") << false << true << "https://t/i/g5";
        QTest::newRow("channel link in time") << true << true << "https://t/i/g5";
        // An older link still held must not be shown for this chat.
        QTest::newRow("no reply yet") << false << false << "(alınıyor…)";
    }
    void shareLink()
    {
        QFETCH(bool, channel);
        QFETCH(bool, reply);
        QFETCH(QString, shown);
        const char *command = channel ? "channelLink" : "groupLink";
        server()->onFrame(QString::fromLatin1(command), [=](const WsFrame &f) {
            if (!reply)
                return std::vector<json>{};
            return std::vector<json>{
                {{"t", command}, {"link", "https://t/i/g" + std::to_string(f.json["chatId"].get<qint64>())}}};
        });
        if (channel)
            env.state["channels"] = json::array({group(5, "Duyurular")});
        auto w = openConnectedHome();
        // An older link is put into the service after the home opens; the no-reply row expects the
        // placeholder text instead of this value.
        svc().shareLinkValue = QStringLiteral("https://t/i/eski");
        HomeListPage *page = w->page(channel ? HomeTab::Status : HomeTab::Groups);
        w->home->showTab(channel ? HomeTab::Status : HomeTab::Groups);
        settle();
        const QString name = channel ? QStringLiteral("Duyurular") : QStringLiteral("Proje Ekibi");
        QVERIFY(rightClickRow(page, name));
        // A channel's menu lacks Davet linki and a group's lacks Takip linki; the other of the two
        // is then clicked.
        QVERIFY(!actionRow(w->overlays()->top(),
                           channel ? QStringLiteral("Davet linki") : QStringLiteral("Takip linki")));
        click(actionRow(w->overlays()->top(),
                        channel ? QStringLiteral("Takip linki") : QStringLiteral("Davet linki")));
        const auto f = server()->waitForFrame(QString::fromLatin1(command));
        QVERIFY(f);
        QCOMPARE(f->json, json({{"t", command}, {"chatId", 5}}));
        // Shown once, 700 ms after the request.
        QTest::qWait(300);
        // After 300 ms no dialog is up yet; QTRY then waits for it to appear.
        QCOMPARE(w->overlays()->count(), 0);
        QTRY_COMPARE(w->overlays()->count(), 1);
        QVERIFY(hasLabel(w->overlays()->top(), QStringLiteral("Takip / davet linki")));
        QCOMPARE(linkDialogText(w->overlays()), shown);
        if (!reply)
            shoot(w->frame.get(), QStringLiteral("home_link_pending"));
        w->overlays()->closeAll();
        // Puts back a handler that answers nothing, so this row's reply handler is not left on the
        // server.
        server()->onFrame(QString::fromLatin1(command), [](const WsFrame &) { return std::vector<json>{}; });
    }

    void shareLinkNotShownAfterThePageWent()
    {
        auto w = openConnectedHome();
        w->home->showTab(HomeTab::Groups);
        settle();
        QVERIFY(rightClickRow(w->page(HomeTab::Groups), QStringLiteral("Aile")));
        click(actionRow(w->overlays()->top(), QStringLiteral("Davet linki")));
        // Another page is pushed before the delayed dialog is due; after 900 ms, longer than the
        // 700 ms delay noted in shareLink, no overlay has opened.
        w->nav()->push(new Page(QStringLiteral("Başka")));
        QTest::qWait(900);
        QCOMPARE(w->overlays()->count(), 0);
    }

    // --- groups page and communities ---

    void groupsPageEmptyPanel()
    {
        env.state["groups"] = json::array();
        auto w = openConnectedHome();
        w->home->showTab(HomeTab::Groups);
        settle();
        HomeListPage *groups = w->page(HomeTab::Groups);
        auto *empty = groups->findChild<EmptyState *>();
        // With no groups the empty panel is shown and the search bar is hidden.
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(empty->title(), QStringLiteral("Henüz grup yok"));
        QCOMPARE(empty->subtitle(),
                 QStringLiteral("Sağ alttaki + ile grup, ya da menüden topluluk oluştur."));
        QVERIFY(!groups->searchBar()->isVisible());
        shoot(w->frame.get(), QStringLiteral("home_groups_empty"));

        // Only communities: the list, and "Gruplar" with its no-match text.
        env.state["communities"] = json::array({community("c1", "Site", json::array())});
        // A fresh state with one community is pushed; the search bar comes back, and the Gruplar
        // section, which has no groups, carries the no-match note although nothing is typed.
        server()->send(env.state);
        QTRY_VERIFY(groups->searchBar()->isVisible());
        settle();
        QCOMPARE(titles(groups, HomeRow::Kind::Section), QStringList({"Topluluklar", "Gruplar"}));
        QCOMPARE(titles(groups, HomeRow::Kind::Note), QStringList{"Eşleşen grup yok."});
    }

    void communityMatchShowsAllItsGroups()
    {
        // c1 holds both groups of the state, Proje Ekibi (5) and Aile (3), and carries the org
        // Acme; c2 is empty and has no org.
        env.state["communities"] = json::array(
            {community("c1", "Mahalle", json::array({group(5, "Proje Ekibi"), group(3, "Aile")}), "Acme"),
             community("c2", "Okul", json::array())});
        auto w = openConnectedHome();
        w->home->showTab(HomeTab::Groups);
        settle();
        auto *groups = qobject_cast<GroupsPage *>(w->page(HomeTab::Groups));
        QCOMPARE(titles(groups, HomeRow::Kind::Community), QStringList({"Mahalle", "Okul"}));
        const HomeRow *c1 = rowNamed(groups, QStringLiteral("Mahalle"));
        // The subtitle counts the member groups, and the chip is the orgName, which is empty for
        // Okul.
        QCOMPARE(c1->subtitle, QStringLiteral("2 grup"));
        QCOMPARE(c1->chip, QStringLiteral("Acme"));
        QVERIFY(rowNamed(groups, QStringLiteral("Okul"))->chip.isEmpty());

        // mahal matches only the community name, so no group row is listed and the groups note
        // shows.
        typeFilter(groups, QStringLiteral("mahal"));
        QCOMPARE(titles(groups, HomeRow::Kind::Community), QStringList{"Mahalle"});
        QCOMPARE(titles(groups), QStringList());
        QCOMPARE(titles(groups, HomeRow::Kind::Note), QStringList{"Eşleşen grup yok."});
        QVERIFY(clickRow(groups, QStringLiteral("Mahalle")));
        settle();
        // Open, with every member group although none matches the filter.
        QCOMPARE(titles(groups), QStringList({"Proje Ekibi", "Aile"}));
        QCOMPARE(titles(groups, HomeRow::Kind::Action),
                 QStringList({"Bu topluluğa grup ekle", "Topluluğu sil"}));
        // Open stays open across a new "state".
        server()->send(env.state);
        QTest::qWait(50);
        settle();
        // The expanded set still holds c1 after the new state, and both member groups are still
        // listed.
        QVERIFY(groups->expanded().contains(QStringLiteral("c1")));
        QCOMPARE(titles(groups).size(), 2);

        // Every group already inside: nothing to add.
        QVERIFY(clickRow(groups, QStringLiteral("Bu topluluğa grup ekle")));
        QCOMPARE(w->snacks()->currentText(), QStringLiteral("Eklenecek grup yok, önce grup oluştur"));
        QCOMPARE(w->snacks()->currentDuration(), 2000);
        QCOMPARE(w->overlays()->count(), 0);
    }

    void addGroupToCommunity()
    {
        env.state["communities"] =
            json::array({community("c1", "Mahalle", json::array({group(5, "Proje Ekibi")}))});
        auto w = openConnectedHome();
        w->home->showTab(HomeTab::Groups);
        settle();
        HomeListPage *groups = w->page(HomeTab::Groups);
        QVERIFY(clickRow(groups, QStringLiteral("Mahalle")));
        settle();
        server()->clearFrames();
        QVERIFY(clickRow(groups, QStringLiteral("Bu topluluğa grup ekle")));
        Overlay *sheet = w->overlays()->top();
        QVERIFY(sheet);
        // Groups already in the community are not offered.
        QVERIFY(!actionRow(sheet, QStringLiteral("Proje Ekibi")));
        // Channels are never offered.
        QVERIFY(!actionRow(sheet, QStringLiteral("Şirket Duyuruları")));
        click(actionRow(sheet, QStringLiteral("Aile")));
        const auto f = server()->waitForFrame(QStringLiteral("addToCommunity"));
        QVERIFY(f);
        // The request carries the community id as a string and the group id as a number; the sheet
        // then closes without a snackbar.
        QCOMPARE(f->json, json({{"t", "addToCommunity"}, {"communityId", "c1"}, {"groupId", 3}}));
        QTRY_COMPARE(w->overlays()->count(), 0);
        QVERIFY(!w->snacks()->isShowing());
    }

    void deleteCommunity()
    {
        env.state["communities"] =
            json::array({community("c1", "Mahalle", json::array({group(5, "Proje Ekibi")}))});
        auto w = openConnectedHome();
        w->home->showTab(HomeTab::Groups);
        settle();
        HomeListPage *groups = w->page(HomeTab::Groups);
        QVERIFY(clickRow(groups, QStringLiteral("Mahalle")));
        settle();
        QVERIFY(clickRow(groups, QStringLiteral("Topluluğu sil")));
        Overlay *d = w->overlays()->top();
        QVERIFY(hasLabel(d, QStringLiteral("“Mahalle” topluluğu silinsin mi?")));
        QVERIFY(
            hasLabel(d, QStringLiteral("Topluluk kaldırılır. İçindeki gruplar silinmez, bağımsız kalır.")));
        click(buttonWithText(d, QStringLiteral("Sil")));
        settle();
        // After confirming, the community row is gone and its group Proje Ekibi stays, listed with
        // Aile as plain groups.
        QCOMPARE(titles(groups, HomeRow::Kind::Community), QStringList());
        QCOMPARE(titles(groups), QStringList({"Proje Ekibi", "Aile"}));
        const auto f = server()->waitForFrame(QStringLiteral("deleteCommunity"));
        QVERIFY(f);
        QCOMPARE(f->json, json({{"t", "deleteCommunity"}, {"communityId", "c1"}}));
        QVERIFY(!w->snacks()->isShowing());
    }

    // --- status page ---

    void statusPage()
    {
        // With no channels and no statuses the tab shows the own status row with its hint, no
        // heading, and the channel prompt note.
        env.state["channels"] = json::array();
        auto w = openConnectedHome();
        w->home->showTab(HomeTab::Status);
        settle();
        HomeListPage *status = w->page(HomeTab::Status);
        QCOMPARE(rowNamed(status, QStringLiteral("Durumum"))->subtitle, QStringLiteral("Dokun, durum ekle"));
        QCOMPARE(titles(status, HomeRow::Kind::Heading), QStringList());
        QCOMPARE(titles(status, HomeRow::Kind::Note),
                 QStringList{"Kanalını oluştur, takipçi topla. Kişi ya da şirket için yayın kanalı."});

        // The first owner's first story is older: the second owner comes first.
        server()->send(
            {{"t", "statuses"},
             {"mine", json::array({{{"id", 1}, {"ownerUid", "me"}, {"createdAt", 50}}})},
             {"contacts",
              json::array({{{"id", 2},
                            {"ownerUid", "u1"},
                            {"ownerName", "Ali"},
                            {"createdAt", 100},
                            {"viewedByMe", true}},
                           {{"id", 3}, {"ownerUid", "u2"}, {"ownerName", "Zeynep"}, {"createdAt", 200}},
                           {{"id", 4},
                            {"ownerUid", "u1"},
                            {"ownerName", "Ali"},
                            {"createdAt", 300},
                            {"viewedByMe", true}}})}});
        // Channels 9 and 10 arrive with a new state, followed by a message in group chat 10, Spor.
        env.state["channels"] = json::array({group(9, "Şirket Duyuruları"), group(10, "Spor")});
        server()->send(env.state);
        server()->send(incoming("group", 10, QStringLiteral("Maç yarın"), 77));
        // Zeynep's only story, at 200, is newer than Ali's first at 100, so she comes first even
        // though Ali also has one at 300; the own row Durumum leads.
        QTRY_COMPARE(titles(status, HomeRow::Kind::Status), QStringList({"Durumum", "Zeynep", "Ali"}));
        QTRY_COMPARE(titles(status), QStringList({"Şirket Duyuruları", "Spor"}));
        QCOMPARE(rowNamed(status, QStringLiteral("Durumum"))->subtitle,
                 QStringLiteral("1 durum · dokun, görüntüle"));
        // Ali's two stories are counted, and his ring is seen since both carry viewedByMe;
        // Zeynep's story has no such flag.
        QCOMPARE(rowNamed(status, QStringLiteral("Ali"))->subtitle, QStringLiteral("2 durum"));
        QVERIFY(rowNamed(status, QStringLiteral("Ali"))->ringSeen);
        QVERIFY(!rowNamed(status, QStringLiteral("Zeynep"))->ringSeen);
        // The heading that was missing with no statuses is now present.
        QCOMPARE(titles(status, HomeRow::Kind::Heading), QStringList{"Son güncellemeler"});
        const HomeRow *spor = rowNamed(status, QStringLiteral("Spor"));
        QCOMPARE(spor->subtitle, QStringLiteral("Maç yarın"));
        // The channel message sets Spor's subtitle but leaves its badge at 0.
        QCOMPARE(spor->badge, 0);
        QVERIFY(spor->isChannel);
        QCOMPARE(rowNamed(status, QStringLiteral("Şirket Duyuruları"))->subtitle,
                 QStringLiteral("yayın kanalı"));

        // The filter applies to the channels only.
        typeFilter(status, QStringLiteral("zzz"));
        // zzz leaves every status row in place and only swaps the channels for the no-match note.
        QCOMPARE(titles(status, HomeRow::Kind::Status), QStringList({"Durumum", "Zeynep", "Ali"}));
        QCOMPARE(titles(status, HomeRow::Kind::Note), QStringList{"Eşleşen kanal yok."});
    }

    void storyGroups_data()
    {
        QTest::addColumn<QList<qint64>>("times"); // createdAt per story
        QTest::addColumn<QStringList>("owners");  // ownerUid per story
        QTest::addColumn<QStringList>("order");   // groups, by owner
        // Groups are ordered by each owner's first story, newest first: a at 100 and b at 200 give
        // b, a.
        QTest::newRow("newest first story first")
            << QList<qint64>{100, 200} << QStringList{"a", "b"} << QStringList{"b", "a"};
        // a's later story at 900 joins a's group and does not move it ahead of b.
        QTest::newRow("later stories do not count")
            << QList<qint64>{100, 200, 900} << QStringList{"a", "b", "a"} << QStringList{"b", "a"};
        // With equal times the input order c, a, b is kept.
        QTest::newRow("equal times keep list order")
            << QList<qint64>{5, 5, 5} << QStringList{"c", "a", "b"} << QStringList{"c", "a", "b"};
    }
    void storyGroups()
    {
        QFETCH(QList<qint64>, times);
        QFETCH(QStringList, owners);
        QFETCH(QStringList, order);
        QList<StatusItem> items;
        // Stories are built by hand with id i and fed to statusGroups directly; each group is
        // named by its first item's owner.
        for (int i = 0; i < times.size(); ++i) {
            StatusItem s;
            s.id = i;
            s.ownerUid = owners[i];
            s.createdAt = times[i];
            items << s;
        }
        QStringList got;
        for (const QList<StatusItem> &g : statusGroups(items))
            got << g.first().ownerUid;
        QCOMPARE(got, order);
    }

private:
    // Clicks the centre of the more button that ChatRowDelegate::moreRect places in the row's
    // rectangle; it returns false and clicks nothing when no row has that title.
    static bool clickMore(HomeListPage *p, const QString &title)
    {
        const int r = rowOf(p, title);
        if (r < 0)
            return false;
        QListView *view = p->list();
        const QRect rect = view->visualRect(view->model()->index(r, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, ChatRowDelegate::moreRect(rect).center());
        return true;
    }
};

TIVU_TEST_MAIN(TestChatLists)
#include "tst_lists.moc"
