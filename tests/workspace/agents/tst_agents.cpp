// The AI agents page against the fake server: the exact frames of creating,
// editing and deleting, the offered icons kept whole through a round trip,
// the offline dialog that keeps its input, and the agent's chat.
#include "messaging/home_test_util.h"

#include "core/core_texts.h"

#include "messaging/chat/chat_screen.h"
#include "messaging/chat/composer.h"
#include "ui/scaffolds/empty_state.h"
#include "workspace/agents/agent_dialog.h"
#include "workspace/agents/agents_screen.h"
#include "workspace/calendar/calendar_menu.h"

#include <QPlainTextEdit>

using namespace tivu;
using namespace tivu::test;

namespace
{

// Several code points joined into one icon, so the create and round-trip checks show whether a
// multi-code-point emoji survives the dialog, the frame text and the server's list without being
// split.
const QString kTech = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x92\xBB"); // man ZWJ laptop
// An offered icon given as UTF-8 bytes, used as the icon an existing agent already has when the
// edit dialog opens, so the test can check that the matching button is marked.
const QString kStethoscope = QString::fromUtf8("\xF0\x9F\xA9\xBA");

// Turns a string into its Unicode code points through toUcs4, so comparisons see whole scalar
// values rather than UTF-16 units, and each joiner or variation selector shows up as its own
// entry.
QList<uint> codePoints(const QString &s)
{
    QList<uint> out;
    for (const char32_t c : s.toUcs4())
        out << uint(c);
    return out;
}

} // namespace

// Test case that drives the agents page inside a full home window connected to the fake server;
// init builds a fresh window for each test function and cleanup tears it down, so no screen or
// overlay carries over between functions.
class TestAgents : public QObject
{
    Q_OBJECT

    HomeEnv env;
    // Recreated in init and destroyed first in cleanup, before the environment finishes, so no
    // screen from the previous test stays pushed or keeps listening to the service.
    std::unique_ptr<HomeWindow> win;

    FakeServer *server() const { return env.server; }

    // Pushes a new agents screen onto the window's navigation and settles, so the screen is shown
    // and has acted on opening before the caller checks widgets or frames.
    AgentsScreen *openAgents()
    {
        auto *s = new AgentsScreen;
        win->nav()->push(s);
        settle();
        return s;
    }
    // Pushes an agents list from the server, then polls for up to ten seconds until the store
    // holds as many agents as were sent, so later checks see the applied list; with an empty array
    // the wait passes as soon as the store is empty.
    void sendAgents(const json &items)
    {
        server()->send({{"t", "agents"}, {"items", items}});
        QTRY_COMPARE_WITH_TIMEOUT(svc().agents.size(), qsizetype(items.size()), 10000);
        settle();
    }
    // Looks for the agent dialog inside the topmost overlay and returns null when no overlay is
    // open or the top one holds something else, such as the delete question; the tests read null
    // as the dialog having closed.
    AgentDialog *dialog() const
    {
        return win->overlays()->top() ? win->overlays()->top()->findChild<AgentDialog *>() : nullptr;
    }
    // Waits up to ten seconds for a frame of the given type and returns its raw text, so
    // comparisons catch member order, trimming and escaping; an empty string means no such frame
    // arrived in time.
    QString frameText(const char *type)
    {
        const auto f = server()->waitForFrame(QString::fromLatin1(type), 10000);
        return f ? f->text : QString();
    }
    // Clicks the button with this text in the topmost overlay and settles; when the button is
    // missing, QVERIFY2 fails the test with the text and returns from press only, so the caller's
    // later checks still run.
    void press(const QString &text)
    {
        QAbstractButton *b = buttonWithText(win->overlays()->top(), text);
        QVERIFY2(b, qPrintable(text));
        click(b);
        settle();
    }

private Q_SLOTS:
    // Starts the shared environment once for the whole class; init and cleanup then reset and
    // finish it around each test function.
    void initTestCase() { env.start(this); }
    void init()
    {
        env.reset();
        // Clearing hadState and the agents before the window is made means the wait below sees the
        // state of this new connection, not a flag or list left from the previous test.
        svc().hadState = false;
        svc().agents.clear();
        win = std::make_unique<HomeWindow>(new HomeScreen);
        // Waits until the new window has both received state and connected, so every test starts
        // online with a synced store.
        QTRY_VERIFY_WITH_TIMEOUT(svc().hadState && svc().connected, 10000);
        settle();
        // Drops the frames sent while connecting, so each test sees only the frames its own steps
        // caused.
        server()->clearFrames();
    }
    void cleanup()
    {
        // The window goes first so its screens are gone before refusal is lifted; refusal is
        // switched off here because offlineKeepsTheDialog leaves it on.
        win.reset();
        server()->setRefuseConnections(false);
        env.finish();
    }

    // Pins the offered icon list by code points rather than by literal, so a dropped variation
    // selector or joiner shows up as a difference instead of passing unnoticed.
    void offeredIcons()
    {
        const QStringList &icons = agentIcons();
        // Twelve icons are offered; the checked positions cover single code points, code points
        // followed by a variation selector, and one joined sequence.
        QCOMPARE(icons.size(), 12);
        QCOMPARE(codePoints(icons[0]), (QList<uint>{0x1F916}));
        QCOMPARE(codePoints(icons[3]), (QList<uint>{0x2696, 0xFE0F}));
        QCOMPARE(codePoints(icons[7]), (QList<uint>{0x1F468, 0x200D, 0x1F4BB}));
        QCOMPARE(codePoints(icons[10]), (QList<uint>{0x1FA7A}));
        QCOMPARE(codePoints(icons[11]), (QList<uint>{0x2708, 0xFE0F}));
    }

    void listAndEmptyState()
    {
        auto *s = openAgents();
        // Opening the screen sends a list request; its text is compared whole, so it must hold the
        // type member and nothing else.
        QCOMPARE(frameText("agentList"), QStringLiteral(R"({"t":"agentList"})"));
        // Before any list arrives, the empty state is visible with its title.
        QVERIFY(s->emptyState()->isVisible());
        QCOMPARE(s->emptyState()->title(), QStringLiteral("Henüz kendi AI ajanın yok"));
        shoot(s, QStringLiteral("agents_empty"));
        // The second agent has a name that looks like markup and has neither icon nor persona, to
        // test how a row falls back on each.
        sendAgents(json::array({{{"id", 3}, {"name", "Finans"}, {"icon", "💰"}, {"persona", "Bütçe uzmanı"}},
                                {{"id", 4}, {"name", "<b>Hukuk</b>"}}}));
        QCOMPARE(s->rows().size(), 2);
        QVERIFY(!s->emptyState()->isVisible());
        // No persona: no second line.
        QVERIFY(s->rowOf(3)->findChild<PlainLabel *>(QStringLiteral("agentPersona")));
        QVERIFY(!s->rowOf(4)->findChild<PlainLabel *>(QStringLiteral("agentPersona")));
        // Plain text format makes the tags in the name show literally instead of being rendered as
        // bold.
        QCOMPARE(s->rowOf(4)->findChild<PlainLabel *>(QStringLiteral("agentName"))->textFormat(),
                 Qt::PlainText);
        // An agent sent without an icon gets the default icon in the store itself, not only on
        // screen.
        QCOMPARE(svc().agents[1].icon, QStringLiteral("🤖"));
        shoot(s, QStringLiteral("agents_list"));
        // Opens the row menu for the first agent at a global point, checks that it offers both
        // entries, and closes it without choosing one.
        RowMenu *menu = s->openMenu(svc().agents[0], s->mapToGlobal(QPoint(200, 100)));
        QVERIFY(menu->entry(QStringLiteral("Düzenle")));
        QVERIFY(menu->entry(QStringLiteral("Sil")));
        menu->close();
    }

    void createSendsExactFrames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("persona");
        QTest::addColumn<bool>("pickTech");
        QTest::addColumn<QString>("frame");
        // Name and persona are padded with spaces: the frame must carry the name trimmed, leave
        // out a persona that trims to empty, and still send the default icon.
        QTest::newRow("no persona") << "  Finans  "
                                    << "   " << false
                                    << R"({"t":"agentCreate","name":"Finans","icon":"🤖"})";
        // Picking the joined icon must send it unsplit, and a non-empty persona, trimmed, follows
        // the icon in the frame.
        QTest::newRow("persona and joined emoji")
            << "Yazılımcı"
            << " Kod incele " << true
            << QString::fromUtf8(R"({"t":"agentCreate","name":"Yazılımcı","icon":")") + kTech +
                   QStringLiteral(R"(","persona":"Kod incele"})");
    }
    void createSendsExactFrames()
    {
        QFETCH(QString, name);
        QFETCH(QString, persona);
        QFETCH(bool, pickTech);
        QFETCH(QString, frame);
        auto *s = openAgents();
        // The screen's add button opens an empty create dialog in a new overlay.
        click(s->findChild<QAbstractButton *>(QStringLiteral("addAgent")));
        settle();
        AgentDialog *d = dialog();
        QVERIFY(d);
        QVERIFY(hasLabel(win->overlays()->top(), QStringLiteral("Yeni AI Ajanı")));
        // Focus is polled rather than checked once, as the name field may receive it a little
        // after the dialog appears.
        QTRY_VERIFY(d->nameInput()->hasFocus());
        // A new agent starts with the default icon already selected.
        QCOMPARE(d->selectedIcon(), QStringLiteral("🤖"));
        d->nameInput()->setText(name);
        d->personaInput()->setPlainText(persona);
        if (pickTech) {
            click(d->iconButton(kTech));
            QCOMPARE(d->selectedIcon(), kTech);
            // The picked button carries a "selected" dynamic property, which is what every test
            // here reads as the visible mark.
            QVERIFY(d->iconButton(kTech)->property("selected").toBool());
            shoot(d, QStringLiteral("agents_create_dialog"));
        }
        press(QStringLiteral("Kaydet"));
        // Saving sends one create frame, compared as text with the row's expected frame.
        QCOMPARE(frameText("agentCreate"), frame);
        // The dialog then closes on its own after a successful send.
        QTRY_VERIFY(!dialog());
        // Only the row that picked the joined icon goes on to the round trip through the server's
        // list.
        if (!pickTech)
            return;
        // The server's list brings the joined emoji back whole.
        sendAgents(json::array({{{"id", 9}, {"name", "Yazılımcı"}, {"icon", kTech.toStdString()}}}));
        QCOMPARE(svc().agents[0].icon, kTech);
        // Reopening the stored agent for editing must find and mark the same offered button, which
        // holds only if the stored icon equals the offered one code point for code point.
        openAgentDialog(s, svc().agents[0]);
        settle();
        QVERIFY(dialog()->iconButton(kTech)->property("selected").toBool());
    }

    void blankNameStaysOpen()
    {
        auto *s = openAgents();
        // openAgentDialog with no agent opens the create form directly, without going through the
        // screen's add button.
        openAgentDialog(s, std::nullopt);
        settle();
        // A name of spaces only trims to empty, so saving is refused and the dialog stays open.
        dialog()->nameInput()->setText(QStringLiteral("   "));
        press(QStringLiteral("Kaydet"));
        QVERIFY(dialog());
        press(QStringLiteral("Vazgeç"));
        QTRY_VERIFY(!dialog());
        settle();
        // framesOf looks at frames already received; settling first gives any create frame the
        // chance to arrive before the emptiness check.
        QVERIFY(framesOf(server(), "agentCreate").isEmpty());
    }

    void editKeepsIconAndSendsAllMembers()
    {
        auto *s = openAgents();
        // The first agent's icon is among the offered ones; the second's is not, and the second
        // also has a persona.
        sendAgents(json::array({{{"id", 3}, {"name", "Doktor"}, {"icon", kStethoscope.toStdString()}},
                                {{"id", 5}, {"name", "Özel"}, {"icon", "🦄"}, {"persona", "x"}}}));
        openAgentDialog(s, svc().agents[0]);
        settle();
        QVERIFY(hasLabel(win->overlays()->top(), QStringLiteral("Ajanı düzenle")));
        // The edit dialog marks the offered button that equals the stored icon.
        QVERIFY(dialog()->iconButton(kStethoscope)->property("selected").toBool());
        shoot(dialog(), QStringLiteral("agents_edit_dialog"));
        // Saving unchanged still sends every member in order, id first, and an absent persona goes
        // out as an empty string rather than being left out as it is on create.
        press(QStringLiteral("Kaydet"));
        QCOMPARE(frameText("agentUpdate"),
                 QStringLiteral(R"({"t":"agentUpdate","id":3,"name":"Doktor","icon":"🩺","persona":""})"));
        QTRY_VERIFY(!dialog());
        // An icon that is not offered stays chosen, with no mark.
        server()->clearFrames();
        openAgentDialog(s, svc().agents[1]);
        settle();
        // No offered button is marked, yet the save below sends the original icon, so the dialog
        // keeps a selection that no button shows.
        for (const QString &icon : agentIcons())
            QVERIFY(!dialog()->iconButton(icon)->property("selected").toBool());
        // Clearing the persona field sends the persona as an empty string.
        dialog()->personaInput()->setPlainText(QString());
        press(QStringLiteral("Kaydet"));
        QCOMPARE(frameText("agentUpdate"),
                 QStringLiteral(R"({"t":"agentUpdate","id":5,"name":"Özel","icon":"🦄","persona":""})"));
    }

    void deleteAsksFirst()
    {
        auto *s = openAgents();
        sendAgents(json::array({{{"id", 3}, {"name", "Finans"}}}));
        // confirmDeleteAgent shows a question overlay naming the agent in quotes and warning that
        // its chat history is deleted too.
        confirmDeleteAgent(s, svc().agents[0]);
        settle();
        QVERIFY(hasLabel(win->overlays()->top(), QStringLiteral("\"Finans\" silinsin mi?")));
        QVERIFY(
            hasLabel(win->overlays()->top(), QStringLiteral("Bu ajanla olan sohbet geçmişi de silinir.")));
        shoot(s, QStringLiteral("agents_delete_dialog"));
        // Cancelling the question sends no delete frame.
        press(QStringLiteral("Vazgeç"));
        settle();
        QVERIFY(framesOf(server(), "agentDelete").isEmpty());
        // Asking again and confirming sends a delete frame that carries the id only.
        confirmDeleteAgent(s, svc().agents[0]);
        settle();
        press(QStringLiteral("Sil"));
        QCOMPARE(frameText("agentDelete"), QStringLiteral(R"({"t":"agentDelete","id":3})"));
        // The row stays until the server's next list.
        QCOMPARE(s->rows().size(), 1);
    }

    void offlineKeepsTheDialog()
    {
        auto *s = openAgents();
        openAgentDialog(s, std::nullopt);
        settle();
        // Refusing new connections before closing the open ones keeps the client from reconnecting
        // during the test; setRefuseConnections reports success here.
        QVERIFY(server()->setRefuseConnections(true));
        server()->closeClients();
        // Waits until the client has noticed the drop, so the save below takes the offline path.
        QTRY_VERIFY_WITH_TIMEOUT(!svc().connected, 10000);
        dialog()->nameInput()->setText(QStringLiteral("Satış"));
        dialog()->personaInput()->setPlainText(QStringLiteral("Teklif hazırla"));
        press(QStringLiteral("Kaydet"));
        // Offline, the dialog stays open with both inputs exactly as typed.
        QVERIFY(dialog());
        QCOMPARE(dialog()->nameInput()->text(), QStringLiteral("Satış"));
        QCOMPARE(dialog()->personaInput()->toPlainText(), QStringLiteral("Teklif hazırla"));
        // The retry snack text comes from the shared core texts, the same one the calendar dialogs
        // show when offline.
        QTRY_VERIFY_WITH_TIMEOUT(win->snacks()->currentText() == coretexts::offlineRetry(), 10000);
        QVERIFY(framesOf(server(), "agentCreate").isEmpty());
    }

    void chatOpensThroughTheOpener()
    {
        auto *s = openAgents();
        sendAgents(json::array({{{"id", 3}, {"name", "Finans"}, {"icon", "💰"}}}));
        // Frames from the list are dropped so the history request below is the first frame of its
        // type.
        server()->clearFrames();
        // Clicking the agent's row opens its chat on top of the navigation stack.
        click(s->rowOf(3));
        settle();
        auto *chat = qobject_cast<ChatScreen *>(win->nav()->top());
        QVERIFY(chat);
        // The chat key combines the kind ai with the agent's id.
        QCOMPARE(chat->chat.key(), QStringLiteral("ai:3"));
        // Opening the chat asks for its history, with kind and id as separate members.
        QCOMPARE(frameText("history"), QStringLiteral(R"({"t":"history","chatKind":"ai","chatId":3})"));
        chat->composer()->field()->setText(QStringLiteral("Bütçemi özetle"));
        // _send is called directly, so the composer's text goes out without a key press or button
        // click.
        chat->composer()->_send();
        const auto sent = server()->waitForFrame(QStringLiteral("send"), 10000);
        QVERIFY(sent);
        // The sent message carries the same kind and id as the history request, along with the
        // typed text.
        QCOMPARE(sent->json.value("chatKind", ""), "ai");
        QCOMPARE(sent->json.value("chatId", 0), 3);
        QCOMPARE(sent->json.value("text", ""), "Bütçemi özetle");
    }
};

TIVU_TEST_MAIN(TestAgents)
#include "tst_agents.moc"
