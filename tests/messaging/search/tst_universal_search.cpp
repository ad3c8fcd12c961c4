// The universal search page: the pause before a query goes out, what the body
// shows for each state (too short, no results, offline, sections), and the
// page each kind of hit opens.
#include "messaging/search_test_util.h"

#include "core/core_texts.h"
#include "install_routes.h"
#include "messaging/chat_test_util.h"
#include "messaging/home/home_targets.h"
#include "messaging/search/universal_search_screen.h"
#include "ui/frame/app_bar.h"
#include "workspace/calendar/takvim_screen.h"
#include "workspace/notes/note_editor.h"
#include "workspace/tasks/tasks_screen.h"

using namespace tivu;
using namespace tivu::test;

// Exercises the universal search page against the fake server. The tests type into the field, wait
// for the query frame that goes out after a pause, feed answers back as universalSearchResult
// frames, and check the body state and rows the page shows. results() is one canned answer with a
// hit in every section, which several tests send and then click through. initTestCase also
// installs the workspace and messaging routes that the tests opening task, calendar, note and chat
// pages go through. Other tests cover cancelling inside the pause, hits in sealed chats, assistant
// hits, results replaced behind the page, going offline mid-search, the entries that open the
// page, and markup in names.
class TestUniversalSearch : public QObject
{
    Q_OBJECT

    HomeEnv env;
    FakeServer *server() const { return env.server; }
    using Window = ListPageWindow<UniversalSearchScreen>;

    // The ids here are what hitOpensItsPage expects: group 7 opens group:7 and the channel 9 opens
    // group:9. The message in Aile, chat 5, has a file name that replaces its text in the
    // subtitle.
    static json results()
    {
        return {{"contacts", {{{"id", 12}, {"name", "Zeynep"}}}},
                {"groups",
                 {{{"groupId", 7}, {"name", "Proje Ekibi"}, {"tip", "group"}},
                  {{"groupId", 9}, {"name", "Şirket Duyuruları"}, {"tip", "channel"}}}},
                {"messages",
                 {{{"chatKind", "direct"}, {"chatId", 30}, {"chatName", "Mehmet"}, {"text", "rapor hazır"}},
                  {{"chatKind", "group"},
                   {"chatId", 5},
                   {"chatName", "Aile"},
                   {"text", "ek"},
                   {"fileName", "r.pdf"}}}},
                {"tasks", {{{"id", 41}, {"title", "Raporu yaz"}, {"notes", "cuma"}}}},
                {"events", {{{"id", 51}, {"title", "Toplantı"}, {"startAt", 1767261600000LL}}}},
                {"notes",
                 {{{"id", 61}, {"title", "Fikirler"}, {"body", "rapor taslağı"}},
                  {{"id", 62}, {"title", ""}, {"body", "başlıksız rapor"}}}}};
    }

    // The reply carries only the results, not the query they answer.
    void answer(const json &r) { server()->send({{"t", "universalSearchResult"}, {"results", r}}); }

    void type(Window &w, const QString &text)
    {
        w.page->field()->setFocus();
        typeText(w.page->field(), text);
    }

private Q_SLOTS:
    void initTestCase()
    {
        env.start(this);
        installWorkspaceRoutes();
        installMessagingRoutes();
    }
    void init()
    {
        env.reset();
        clearSearchState();
    }
    void cleanup()
    {
        QVERIFY(server()->setRefuseConnections(false));
        env.finish();
    }

    void oneCharacterSendsNothing()
    {
        connectAndClear(server());
        Window w(new UniversalSearchScreen);
        // The field holds focus as soon as the page opens.
        QCOMPARE(QApplication::focusWidget(), w.page->field());
        QCOMPARE(w.page->field()->placeholderText(), QStringLiteral("Sohbet, not, görev, takvim, kişi ara…"));
        type(w, QStringLiteral("a"));
        // One character starts no pause: nothing is pending, and the hint asks for at least two
        // characters.
        QVERIFY(!w.page->isSearchPending());
        QCOMPARE(w.page->bodyState(), UniversalSearchScreen::Body::Hint);
        QCOMPARE(w.page->bodyText(), QStringLiteral("Aramak için en az 2 karakter yaz"));
        shoot(w.page, QStringLiteral("search_hint"));
        // After flushFrames, the empty check covers everything the client has sent up to this
        // point.
        QVERIFY(flushFrames(server()));
        QVERIFY(framesOf(server(), "universalSearch").isEmpty());
    }

    void quickKeystrokesSendOneTrimmedQuery()
    {
        connectAndClear(server());
        Window w(new UniversalSearchScreen);
        // Both bursts land inside one pause. The spaces around abc are trimmed, and only one query
        // goes out.
        type(w, QStringLiteral("  ab"));
        type(w, QStringLiteral("c  "));
        QTRY_COMPARE(framesOf(server(), "universalSearch").size(), 1);
        // The query sent is the trimmed text: "  abc  " becomes "abc".
        QCOMPARE(framesOf(server(), "universalSearch").first().json.dump(),
                 json({{"t", "universalSearch"}, {"query", "abc"}}).dump());
        // Once the query is out, nothing is pending any more.
        QVERIFY(!w.page->isSearchPending());
    }

    // Leaving the page, or falling back under two characters, inside the pause.
    void nothingSentWhenCancelledInThePause_data()
    {
        QTest::addColumn<bool>("leave");
        QTest::newRow("page left") << true;
        QTest::newRow("back to one character") << false;
    }
    void nothingSentWhenCancelledInThePause()
    {
        QFETCH(bool, leave);
        connectAndClear(server());
        Window w(new UniversalSearchScreen);
        type(w, QStringLiteral("ab"));
        // Two characters are enough to start the pause.
        QVERIFY(w.page->isSearchPending());
        if (leave) {
            w.nav()->pop();
            // w.page becomes null once the popped page has been deleted.
            QTRY_VERIFY(w.page.isNull());
        } else {
            // Going back to one character cancels the pending query and brings back the hint.
            QTest::keyClick(w.page->field(), Qt::Key_Backspace);
            QVERIFY(!w.page->isSearchPending());
            QCOMPARE(w.page->bodyState(), UniversalSearchScreen::Body::Hint);
        }
        QVERIFY(flushFrames(server()));
        QVERIFY(framesOf(server(), "universalSearch").isEmpty());
    }

    void sectionsInOrder()
    {
        connectAndClear(server());
        Window w(new UniversalSearchScreen);
        type(w, QStringLiteral("rapor"));
        QVERIFY(server()->waitForFrame(QStringLiteral("universalSearch")));
        answer(results());
        QTRY_COMPARE(w.page->bodyState(), UniversalSearchScreen::Body::Results);
        ResultListView *v = w.page->list();
        // Sections keep a fixed order: contacts, group and channel chats, messages, tasks,
        // calendar, notes.
        QCOMPARE(
            rowTitles(v, ResultRow::Kind::Section),
            (QStringList{"Kişiler", "Sohbetler (Grup/Kanal)", "Mesajlar", "Görevler", "Takvim", "Notlar"}));
        // A message with a file shows the paperclip and the file name instead of its text.
        QCOMPARE(resultRow(v, ResultRow::Kind::Hit, "Aile")->subtitle, QStringLiteral("📎 r.pdf"));
        QCOMPARE(resultRow(v, ResultRow::Kind::Hit, "Mehmet")->subtitle, QStringLiteral("rapor hazır"));
        QCOMPARE(resultRow(v, ResultRow::Kind::Hit, "Raporu yaz")->subtitle, QStringLiteral("cuma"));
        QCOMPARE(resultRow(v, ResultRow::Kind::Hit, "Fikirler")->subtitle, QStringLiteral("rapor taslağı"));
        // A note without a title shows its body as the title, and no subtitle.
        QVERIFY(resultRow(v, ResultRow::Kind::Hit, "başlıksız rapor")->subtitle.isEmpty());
        // A hit whose tip is channel gets the campaign icon.
        QCOMPARE(resultRow(v, ResultRow::Kind::Hit, "Şirket Duyuruları")->icon, QStringLiteral("campaign"));
        shoot(w.page, QStringLiteral("search_results"));

        // Only notes: only their section.
        answer({{"notes", {{{"id", 61}, {"title", "Fikirler"}, {"body", ""}}}}});
        // A second answer to the same query replaces all rows, and sections without hits are left
        // out.
        QTRY_COMPARE(rowTitles(v, ResultRow::Kind::Section), QStringList{"Notlar"});
        // All empty.
        answer({{"contacts", json::array()}, {"notes", json::array()}});
        // Empty arrays count as no hits, so the no-results body shows.
        QTRY_COMPARE(w.page->bodyState(), UniversalSearchScreen::Body::NoResults);
        QCOMPARE(w.page->bodyText(), QStringLiteral("Sonuç bulunamadı"));
        shoot(w.page, QStringLiteral("search_no_results"));
    }

    // The server can search only what it can read: a message hit in a chat
    // that is sealed came in plain or is the server's own, and is marked like
    // that chat's preview. Chats that are not sealed look as before.
    void hitsInSealedChatsAreMarked()
    {
        // E2E state is reset and set up again so that keys from earlier tests cannot mark chats.
        // It is reset once more at the end.
        E2E::reset();
        E2E::init();
        SodiumPeer zeynep;
        // Changed before connecting, so the init answer carries Zeynep's public key. Together with
        // group 5's key this makes those two chats sealed, while Mehmet and Aile have no key.
        env.state["contacts"] = json::array(
            {{{"contactId", 12}, {"name", "Zeynep"}, {"pubkey", zeynep.myPublicKeyB64()->toStdString()}},
             contact(30, "Mehmet")});
        E2E::addGroupKey(5, E2E::newGroupKey(), 1);
        connectAndClear(server());
        Window w(new UniversalSearchScreen);
        type(w, QStringLiteral("hesap"));
        QVERIFY(server()->waitForFrame(QStringLiteral("universalSearch")));
        const auto hit = [](const char *kind, qint64 id, const char *name, const char *text) {
            return json{{"chatKind", kind}, {"chatId", id}, {"chatName", name}, {"text", text}};
        };
        json inGroup = hit("group", 5, "Proje Ekibi", "");
        // The group hit has no text but a file, so its subtitle is the file line.
        inGroup["fileName"] = "hesap.pdf";
        answer({{"messages",
                 {hit("direct", 12, "Zeynep", "hesap numaram değişti"),
                  hit("direct", 30, "Mehmet", "hesap tamam"), inGroup,
                  hit("group", 3, "Aile", "hesap kesildi")}}});
        QTRY_COMPARE(w.page->bodyState(), UniversalSearchScreen::Body::Results);
        ResultListView *v = w.page->list();
        const QList<std::pair<const char *, QString>> shown = {
            {"Zeynep", QStringLiteral("⚠ hesap numaram değişti")},
            {"Mehmet", QStringLiteral("hesap tamam")},
            {"Proje Ekibi", QStringLiteral("⚠ 📎 hesap.pdf")},
            {"Aile", QStringLiteral("hesap kesildi")},
        };
        // Hits in sealed chats get the warning prefix, also in front of the file line. Hits in the
        // other chats are unchanged.
        for (const auto &[title, subtitle] : shown)
            QCOMPARE(resultRow(v, ResultRow::Kind::Hit, QString::fromUtf8(title))->subtitle, subtitle);
        shoot(w.page, QStringLiteral("search_unsealed_hits"));
        E2E::reset();
    }

    void hitOpensItsPage_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("chatKey");
        QTest::newRow("contact") << "Zeynep"
                                 << "ChatScreen"
                                 << "direct:12";
        QTest::newRow("group") << "Proje Ekibi"
                               << "ChatScreen"
                               << "group:7";
        QTest::newRow("channel is a group chat") << "Şirket Duyuruları"
                                                 << "ChatScreen"
                                                 << "group:9";
        QTest::newRow("message") << "Aile"
                                 << "ChatScreen"
                                 << "group:5";
        QTest::newRow("task") << "Raporu yaz"
                              << "TasksScreen"
                              << "";
        QTest::newRow("event") << "Toplantı"
                               << "TakvimScreen"
                               << "";
        QTest::newRow("note") << "Fikirler"
                              << "NoteEditorScreen"
                              << "";
    }
    void hitOpensItsPage()
    {
        QFETCH(QString, title);
        QFETCH(QString, page);
        QFETCH(QString, chatKey);
        connectAndClear(server());
        Window w(new UniversalSearchScreen);
        type(w, QStringLiteral("rapor"));
        QVERIFY(server()->waitForFrame(QStringLiteral("universalSearch")));
        answer(results());
        QTRY_COMPARE(w.page->bodyState(), UniversalSearchScreen::Body::Results);
        QVERIFY(clickResult(w.page->list(), ResultRow::Kind::Hit, title));
        QTRY_VERIFY(w.nav()->top() != w.page);
        // The namespace prefix is added to the data row's page name before comparing class names.
        QCOMPARE(QString::fromLatin1(w.nav()->top()->metaObject()->className()), "tivu::" + page);
        if (auto *chat = qobject_cast<ChatScreen *>(w.nav()->top())) {
            // A chat hit must open the right key and carry the hit's title as the chat's name.
            QCOMPARE(chat->chat.key(), chatKey);
            QCOMPARE(chat->chat.name, title);
            // Opened like a list row: its history is asked for.
            const auto h = server()->waitForFrame(QStringLiteral("history"));
            QVERIFY(h);
            // Rebuilds the key from the history frame's chatKind and chatId. For the Aile message
            // hit, group and 5 give group:5.
            QCOMPARE(Chat::makeKey(QString::fromStdString(h->json.value("chatKind", "")),
                                   h->json.value("chatId", qint64(0))),
                     chatKey);
        }
        // The calendar opens on the date of the event's startAt, converted to local time by
        // fromMSecsSinceEpoch.
        if (auto *cal = qobject_cast<TakvimScreen *>(w.nav()->top()))
            QCOMPARE(cal->selected(), QDateTime::fromMSecsSinceEpoch(1767261600000LL).date());
        // Back returns to the search with its query and results.
        w.nav()->pop();
        // Popping returns to the same page object, so the query and results are still there.
        QTRY_COMPARE(w.nav()->top(), w.page.data());
        QCOMPARE(w.page->field()->text(), QStringLiteral("rapor"));
        QCOMPARE(w.page->bodyState(), UniversalSearchScreen::Body::Results);
    }

    // The server keeps the assistant's messages as their JSON: a hit reads as
    // the assistant's own preview, under its name, and opens its page.
    void assistantHitsReadAsTheAssistant_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("subtitle");
        // The text field of a JSON object becomes the subtitle.
        QTest::newRow("text block") << "{\"text\":\"Özet: Aile toplantısı\",\"type\":\"TEXT\"}"
                                    << "Özet: Aile toplantısı";
        // In an array, a card's title is used as the subtitle.
        QTest::newRow("card title") << "[{\"type\":\"CARD\",\"title\":\"Aile kahvaltısı\"}]"
                                    << "Aile kahvaltısı";
        // Text that is not JSON is shown as it is.
        QTest::newRow("user's plain question") << "aile toplantısı ne zaman"
                                               << "aile toplantısı ne zaman";
        // Text that fails to parse is shown unchanged.
        QTest::newRow("broken JSON stays as it is") << "{\"text\":\"Aile"
                                                    << "{\"text\":\"Aile";
    }
    void assistantHitsReadAsTheAssistant()
    {
        QFETCH(QString, text);
        QFETCH(QString, subtitle);
        connectAndClear(server());
        Window w(new UniversalSearchScreen);
        type(w, QStringLiteral("aile"));
        QVERIFY(server()->waitForFrame(QStringLiteral("universalSearch")));
        // An ai hit is titled with the assistant's name, not with the chatName it carries, and
        // opens the assistant's own chat page.
        answer({{"messages",
                 {{{"chatKind", "ai"}, {"chatId", 0}, {"chatName", ""}, {"text", text.toStdString()}}}}});
        QTRY_COMPARE(w.page->bodyState(), UniversalSearchScreen::Body::Results);
        const ResultRow *row = resultRow(w.page->list(), ResultRow::Kind::Hit, "QIRO Asistan");
        QVERIFY(row);
        QCOMPARE(row->subtitle, subtitle);
        QVERIFY(clickResult(w.page->list(), ResultRow::Kind::Hit, QStringLiteral("QIRO Asistan")));
        QTRY_VERIFY(w.nav()->top() != w.page);
        QCOMPARE(QString::fromLatin1(w.nav()->top()->metaObject()->className()), "tivu::QiroChatScreen");
    }

    // A hit opens what it shows, also when a new reply has replaced the
    // results and the page has not heard of it yet.
    void hitOpensWhatItShowsAfterANewReply()
    {
        connectAndClear(server());
        Window w(new UniversalSearchScreen);
        type(w, QStringLiteral("rapor"));
        QVERIFY(server()->waitForFrame(QStringLiteral("universalSearch")));
        answer(results());
        QTRY_COMPARE(w.page->bodyState(), UniversalSearchScreen::Body::Results);
        // Copies the service's results, changes the only contact to id 99 with another name, and
        // writes them back without the page being told.
        UniversalSearchResults other = svc().searchResults;
        QCOMPARE(other.contacts.size(), 1);
        other.contacts.front().id = 99;
        other.contacts.front().name = QStringLiteral("Başka");
        svc().searchResults = other;
        QVERIFY(clickResult(w.page->list(), ResultRow::Kind::Hit, QStringLiteral("Zeynep")));
        QTRY_VERIFY(qobject_cast<ChatScreen *>(w.nav()->top()));
        auto *chat = qobject_cast<ChatScreen *>(w.nav()->top());
        // The chat that opens is still contact 12 as shown, not the replaced 99.
        QCOMPARE(chat->chat.key(), QStringLiteral("direct:12"));
        QCOMPARE(chat->chat.name, QStringLiteral("Zeynep"));
    }

    // A chat never opened before shows what the server holds for it.
    void hitOnUnopenedChatShowsHistory()
    {
        // Answers any history request with one old message, echoing the chatKind and chatId that
        // were asked for.
        server()->onFrame(QStringLiteral("history"), [](const WsFrame &f) {
            return std::vector<json>{{{"t", "history"},
                                      {"chatKind", f.json.value("chatKind", "")},
                                      {"chatId", f.json.value("chatId", 0)},
                                      {"items", {{{"id", 1}, {"dir", "rcv"}, {"text", "eski mesaj"}}}}}};
        });
        connectAndClear(server());
        // Mehmet's direct chat 30 has no history before the hit is clicked.
        QVERIFY(!svc().history.contains(QStringLiteral("direct:30")));
        Window w(new UniversalSearchScreen);
        type(w, QStringLiteral("rapor"));
        QVERIFY(server()->waitForFrame(QStringLiteral("universalSearch")));
        answer(results());
        QTRY_COMPARE(w.page->bodyState(), UniversalSearchScreen::Body::Results);
        QVERIFY(clickResult(w.page->list(), ResultRow::Kind::Hit, QStringLiteral("Mehmet")));
        QTRY_VERIFY(qobject_cast<ChatScreen *>(w.nav()->top()));
        auto *chat = qobject_cast<ChatScreen *>(w.nav()->top());
        QTRY_COMPARE(bubbleTexts(chat->model()), QStringList{"eski mesaj"});
        // Restores a history handler that answers nothing, because the server and its handlers
        // outlive this test.
        server()->onFrame(QStringLiteral("history"), [](const WsFrame &) { return std::vector<json>{}; });
    }

    // The pause ends offline: the offline text, and the query once the
    // connection is back.
    void offlineQueryGoesOutOnReturn()
    {
        connectAndClear(server());
        Window w(new UniversalSearchScreen);
        type(w, QStringLiteral("rapor"));
        QVERIFY(server()->waitForFrame(QStringLiteral("universalSearch")));
        answer(results());
        QTRY_COMPARE(w.page->bodyState(), UniversalSearchScreen::Body::Results);
        // Clearing here means the later frame counts cover only the offline query.
        server()->clearFrames();

        QVERIFY(server()->setRefuseConnections(true));
        server()->closeClients();
        QTRY_VERIFY(!svc().connected);
        // Selecting all makes the typed word replace rapor.
        w.page->field()->selectAll();
        typeText(w.page->field(), QStringLiteral("fikir"));
        // When the pause ends offline, the body shows the offline retry text and the page waits
        // for the connection.
        QTRY_COMPARE(w.page->bodyState(), UniversalSearchScreen::Body::Offline);
        QCOMPARE(w.page->bodyText(), coretexts::offlineRetry());
        QVERIFY(w.page->isWaitingForConnection());
        shoot(w.page, QStringLiteral("search_offline"));

        QVERIFY(server()->setRefuseConnections(false));
        // Waits up to 20 s for the service to reconnect once the server accepts connections again.
        QTRY_VERIFY_WITH_TIMEOUT(svc().connected, 20000);
        // The held query goes out after reconnecting, with the text typed while offline.
        QTRY_COMPARE(framesOf(server(), "universalSearch").size(), 1);
        QCOMPARE(framesOf(server(), "universalSearch").first().json.value("query", ""), "fikir");
        QVERIFY(!w.page->isWaitingForConnection());
        // Until the reply, the last results.
        QCOMPARE(w.page->bodyState(), UniversalSearchScreen::Body::Results);
        // A second return sends nothing more.
        server()->closeClients();
        QTRY_VERIFY(!svc().connected);
        // The server still accepts connections, so the service reconnects. The count staying at
        // one shows the query is not sent again.
        QTRY_VERIFY_WITH_TIMEOUT(svc().connected, 20000);
        QVERIFY(flushFrames(server()));
        QCOMPARE(framesOf(server(), "universalSearch").size(), 1);
    }

    // The header's "Ara" (before "Adresim"), the drawer's two entries and the
    // conversation's safety-code button.
    void entriesOpenThePages()
    {
        auto w = openConnectedHome();
        QStringList tips;
        // Collects the tooltips in the order findChildren returns the header's icon buttons. The
        // compare then requires Ara to come before Adresim.
        for (IconButton *b : w->home->appBar()->findChildren<IconButton *>())
            if (b->toolTip() == QLatin1String("Ara") || b->toolTip() == QLatin1String("Adresim"))
                tips << b->toolTip();
        QCOMPARE(tips, (QStringList{"Ara", "Adresim"}));
        shoot(w->frame.get(), QStringLiteral("search_home_header"));
        // Clicks every icon button whose tooltip is Ara.
        for (IconButton *b : w->home->appBar()->findChildren<IconButton *>())
            if (b->toolTip() == QLatin1String("Ara"))
                click(b);
        QTRY_VERIFY(qobject_cast<UniversalSearchScreen *>(w->nav()->top()));
        // The search field takes focus when the page is opened from the header too.
        QCOMPARE(QApplication::focusWidget(),
                 qobject_cast<UniversalSearchScreen *>(w->nav()->top())->field());
        w->nav()->pop();
        QTRY_COMPARE(w->nav()->top(), w->home);

        const QList<std::pair<QString, QString>> entries = {{"Evrensel Arama", "tivu::UniversalSearchScreen"},
                                                            {"Yıldızlı mesajlar", "tivu::StarredScreen"}};
        // For each drawer entry: open the drawer, click the entry by its label, check the page
        // class, then go back home.
        for (const auto &[label, page] : entries) {
            w->home->openDrawer();
            // The drawer screenshot is taken once, before the second entry is clicked.
            if (page.endsWith(QLatin1String("StarredScreen")))
                shoot(w->frame.get(), QStringLiteral("search_drawer"));
            click(actionRow(w->home->drawer(), label));
            QTRY_VERIFY(w->nav()->top() != w->home);
            QCOMPARE(QString::fromLatin1(w->nav()->top()->metaObject()->className()), page);
            w->nav()->pop();
            QTRY_COMPARE(w->nav()->top(), w->home);
        }

        openConversation(w->home, Chat(QStringLiteral("direct"), 12, QStringLiteral("Zeynep")));
        QTRY_VERIFY(qobject_cast<ChatScreen *>(w->nav()->top()));
        auto *chat = qobject_cast<ChatScreen *>(w->nav()->top());
        // The chat header must have the safety-code button, and clicking it opens the verification
        // page.
        QVERIFY(chat->headerButton(QStringLiteral("Güvenlik doğrulama")));
        click(chat->headerButton(QStringLiteral("Güvenlik doğrulama")));
        QTRY_COMPARE(QString::fromLatin1(w->nav()->top()->metaObject()->className()),
                     QStringLiteral("tivu::SecurityVerifyScreen"));
    }

    // Outside text stays text.
    void hostileNamesArePlain()
    {
        connectAndClear(server());
        Window w(new UniversalSearchScreen);
        type(w, QStringLiteral("<b>"));
        QVERIFY(server()->waitForFrame(QStringLiteral("universalSearch")));
        // The contact's name holds HTML tags, and a message hit is added for the same id 3.
        answer({{"contacts", {{{"id", 3}, {"name", "<b>kalın</b> <img src=x>"}}}},
                {"messages",
                 {{{"chatKind", "direct"}, {"chatId", 3}, {"chatName", "\u202Eters"}, {"text", ""}}}}});
        QTRY_COMPARE(w.page->bodyState(), UniversalSearchScreen::Body::Results);
        // The row is found by the raw name with its tags, so the title keeps the tags as text.
        QVERIFY(resultRow(w.page->list(), ResultRow::Kind::Hit, QStringLiteral("<b>kalın</b> <img src=x>")));
        shoot(w.page, QStringLiteral("search_hostile"));
    }
};

TIVU_TEST_MAIN(TestUniversalSearch)
#include "tst_universal_search.moc"
