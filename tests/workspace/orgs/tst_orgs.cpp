// Organisations against the fake server: create and join (by link and by
// code), offline dialogs that keep their input, roles, members, removing and
// leaving after a confirmation, and the invitation link, which a page shows
// only when the reply answers its own request.
#include "messaging/home_test_util.h"

#include "core/core_texts.h"
#include "platform/clipboard.h"
#include "ui/frame/app_bar.h"
#include "ui/widgets/text_field.h"
#include "workspace/orgs/org_detail_screen.h"
#include "workspace/orgs/organizations_screen.h"

using namespace tivu;
using namespace tivu::test;

// Qt Test case that drives a HomeWindow against the fake server; each private slot is one test,
// with init building a fresh window and service state before it and cleanup tearing them down
// after it.
class TestOrgs : public QObject
{
    Q_OBJECT

    HomeEnv env;
    // Rebuilt in init for every test and reset first in cleanup, so the window and its screens are
    // gone before the environment finishes.
    std::unique_ptr<HomeWindow> win;

    FakeServer *server() const { return env.server; }

    // Pushes a fresh list screen onto the window's navigation and settles so the screen has shown
    // itself before the test inspects it or checks the frames it sent.
    OrganizationsScreen *openOrgs()
    {
        auto *s = new OrganizationsScreen;
        win->nav()->push(s);
        settle();
        return s;
    }
    // The role string decides which controls the page offers: the tests expect remove buttons and
    // no leave button for "owner", and a leave button with no remove buttons for "member". The
    // name is built from the id, e.g. id 2 gives "Acme 2".
    OrgDetailScreen *openDetail(qint64 id, const char *role)
    {
        OrgInfo o;
        o.id = id;
        o.name = QStringLiteral("Acme %1").arg(id);
        o.role = QString::fromLatin1(role);
        auto *s = new OrgDetailScreen(o);
        win->nav()->push(s);
        settle();
        return s;
    }
    // Waits up to 10 s for a frame of that type; on timeout it returns an empty string, so the
    // calling QCOMPARE fails with a readable mismatch instead of dereferencing nothing.
    QString frameText(const char *type)
    {
        const auto f = server()->waitForFrame(QString::fromLatin1(type), 10000);
        return f ? f->text : QString();
    }
    // Returns null when no overlay is open or the top overlay has no TextField.
    QLineEdit *dialogField() const
    {
        Overlay *o = win->overlays()->top();
        TextField *f = o ? o->findChild<TextField *>() : nullptr;
        return f ? f->lineEdit() : nullptr;
    }
    // The button is looked up by its visible text in the topmost overlay only, and the failure
    // message names the missing text.
    void press(const QString &text)
    {
        QAbstractButton *b = buttonWithText(win->overlays()->top(), text);
        QVERIFY2(b, qPrintable(text));
        click(b);
        settle();
    }
    void sendAndWait(const json &event)
    {
        server()->send(event);
        // Frames are handled in order: once this list is in, so is the event.
        const qsizetype n = svc().timeline.size() == 1 ? 2 : 1;
        json items = json::array();
        for (qsizetype i = 0; i < n; ++i)
            items.push_back({{"id", i + 1}, {"kind", "x"}});
        server()->send({{"t", "timeline"}, {"items", items}});
        QTRY_COMPARE_WITH_TIMEOUT(svc().timeline.size(), n, 10000);
        settle();
    }
    // Connections are refused before the clients are closed so the client cannot reconnect at
    // once; cleanup allows them again.
    void goOffline()
    {
        QVERIFY(server()->setRefuseConnections(true));
        server()->closeClients();
        QTRY_VERIFY_WITH_TIMEOUT(!svc().connected, 10000);
    }

private Q_SLOTS:
    void initTestCase() { env.start(this); }
    // Clears every piece of service state these tests wait on, so leftovers from an earlier test
    // cannot satisfy a wait. hadState is cleared and then awaited, which proves the new window
    // received fresh state. The in-memory clipboard lets a test read back what was copied. Frames
    // are cleared last so startup traffic is not mistaken for a test's frames.
    void init()
    {
        env.reset();
        Clipboard::setInstance(std::make_unique<MemoryClipboard>());
        svc().hadState = false;
        svc().orgs.clear();
        svc().orgMembers.clear();
        svc().orgMembersOrgId.reset();
        svc().orgInviteLink.reset();
        svc().orgInviteLinkOrgId.reset();
        svc().timeline.clear();
        win = std::make_unique<HomeWindow>(new HomeScreen);
        QTRY_VERIFY_WITH_TIMEOUT(svc().hadState && svc().connected, 10000);
        settle();
        server()->clearFrames();
    }
    // Re-allowing connections undoes goOffline, so the next test can connect.
    void cleanup()
    {
        win.reset();
        server()->setRefuseConnections(false);
        env.finish();
    }

    // The orgList request carries no fields besides its type. The join button on the empty panel
    // and the app bar action must open the same dialog, checked through its placeholder.
    void emptyListAndBothJoinButtons()
    {
        auto *s = openOrgs();
        QCOMPARE(frameText("orgList"), QStringLiteral(R"({"t":"orgList"})"));
        QVERIFY(s->emptyPanel()->isVisible());
        shoot(s, QStringLiteral("orgs_empty"));
        click(s->findChild<QAbstractButton *>(QStringLiteral("orgsEmptyJoin")));
        settle();
        QVERIFY(hasLabel(win->overlays()->top(), QStringLiteral("Davetle katıl")));
        QCOMPARE(dialogField()->placeholderText(), QStringLiteral("Davet linki veya kodu yapıştır"));
        shoot(s, QStringLiteral("orgs_join_dialog"));
        press(QStringLiteral("Vazgeç"));
        QTRY_COMPARE(win->overlays()->count(), 0);
        IconButton *action = nullptr;
        // The action is found by tooltip; if several match, the last one is used.
        for (IconButton *b : s->appBar()->findChildren<IconButton *>())
            if (b->toolTip() == QStringLiteral("Davetle katıl"))
                action = b;
        QVERIFY(action);
        click(action);
        settle();
        QCOMPARE(dialogField()->placeholderText(), QStringLiteral("Davet linki veya kodu yapıştır"));
    }

    // Each row gives what is typed and the exact frame expected. Surrounding spaces are trimmed,
    // e.g. "  Acme  " is sent as "Acme". A link keeps its query string, and a code goes out
    // unchanged.
    void createAndJoinFrames_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("frame");
        QTest::newRow("create") << true << "  Acme  "
                                << R"({"t":"orgCreate","name":"Acme"})";
        QTest::newRow("join by link") << false << "  https://tivu.example/o/abc?x=1  "
                                      << R"({"t":"orgJoin","token":"https://tivu.example/o/abc?x=1"})";
        QTest::newRow("join by code") << false << "K7Q2-9ZP"
                                      << R"({"t":"orgJoin","token":"K7Q2-9ZP"})";
    }
    void createAndJoinFrames()
    {
        QFETCH(bool, create);
        QFETCH(QString, typed);
        QFETCH(QString, frame);
        auto *s = openOrgs();
        // Clearing the frames makes frameText find the frame this submit sends.
        server()->clearFrames();
        if (create)
            click(s->findChild<QAbstractButton *>(QStringLiteral("addOrg")));
        else
            s->_joinDialog();
        settle();
        if (create) {
            QVERIFY(hasLabel(win->overlays()->top(), QStringLiteral("Yeni organizasyon")));
            QCOMPARE(dialogField()->placeholderText(), QStringLiteral("Şirket/organizasyon adı"));
            QVERIFY(dialogField()->hasFocus());
            shoot(s, QStringLiteral("orgs_create_dialog"));
        }
        dialogField()->setText(typed);
        press(create ? QStringLiteral("Oluştur") : QStringLiteral("Katıl"));
        QCOMPARE(frameText(create ? "orgCreate" : "orgJoin"), frame);
        QTRY_COMPARE(win->overlays()->count(), 0);
    }

    void offlineDialogsKeepTheirText_data()
    {
        QTest::addColumn<bool>("create");
        QTest::newRow("create") << true;
        QTest::newRow("join") << false;
    }
    // While offline, submitting must leave the dialog open with its text, show the offline snack
    // and send nothing. The server refuses connections throughout, so no frame can slip through
    // later.
    void offlineDialogsKeepTheirText()
    {
        QFETCH(bool, create);
        auto *s = openOrgs();
        goOffline();
        create ? s->_createDialog() : s->_joinDialog();
        settle();
        dialogField()->setText(QStringLiteral("Acme"));
        press(create ? QStringLiteral("Oluştur") : QStringLiteral("Katıl"));
        // Checked right after the press, before any wait, so the dialog did not close even
        // briefly.
        QCOMPARE(win->overlays()->count(), 1);
        QCOMPARE(dialogField()->text(), QStringLiteral("Acme"));
        QTRY_VERIFY_WITH_TIMEOUT(win->snacks()->currentText() == coretexts::offlineRetry(), 10000);
        QVERIFY(framesOf(server(), create ? "orgCreate" : "orgJoin").isEmpty());
    }

    // An item with role "owner" gets one label; an item without a role gets the other, so a
    // missing role is shown as a plain member.
    void rolesAndDetail()
    {
        auto *s = openOrgs();
        server()->send({{"t", "orgs"},
                        {"items", json::array({{{"id", 1}, {"name", "Acme"}, {"role", "owner"}},
                                               {{"id", 2}, {"name", "<i>Kulüp</i>"}}})}});
        QTRY_COMPARE_WITH_TIMEOUT(s->rows().size(), 2, 10000);
        QCOMPARE(s->rows()[0]->findChild<PlainLabel *>(QStringLiteral("orgRole"))->text(),
                 QStringLiteral("Sahip"));
        QCOMPARE(s->rows()[1]->findChild<PlainLabel *>(QStringLiteral("orgRole"))->text(),
                 QStringLiteral("Üye"));
        shoot(s, QStringLiteral("orgs_list"));
        server()->clearFrames();
        click(s->rows()[1]);
        settle();
        auto *d = qobject_cast<OrgDetailScreen *>(win->nav()->top());
        QVERIFY(d);
        QCOMPARE(d->org.id, 2);
        // Waiting for the second request, then comparing the whole list, checks that members are
        // asked for before the link and that nothing else is sent.
        QVERIFY(server()->waitForFrame(QStringLiteral("orgInviteLink"), 10000));
        QStringList sent;
        for (const WsFrame &f : server()->frames())
            sent << f.text;
        QCOMPARE(sent,
                 (QStringList{R"({"t":"orgMembers","orgId":2})", R"({"t":"orgInviteLink","orgId":2})"}));
    }

    // An owner's page starts with the link loading, copy disabled, a count of zero and no leave
    // button.
    void ownerRemovesAfterAsking()
    {
        auto *d = openDetail(1, "owner");
        QCOMPARE(d->linkLabel()->text(), QStringLiteral("yükleniyor…"));
        QVERIFY(!d->copyButton()->isEnabled());
        QCOMPARE(d->membersHeader()->text(), QStringLiteral("Üyeler (0)"));
        QVERIFY(!d->leaveButton());
        // Members of another organisation are not shown.
        sendAndWait({{"t", "orgMembers"}, {"orgId", 7}, {"members", json::array({{{"name", "Başka"}}})}});
        QCOMPARE(d->memberRows().size(), 0);
        // Members carry their role under "rol". The member without a name is shown as "?", and its
        // numeric uid 42 goes out as the string "42" in the remove frame. A string uid such as
        // "u7" still gets a remove button.
        sendAndWait({{"t", "orgMembers"},
                     {"orgId", 1},
                     {"members", json::array({{{"name", "Ayşe"}, {"rol", "owner"}, {"uid", 1}},
                                              {{"uid", 42}, {"rol", "member"}},
                                              {{"name", "Zeynep"}, {"uid", "u7"}}})}});
        QCOMPARE(d->membersHeader()->text(), QStringLiteral("Üyeler (3)"));
        QCOMPARE(d->memberRows().size(), 3);
        QCOMPARE(d->memberRows()[1]->findChild<PlainLabel *>(QStringLiteral("memberName"))->text(),
                 QStringLiteral("?"));
        QCOMPARE(d->memberRows()[0]->findChild<PlainLabel *>(QStringLiteral("memberRole"))->text(),
                 QStringLiteral("Sahip"));
        // The owner's own row has no remove button; both other rows do.
        QVERIFY(!d->memberRows()[0]->findChild<QAbstractButton *>(QStringLiteral("memberRemove")));
        QAbstractButton *remove =
            d->memberRows()[1]->findChild<QAbstractButton *>(QStringLiteral("memberRemove"));
        QVERIFY(remove);
        QVERIFY(d->memberRows()[2]->findChild<QAbstractButton *>(QStringLiteral("memberRemove")));
        shoot(d, QStringLiteral("orgs_detail_owner"));
        server()->clearFrames();
        click(remove);
        settle();
        QVERIFY(hasLabel(win->overlays()->top(), QStringLiteral("“?” organizasyondan çıkarılsın mı?")));
        shoot(d, QStringLiteral("orgs_remove_dialog"));
        // Cancelling must send nothing; the same row is then asked again and confirmed.
        press(QStringLiteral("Vazgeç"));
        settle();
        QVERIFY(framesOf(server(), "orgRemoveMember").isEmpty());
        click(d->memberRows()[1]->findChild<QAbstractButton *>(QStringLiteral("memberRemove")));
        settle();
        press(QStringLiteral("Çıkar"));
        QCOMPARE(frameText("orgRemoveMember"),
                 QStringLiteral(R"({"t":"orgRemoveMember","orgId":1,"memberUid":"42"})"));
    }

    // A member sees no remove button on any row. Cancelling the leave confirmation keeps the page
    // and sends nothing, while confirming sends orgLeave and pops the page by one.
    void memberLeavesAfterAsking()
    {
        auto *d = openDetail(2, "member");
        sendAndWait({{"t", "orgMembers"},
                     {"orgId", 2},
                     {"members", json::array({{{"name", "Ayşe"}, {"rol", "owner"}, {"uid", 1}},
                                              {{"name", "Ben"}, {"uid", 5}}})}});
        for (QWidget *row : d->memberRows())
            QVERIFY(!row->findChild<QAbstractButton *>(QStringLiteral("memberRemove")));
        QVERIFY(d->leaveButton() && d->leaveButton()->isVisible());
        shoot(d, QStringLiteral("orgs_detail_member"));
        const int depth = win->nav()->depth();
        server()->clearFrames();
        click(d->leaveButton());
        settle();
        QVERIFY(hasLabel(win->overlays()->top(), QStringLiteral("Organizasyondan ayrıl?")));
        shoot(d, QStringLiteral("orgs_leave_dialog"));
        press(QStringLiteral("Vazgeç"));
        QCOMPARE(win->nav()->depth(), depth);
        QVERIFY(framesOf(server(), "orgLeave").isEmpty());
        click(d->leaveButton());
        settle();
        press(QStringLiteral("Ayrıl"));
        QCOMPARE(frameText("orgLeave"), QStringLiteral(R"({"t":"orgLeave","orgId":2})"));
        QTRY_COMPARE(win->nav()->depth(), depth - 1);
    }

    // The reply has no orgId; it is matched to the request the page has open, which enables
    // copying and fills the in-memory clipboard.
    void inviteLinkCopies()
    {
        auto *d = openDetail(1, "owner");
        QVERIFY(server()->waitForFrame(QStringLiteral("orgInviteLink"), 10000));
        sendAndWait({{"t", "orgInviteLink"}, {"link", "https://tivu.example/o/k1"}});
        QCOMPARE(d->linkLabel()->text(), QStringLiteral("https://tivu.example/o/k1"));
        QVERIFY(d->copyButton()->isEnabled());
        shoot(d, QStringLiteral("orgs_detail_link"));
        click(d->copyButton());
        QCOMPARE(Clipboard::instance().text(), QStringLiteral("https://tivu.example/o/k1"));
        QTRY_VERIFY_WITH_TIMEOUT(win->snacks()->currentText() == QStringLiteral("Davet linki kopyalandı"),
                                 10000);
    }

    void anotherOrganisationsLinkIsNeverShown()
    {
        // Org 1's page asks, the user goes on to org 2 before the answer comes.
        openDetail(1, "owner");
        QVERIFY(server()->waitForFrame(QStringLiteral("orgInviteLink"), 10000));
        // Popping the page does not withdraw its request: the first reply below still goes to it
        // and not to org 2's page.
        win->nav()->pop();
        settle();
        server()->clearFrames();
        auto *second = openDetail(2, "owner");
        QVERIFY(server()->waitForFrame(QStringLiteral("orgInviteLink"), 10000));
        // The first reply answers the earlier request, so org 2's page stays loading and copyLink
        // leaves the clipboard empty.
        sendAndWait({{"t", "orgInviteLink"}, {"link", "https://tivu.example/o/one"}});
        QCOMPARE(second->linkLabel()->text(), QStringLiteral("yükleniyor…"));
        QVERIFY(!second->copyButton()->isEnabled());
        second->copyLink();
        QVERIFY(Clipboard::instance().text().isEmpty());
        sendAndWait({{"t", "orgInviteLink"}, {"link", "https://tivu.example/o/two"}});
        QCOMPARE(second->linkLabel()->text(), QStringLiteral("https://tivu.example/o/two"));
        // A reply that answers no request is shown nowhere.
        sendAndWait({{"t", "orgInviteLink"}, {"link", "https://tivu.example/o/stray"}});
        QCOMPARE(second->linkLabel()->text(), QStringLiteral("https://tivu.example/o/two"));
    }

    // The old connection's request is forgotten; the page asks again on the new one.
    void reconnectForgetsOpenRequests()
    {
        auto *d = openDetail(3, "owner");
        QVERIFY(server()->waitForFrame(QStringLiteral("orgInviteLink"), 10000));
        // Exactly one request is open before the drop. It is still one after the reconnect, so the
        // old entry was dropped rather than added to.
        QCOMPARE(svc()._replies.openCount("orgInviteLink"), size_t(1));
        // Connections are not refused here, so the client reconnects by itself. Clearing first
        // means the frame awaited next is the one sent on the new connection.
        server()->clearFrames();
        server()->closeClients();
        QTRY_VERIFY_WITH_TIMEOUT(!svc().connected, 10000);
        QVERIFY(server()->waitForFrame(QStringLiteral("orgInviteLink"), 10000));
        QCOMPARE(svc()._replies.openCount("orgInviteLink"), size_t(1));
        QCOMPARE(d->linkLabel()->text(), QStringLiteral("yükleniyor…"));
        sendAndWait({{"t", "orgInviteLink"}, {"link", "https://tivu.example/o/new"}});
        QCOMPARE(d->linkLabel()->text(), QStringLiteral("https://tivu.example/o/new"));
    }
};

TIVU_TEST_MAIN(TestOrgs)
#include "tst_orgs.moc"
