// The contact and group info pages against the fake server: calls, the way
// back, the disappearing timer, deleting, member lists with their roles and
// remove buttons, the reload after a removal, replies meant for another
// group's request, the link dialog and leaving.
#include "messaging/contacts_test_util.h"

#include "e2e/e2e.h"
#include "messaging/contacts/action_circle.h"
#include "messaging/contacts/contact_info_screen.h"
#include "messaging/contacts/group_info_screen.h"
#include "messaging/contacts/list_tile.h"
#include "ui/frame/routes.h"
#include "ui/widgets/avatar.h"

#include <QRegularExpression>

#include <sodium.h>

using namespace tivu;
using namespace tivu::test;

namespace
{

// Whether some of the label's text is drawn in red.
bool drawnRed(QWidget *label)
{
    // Grabs the widget as rendered and looks for any strongly red pixel.
    const QImage img = label->grab().toImage();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            // Thresholds are strict. For example, (220, 60, 60) at alpha 255 counts, but (200, 60,
            // 60) or a darker (220, 120, 120) does not. The scan stops at the first match.
            if (p.alpha() > 200 && p.red() > 200 && p.green() < 110 && p.blue() < 110)
                return true;
        }
    return false;
}

json member(qint64 id, const char *name, const char *role = nullptr)
{
    // Without a role the key is left out entirely, as for member 5, whose row is then shown as a
    // plain member.
    json m = {{"id", id}, {"name", name}};
    if (role)
        m["role"] = role;
    return m;
}

json membersReply(const char *myRole, json members)
{
    json r = {{"t", "groupMembers"}, {"members", std::move(members)}};
    // A null myRole leaves the key out, which the "no role" data row relies on.
    if (myRole)
        r["myRole"] = myRole;
    return r;
}

// The default list: the owner, the user, an admin, an observer and one without a role.
json fiveMembers()
{
    // Member 1 is the signed-in user, shown with the "(sen)" suffix. The owner and the user never
    // get remove buttons, while the other three get them when the user manages the group.
    return json::array({member(2, "Mehmet", "owner"), member(1, "ayse", "admin"), member(3, "Elif", "admin"),
                        member(4, "Can", "observer"), member(5, "Zeynep")});
}

} // namespace

class TestInfoPages : public QObject
{
    Q_OBJECT

    HomeEnv env;
    FakeServer *server() const { return env.server; }
    // The group and the channel share chatKind "group"; the page tells them apart by the flag
    // passed to GroupInfoScreen.
    const Chat group5{QStringLiteral("group"), 5, QStringLiteral("Proje Ekibi")};
    const Chat channel9{QStringLiteral("group"), 9, QStringLiteral("Şirket Duyuruları")};
    const Chat ali{QStringLiteral("direct"), 7, QStringLiteral("Ali")};

    // Frames are ordered: once a ping sent now has arrived, everything sent before it has too.
    void drain()
    {
        svc().heartbeatTick();
        QVERIFY(server()->waitForFrame(QStringLiteral("ping")));
    }

    static QStringList rowTitles(GroupInfoScreen *p)
    {
        QStringList out;
        for (ListTile *r : p->memberRows())
            out << r->titleLabel()->text() + QLatin1Char('|') + r->subtitleLabel()->text() +
                       QLatin1Char('|') +
                       (GroupInfoScreen::removeButtonOf(r) ? QStringLiteral("x") : QString());
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        env.start(this);
        SnackHost::setTimeScale(1.0);
    }
    void init()
    {
        env.reset();
        svc().hadState = false;
        Clipboard::setInstance(std::make_unique<MemoryClipboard>());
        // Member and link requests are answered by each test.
        for (const char *t : {"groupMembers", "groupLink", "channelLink"})
            server()->onFrame(QString::fromLatin1(t), [](const WsFrame &) { return std::vector<json>{}; });
    }
    void cleanup()
    {
        // Clearing the routes stops a call or safety-code hook set by one test from running in the
        // next.
        routes() = Routes{};
        // Restores the reply limit, which linkDialogStopsWaitingAtTheLimit shortens to 900
        // milliseconds.
        svc().setReplyExpiryMs(ReplyMatcher::kLimitMs);
        // Undoes the refusal that membersAskedAgainWhenTheConnectionReturns turns on, so the next
        // test can connect.
        QVERIFY(server()->setRefuseConnections(false));
        env.finish();
    }

    // --- contact info ---

    void contactInfoCallsAndGoesBack()
    {
        QList<std::tuple<qint64, QString, bool, QString>> calls;
        routes().call = [&](QWidget *from, qint64 id, const QString &name, bool video,
                            const QString &callId) {
            QVERIFY(from);
            // Each call is recorded as contact id, name, whether it is a video call, and call id.
            calls.append({id, name, video, callId});
        };
        PageWindow w(new ContactInfoScreen(ali));
        QVERIFY(hasLabel(w.page, QStringLiteral("Ali")));
        // The avatar shows the first letter of the name; an empty name gives "?" as in
        // contactInfoSafetyRowUsesThePage.
        QCOMPARE(w.page->findChild<Avatar *>(QStringLiteral("contactAvatar"))->letter(), QStringLiteral("A"));
        // Without the safety-code page its row is left out.
        QVERIFY(!w.page->safetyRow());
        shoot(w.page, QStringLiteral("contact_info"));

        // Milliseconds times 1000 gives the same unit as the call id's microseconds.
        const qint64 before = QDateTime::currentMSecsSinceEpoch() * 1000;
        click(w.page->voiceButton());
        click(w.page->videoButton());
        // The id counts microseconds: anything up to the end of this millisecond.
        const qint64 after = (QDateTime::currentMSecsSinceEpoch() + 1) * 1000;
        QCOMPARE(calls.size(), 2);
        QCOMPARE(std::get<0>(calls[0]), 7);
        QCOMPARE(std::get<1>(calls[0]), QStringLiteral("Ali"));
        QCOMPARE(std::get<2>(calls[0]), false);
        QCOMPARE(std::get<2>(calls[1]), true);
        // The call id: whole microseconds since the epoch, "-", the chat id.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^(\\d+)-7$")).match(std::get<3>(calls[0]));
        QVERIFY2(m.hasMatch(), qPrintable(std::get<3>(calls[0])));
        QVERIFY(m.captured(1).toLongLong() >= before && m.captured(1).toLongLong() <= after);

        // Sending a message returns to the conversation below instead of opening a new page, so
        // the stack shrinks to the base alone.
        click(w.page->messageButton());
        QTRY_COMPARE(w.nav()->top(), w.base);
        QCOMPARE(w.nav()->depth(), 1);
    }

    // The page claims end-to-end encryption only where texts to the contact are sealed.
    void contactInfoSaysWhetherTheChatIsSealed_data()
    {
        QTest::addColumn<bool>("keyKnown");
        QTest::newRow("public key known") << true;
        QTest::newRow("no public key") << false;
    }
    void contactInfoSaysWhetherTheChatIsSealed()
    {
        QFETCH(bool, keyKnown);
        // A fresh engine, so key state from earlier tests does not affect what the page claims.
        E2E::reset();
        E2E::init();
        if (keyKnown) {
            unsigned char pk[crypto_box_PUBLICKEYBYTES], sk[crypto_box_SECRETKEYBYTES];
            crypto_box_keypair(pk, sk);
            // A real libsodium public key in base64 stands for a peer whose texts can be sealed.
            svc().pubkeys[7] =
                QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(pk), sizeof pk).toBase64());
        } else {
            svc().pubkeys.remove(7);
        }
        PageWindow w(new ContactInfoScreen(ali));
        const QString sealed = QStringLiteral("uçtan uca şifreli");
        const QString notSealed = QStringLiteral("uçtan uca şifreli değil");
        // Both labels are checked, so the page shows exactly one of the two claims.
        QCOMPARE(hasLabel(w.page, sealed), keyKnown);
        QCOMPARE(hasLabel(w.page, notSealed), !keyKnown);
        // Removed again, so later tests never see a key for contact 7.
        svc().pubkeys.remove(7);
    }

    void contactInfoSafetyRowUsesThePage()
    {
        QList<Chat> opened;
        routes().safetyCode = [&](QWidget *, const Chat &c) { opened << c; };
        // Setting the safetyCode route makes the row appear; the chat has id 3 and an empty name.
        PageWindow w(new ContactInfoScreen(Chat(QStringLiteral("direct"), 3, QString())));
        QVERIFY(w.page->safetyRow());
        // An empty name: "?" in the avatar.
        QCOMPARE(w.page->findChild<Avatar *>(QStringLiteral("contactAvatar"))->letter(), QStringLiteral("?"));
        click(w.page->safetyRow());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().chatId, 3);
    }

    void disappearSendsTheSeconds_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("bar");
        QTest::newRow("off") << "Kapalı" << qint64(0) << "Kapatıldı";
        // The seconds sent are the choice in seconds: 5×60 = 300, 60×60 = 3600, 24×3600 = 86400,
        // 7×86400 = 604800; "off" sends 0.
        QTest::newRow("5 minutes") << "5 dakika" << qint64(300) << "5 dakika sonra silinecek";
        QTest::newRow("1 hour") << "1 saat" << qint64(3600) << "1 saat sonra silinecek";
        QTest::newRow("1 day") << "1 gün" << qint64(86400) << "1 gün sonra silinecek";
        QTest::newRow("1 week") << "1 hafta" << qint64(604800) << "1 hafta sonra silinecek";
    }
    void disappearSendsTheSeconds()
    {
        QFETCH(QString, choice);
        QFETCH(qint64, seconds);
        QFETCH(QString, bar);
        connectService();
        server()->clearFrames();
        PageWindow w(new ContactInfoScreen(ali));
        click(w.page->disappearRow());
        QCOMPARE(w.overlays()->count(), 1);
        if (seconds == 0)
            shoot(w.page, QStringLiteral("contact_info_disappear"));
        ListTile *row = nullptr;
        // Sheet rows are found by their title; if two rows had the same title, the later one would
        // be used.
        for (ListTile *t : w.overlays()->top()->findChildren<ListTile *>())
            if (t->titleLabel()->text() == choice)
                row = t;
        QVERIFY(row);
        click(row);
        const auto f = server()->waitForFrame(QStringLiteral("setDisappear"));
        QVERIFY(f);
        // The whole frame is compared, so an extra or missing field fails the test.
        QCOMPARE(f->json, json({{"t", "setDisappear"}, {"chatId", 7}, {"seconds", seconds}}));
        QTRY_COMPARE(w.overlays()->count(), 0);
        QCOMPARE(w.snacks()->currentText(), bar);
        QCOMPARE(w.snacks()->currentDuration(), 4000);
    }

    void disappearOfflineSaysNotSent()
    {
        // Never connected, so choosing a duration sends nothing and shows the no-connection bar.
        PageWindow w(new ContactInfoScreen(ali));
        click(w.page->disappearRow());
        for (ListTile *t : w.overlays()->top()->findChildren<ListTile *>())
            if (t->titleLabel()->text() == QStringLiteral("1 gün"))
                click(t);
        QCOMPARE(w.snacks()->currentText(),
                 QStringLiteral("Bağlantı yok — yeniden bağlanılıyor, birazdan tekrar dene"));
    }

    void deleteContactReturnsHome()
    {
        connectService();
        // Opened from a conversation opened from elsewhere: two pages above the first.
        PageWindow w(new Page(QStringLiteral("Sohbet")));
        // The stack is base, conversation, info: depth 3 before the deletion.
        w.nav()->push(new ContactInfoScreen(ali));
        auto *page = qobject_cast<ContactInfoScreen *>(w.nav()->top());
        QVERIFY(page);
        // The destructive row is red, its text as well as its icon.
        QVERIFY(drawnRed(page->deleteRow()->titleLabel()));
        click(page->deleteRow());
        QVERIFY(hasLabel(w.overlays()->top(), QStringLiteral("“Ali” silinsin mi?")));
        QVERIFY(hasLabel(w.overlays()->top(),
                         QStringLiteral("Kişi ve sohbet geçmişi silinir. Karşı taraf haberdar olmaz.")));
        shoot(page, QStringLiteral("contact_info_delete"));
        // "Vazgeç" only closes.
        click(buttonWithText(w.overlays()->top(), QStringLiteral("Vazgeç")));
        QTRY_COMPARE(w.overlays()->count(), 0);
        QCOMPARE(w.nav()->top(), page);
        click(page->deleteRow());
        // Only "Sil" sends deleteChat; the earlier "Vazgeç" closed the dialog without a frame.
        click(buttonWithText(w.overlays()->top(), QStringLiteral("Sil")));
        const auto f = server()->waitForFrame(QStringLiteral("deleteChat"));
        QVERIFY(f);
        QCOMPARE(f->json, json({{"t", "deleteChat"}, {"chatKind", "direct"}, {"chatId", 7}}));
        // Deleting pops both the info page and the conversation, back to the base page.
        QTRY_COMPARE(w.nav()->depth(), 1);
        // The contact also leaves the service's local list.
        for (const Chat &c : std::as_const(svc().contacts))
            QVERIFY(c.chatId != 7);
    }

    // --- group info ---

    void membersAfterTheFirstFrame_data()
    {
        // "-" stands for no role, since a data column cannot hold a null string.
        QTest::addColumn<QString>("myRole"); // "-": none
        QTest::addColumn<QStringList>("rows");
        const QStringList plain{"Mehmet|kurucu|", "ayse (sen)|yönetici|", "Elif|yönetici|", "Can|izleyici|",
                                "Zeynep|üye|"};
        // Admins and owners get remove buttons on every row except the owner's and their own.
        const QStringList managed{"Mehmet|kurucu|", "ayse (sen)|yönetici|", "Elif|yönetici|x",
                                  "Can|izleyici|x", "Zeynep|üye|x"};
        QTest::newRow("admin") << "admin" << managed;
        QTest::newRow("owner") << "owner" << managed;
        QTest::newRow("member") << "member" << plain;
        QTest::newRow("observer") << "observer" << plain;
        QTest::newRow("no role") << "-" << plain;
    }
    void membersAfterTheFirstFrame()
    {
        QFETCH(QString, myRole);
        QFETCH(QStringList, rows);
        connectService();
        server()->clearFrames();
        // Built but not yet shown: the drain proves the member request waits for the page to
        // appear.
        auto *page = new GroupInfoScreen(group5, false);
        drain();
        // Nothing is asked before the page is shown.
        QVERIFY(framesOf(server(), "groupMembers").isEmpty());
        PageWindow w(page, 420, 900);
        const auto f = server()->waitForFrame(QStringLiteral("groupMembers"));
        QVERIFY(f);
        QCOMPARE(f->json, json({{"t", "groupMembers"}, {"chatId", 5}}));
        // Before the reply, the count label shows only the kind of chat.
        QCOMPARE(page->countLabel()->text(), QStringLiteral("grup"));
        QVERIFY(page->loadingLabel()->isVisibleTo(page));
        // The std::string is kept in a local so its c_str() stays valid while the reply is built.
        const std::string role = myRole.toStdString();
        server()->send(membersReply(myRole == u"-" ? nullptr : role.c_str(), fiveMembers()));
        QTRY_COMPARE(page->memberRows().size(), 5);
        QCOMPARE(rowTitles(page), rows);
        // After the reply, the count is prefixed, e.g. five members give "5 üye · grup".
        QCOMPARE(page->countLabel()->text(), QStringLiteral("5 üye · grup"));
        QVERIFY(!page->loadingLabel()->isVisibleTo(page));
        if (myRole == u"admin")
            shoot(page, QStringLiteral("group_info"));
        drain();
        // A single request per showing: the reply itself does not trigger another request.
        QCOMPARE(framesOf(server(), "groupMembers").size(), 1);
    }

    // Opened while the connection is down: the list is asked for once it is back.
    void membersAskedAgainWhenTheConnectionReturns_data()
    {
        QTest::addColumn<bool>("dropped"); // connected first, then lost
        QTest::newRow("opened offline") << false;
        QTest::newRow("opened during a reconnect") << true;
    }
    void membersAskedAgainWhenTheConnectionReturns()
    {
        QFETCH(bool, dropped);
        if (dropped) {
            connectService();
            // Refusing new connections before closing the clients keeps the service disconnected
            // until the test allows it again.
            QVERIFY(server()->setRefuseConnections(true));
            server()->closeClients();
            QTRY_VERIFY(!svc().connected);
        }
        server()->clearFrames();
        PageWindow w(new GroupInfoScreen(group5, false), 420, 900);
        settle();
        QVERIFY(w.page->loadingLabel()->isVisibleTo(w.page));
        QVERIFY(framesOf(server(), "groupMembers").isEmpty());
        if (dropped)
            QVERIFY(server()->setRefuseConnections(false));
        else
            connectService();
        // A longer wait, because the service reconnects on its own schedule before the page can
        // ask again.
        const auto f = server()->waitForFrame(QStringLiteral("groupMembers"), 20000);
        QVERIFY(f);
        QCOMPARE(f->json, json({{"t", "groupMembers"}, {"chatId", 5}}));
        server()->send(membersReply("member", fiveMembers()));
        QTRY_COMPARE(w.page->memberRows().size(), 5);
        QVERIFY(!w.page->loadingLabel()->isVisibleTo(w.page));
        drain();
        QCOMPARE(framesOf(server(), "groupMembers").size(), 1);
    }

    void channelPage()
    {
        // Listing channel 9 in the opening state puts it in the service's channels, so the
        // deletion below can be seen to remove it.
        env.state["channels"] = json::array({group(9, "Şirket Duyuruları")});
        connectService();
        PageWindow w(new GroupInfoScreen(channel9, true), 420, 900);
        QCOMPARE(w.page->title(), QStringLiteral("Kanal bilgisi"));
        QCOMPARE(w.page->countLabel()->text(), QStringLiteral("yayın kanalı"));
        QCOMPARE(w.page->linkRow()->titleLabel()->text(), QStringLiteral("Takip linkini paylaş"));
        QCOMPARE(w.page->leaveRow()->titleLabel()->text(), QStringLiteral("Kanalı sil"));
        QVERIFY(drawnRed(w.page->leaveRow()->titleLabel()));
        QVERIFY(hasLabel(
            w.page, QStringLiteral("Üyeler yükleniyor… (yalnızca sen varsan davet linkiyle kişi ekle)")));
        QVERIFY(server()->waitForFrame(QStringLiteral("groupMembers")));
        // The reply has two members, so the count reads "2 üye" before the channel kind.
        server()->send(membersReply("owner", json::array({member(1, "ayse", "owner"), member(8, "Okur")})));
        QTRY_COMPARE(w.page->countLabel()->text(), QStringLiteral("2 üye · yayın kanalı"));
        shoot(w.page, QStringLiteral("channel_info"));

        click(w.page->leaveRow());
        QVERIFY(hasLabel(w.overlays()->top(), QStringLiteral("Kanalı sil?")));
        QVERIFY(hasLabel(w.overlays()->top(), QStringLiteral("Bu listeden kaldırılır ve geçmişi silinir.")));
        shoot(w.page, QStringLiteral("channel_leave"));
        click(buttonWithText(w.overlays()->top(), QStringLiteral("Sil")));
        const auto f = server()->waitForFrame(QStringLiteral("deleteChat"));
        QVERIFY(f);
        QCOMPARE(f->json, json({{"t", "deleteChat"}, {"chatKind", "group"}, {"chatId", 9}}));
        QTRY_COMPARE(w.nav()->depth(), 1);
        // Channel 9 is checked in both lists, since the service keeps groups and channels apart.
        for (const QList<Chat> *list : {&svc().groups, &svc().channels})
            for (const Chat &c : *list)
                QVERIFY(c.chatId != 9);
    }

    void removalReloadsOnce()
    {
        connectService();
        PageWindow w(new GroupInfoScreen(group5, false), 420, 900);
        QVERIFY(server()->waitForFrame(QStringLiteral("groupMembers")));
        server()->send(membersReply("admin", fiveMembers()));
        QTRY_COMPARE(w.page->memberRows().size(), 5);
        server()->clearFrames();
        // Row 4 is the last member and has a remove button because the user is an admin.
        click(GroupInfoScreen::removeButtonOf(w.page->memberRows().at(4)));
        QVERIFY(hasLabel(w.overlays()->top(), QStringLiteral("“Zeynep” gruptan çıkarılsın mı?")));
        shoot(w.page, QStringLiteral("group_remove_member"));
        QElapsedTimer clock;
        clock.start();
        click(buttonWithText(w.overlays()->top(), QStringLiteral("Çıkar")));
        const auto f = server()->waitForFrame(QStringLiteral("removeMember"));
        QVERIFY(f);
        // The removal carries both the member's id and name.
        QCOMPARE(f->json,
                 json({{"t", "removeMember"}, {"chatId", 5}, {"memberId", 5}, {"memberName", "Zeynep"}}));
        const auto reload = server()->waitForFrame(QStringLiteral("groupMembers"));
        QVERIFY(reload);
        // The reload waits at least about 450 milliseconds after the removal instead of following
        // it at once.
        QVERIFY(clock.elapsed() >= 450);
        // Emptied by the reload, filled by its reply.
        QTRY_COMPARE(w.page->memberRows().size(), 0);
        server()->send(
            membersReply("admin", json::array({member(2, "Mehmet", "owner"), member(1, "ayse", "admin")})));
        QTRY_COMPARE(w.page->memberRows().size(), 2);
        drain();
        // One reload only: the reply to the reload does not ask again.
        QCOMPARE(framesOf(server(), "groupMembers").size(), 1);
    }

    void noReloadOnceThePageHasGone()
    {
        connectService();
        PageWindow w(new GroupInfoScreen(group5, false), 420, 900);
        // A short delay, so the reload would have been due well before the marker sent at 600
        // milliseconds.
        w.page->setReloadDelayMs(100);
        QVERIFY(server()->waitForFrame(QStringLiteral("groupMembers")));
        server()->send(membersReply("owner", fiveMembers()));
        QTRY_COMPARE(w.page->memberRows().size(), 5);
        server()->clearFrames();
        click(GroupInfoScreen::removeButtonOf(w.page->memberRows().at(3)));
        click(buttonWithText(w.overlays()->top(), QStringLiteral("Çıkar")));
        // The page is popped before its delayed reload fires; the reload must then not run.
        w.nav()->pop();
        QVERIFY(server()->waitForFrame(QStringLiteral("removeMember")));
        // Well past the reload's time a marker goes out; nothing came before it.
        QTimer::singleShot(600, this, [] { svc().loadStarred(); });
        QVERIFY(server()->waitForFrame(QStringLiteral("getStarred")));
        QVERIFY(framesOf(server(), "groupMembers").isEmpty());
    }

    void repliesForAnotherGroupNeverShow()
    {
        connectService();
        // Another group's request is in flight first.
        svc().loadMembers(Chat(QStringLiteral("group"), 3, QStringLiteral("Aile")));
        QVERIFY(server()->waitForFrame(QStringLiteral("groupMembers")));
        server()->clearFrames();
        PageWindow w(new GroupInfoScreen(group5, false), 420, 900);
        QVERIFY(server()->waitForFrame(QStringLiteral("groupMembers")));
        // The first reply answers the other group: the page stays empty and
        // shows no remove button although the role would allow it.
        server()->send(membersReply("owner", json::array({member(40, "Yabancı"), member(41, "Başka")})));
        // groupMembersChatId records which chat the last members reply was matched to, here group
        // 3, not the page's group 5.
        QTRY_COMPARE(svc().groupMembersChatId, std::optional<qint64>(3));
        settle();
        QVERIFY(w.page->memberRows().isEmpty());
        QVERIFY(w.page->loadingLabel()->isVisibleTo(w.page));
        // The page ignores a reply meant for another chat: no rows, no remove button, and still
        // loading.
        QCOMPARE(w.page->countLabel()->text(), QStringLiteral("grup"));
        // The second answers this page's request.
        server()->send(membersReply("member", fiveMembers()));
        QTRY_COMPARE(w.page->memberRows().size(), 5);
        QCOMPARE(svc().groupMembersChatId, std::optional<qint64>(5));
        // The matched reply says "member", so no remove button appears on row 4.
        QVERIFY(!GroupInfoScreen::removeButtonOf(w.page->memberRows().at(4)));
    }

    // A refused member list for the group opened before costs only that
    // request: this group's page shows its own members, and the refused
    // group's page never shows them.
    void membersAfterARefusal()
    {
        connectService();
        PageWindow refused(
            new GroupInfoScreen(Chat(QStringLiteral("group"), 12, QStringLiteral("Bina")), false), 420, 900);
        QVERIFY(server()->waitForFrame(QStringLiteral("groupMembers")));
        // An error reply closes the open groupMembers request, so it cannot take a later reply.
        server()->send({{"t", "error"}, {"text", "Bu grubun üyelerini göremezsin"}});
        QTRY_COMPARE(svc()._replies.openCount("groupMembers"), size_t(0));
        server()->clearFrames();
        PageWindow w(new GroupInfoScreen(group5, false), 420, 900);
        QVERIFY(server()->waitForFrame(QStringLiteral("groupMembers")));
        server()->send(membersReply("owner", fiveMembers()));
        QTRY_COMPARE(w.page->memberRows().size(), 5);
        // The owner role from this page's own reply gives a remove button, so the reply was
        // matched here and not to the refused group.
        QVERIFY(GroupInfoScreen::removeButtonOf(w.page->memberRows().at(4)));
        // The refused group's page stays empty and loading, although a members reply came after it
        // was shown.
        QVERIFY(refused.page->memberRows().isEmpty());
        QVERIFY(refused.page->loadingLabel()->isVisibleTo(refused.page));
    }

    void linkDialog_data()
    {
        QTest::addColumn<bool>("otherFirst"); // another group's request answered first
        QTest::addColumn<bool>("replyInTime");
        QTest::addColumn<QString>("shown");
        // In the "another group" row, a reply for group 3 comes first and only matches group 3's
        // older request; this page's request is left unanswered.
        QTest::newRow("this group's link") << false << true << "https://t/i/g5";
        QTest::newRow("no reply yet") << false << false << "(alınıyor…)";
        QTest::newRow("only another group's link") << true << false << "(alınıyor…)";
    }

    // The dialog shows only the answer to its own request: not this group's
    // link from before, and after another group's refused request, not a link
    // matched one request late.
    void linkDialogAfterEarlierRequests_data()
    {
        QTest::addColumn<bool>("refusedFirst"); // else: this group's link came earlier
        QTest::addColumn<bool>("replyInTime");
        QTest::addColumn<QString>("shown");
        QTest::newRow("refused request, then this one") << true << true << "https://t/i/g5";
        QTest::newRow("earlier link of this group, no reply yet") << false << false << "(alınıyor…)";
        QTest::newRow("earlier link of this group, new reply") << false << true << "https://t/i/g5-new";
    }
    void linkDialogAfterEarlierRequests()
    {
        QFETCH(bool, refusedFirst);
        QFETCH(bool, replyInTime);
        QFETCH(QString, shown);
        connectService();
        if (refusedFirst) {
            // Group 3's link request is refused while no dialog is shown.
            svc().shareLink(QStringLiteral("groupLink"), 3);
            QVERIFY(server()->waitForFrame(QStringLiteral("groupLink")));
            server()->send({{"t", "error"}, {"text", "Bu grubun linkini yalnızca yöneticiler alabilir"}});
            QTRY_COMPARE(svc()._replies.openCount("groupLink"), size_t(0));
            // A reply now answers nothing.
            server()->send({{"t", "groupLink"}, {"link", "https://t/i/stray"}});
            // Frames are taken in order: once this list is in, so is the stray reply.
            server()->send({{"t", "blocked"}, {"items", {{{"uid", 1}}}}});
            QTRY_COMPARE(svc().blocked.size(), size_t(1));
            // The stray link was stored nowhere.
            QCOMPARE(svc().shareLinkValue, std::nullopt);
        } else {
            svc().shareLink(QStringLiteral("groupLink"), 5);
            QVERIFY(server()->waitForFrame(QStringLiteral("groupLink")));
            server()->send({{"t", "groupLink"}, {"link", "https://t/i/g5-old"}});
            // An earlier link for group 5 is stored, so the dialog must not show it in place of
            // its own request's answer.
            QTRY_COMPARE(svc().shareLinkFor(5), std::optional<QString>(QStringLiteral("https://t/i/g5-old")));
        }
        server()->clearFrames();
        PageWindow w(new GroupInfoScreen(group5, false), 420, 900);
        click(w.page->linkRow());
        QVERIFY(server()->waitForFrame(QStringLiteral("groupLink")));
        if (replyInTime)
            server()->send(
                {{"t", "groupLink"}, {"link", refusedFirst ? "https://t/i/g5" : "https://t/i/g5-new"}});
        QTRY_COMPARE(w.overlays()->count(), 1);
        QCOMPARE(linkText(w.overlays()), shown);
        // The copy button appears only when the dialog holds a link.
        QCOMPARE(bool(buttonWithText(w.overlays()->top(), QStringLiteral("Kopyala"))), replyInTime);
        if (refusedFirst)
            shoot(w.page, QStringLiteral("group_link_after_refusal"));
    }
    void linkDialog()
    {
        QFETCH(bool, otherFirst);
        QFETCH(bool, replyInTime);
        QFETCH(QString, shown);
        connectService();
        if (otherFirst) {
            svc().shareLink(QStringLiteral("groupLink"), 3);
            QVERIFY(server()->waitForFrame(QStringLiteral("groupLink")));
            // Group 3's request stays open; only frames sent after it are counted.
            server()->clearFrames();
        }
        PageWindow w(new GroupInfoScreen(group5, false), 420, 900);
        QElapsedTimer clock;
        clock.start();
        click(w.page->linkRow());
        const auto f = server()->waitForFrame(QStringLiteral("groupLink"));
        QVERIFY(f);
        QCOMPARE(f->json, json({{"t", "groupLink"}, {"chatId", 5}}));
        if (otherFirst)
            server()->send({{"t", "groupLink"}, {"link", "https://t/i/g3"}});
        if (replyInTime)
            server()->send({{"t", "groupLink"}, {"link", "https://t/i/g5"}});
        QTRY_COMPARE(w.overlays()->count(), 1);
        // The dialog opens no sooner than about 650 milliseconds after the click, even when the
        // reply has already come.
        QVERIFY(clock.elapsed() >= 650);
        QVERIFY(hasLabel(w.overlays()->top(), QStringLiteral("Davet linki")));
        QCOMPARE(linkText(w.overlays()), shown);
        QAbstractButton *copy = buttonWithText(w.overlays()->top(), QStringLiteral("Kopyala"));
        QCOMPARE(bool(copy), replyInTime);
        if (!replyInTime) {
            shoot(w.page, QStringLiteral("group_link_pending"));
            // The answer to this request, late, fills the dialog in place.
            server()->send({{"t", "groupLink"}, {"link", "https://t/i/g5"}});
            QTRY_COMPARE(linkText(w.overlays()), QStringLiteral("https://t/i/g5"));
            QCOMPARE(w.overlays()->count(), 1);
            copy = buttonWithText(w.overlays()->top(), QStringLiteral("Kopyala"));
            QVERIFY(copy);
        }
        shoot(w.page, QStringLiteral("group_link"));
        // Copying closes the dialog and shows a confirmation bar.
        click(copy);
        QCOMPARE(Clipboard::instance().text(), QStringLiteral("https://t/i/g5"));
        QTRY_COMPARE(w.overlays()->count(), 0);
        QCOMPARE(w.snacks()->currentText(), QStringLiteral("Link kopyalandı"));
    }

    // Past the request's limit the dialog waits no more: a reply then answers nothing.
    void linkDialogStopsWaitingAtTheLimit()
    {
        connectService();
        // A short limit, so the open request expires within the test.
        svc().setReplyExpiryMs(900);
        PageWindow w(new GroupInfoScreen(group5, false), 420, 900);
        click(w.page->linkRow());
        QVERIFY(server()->waitForFrame(QStringLiteral("groupLink")));
        QTRY_COMPARE(w.overlays()->count(), 1);
        // The wait allows up to 20 seconds for the service to drop the expired request.
        QTRY_COMPARE_WITH_TIMEOUT(svc()._replies.openCount("groupLink"), size_t(0), 20000);
        server()->send({{"t", "groupLink"}, {"link", "https://t/i/late"}});
        server()->send({{"t", "blocked"}, {"items", {{{"uid", 1}}}}});
        QTRY_COMPARE(svc().blocked.size(), size_t(1));
        settle();
        // Once the request has expired, the dialog shows that no link came, and a later reply does
        // not change it.
        QCOMPARE(linkText(w.overlays()), QStringLiteral("(alınamadı)"));
        QVERIFY(!buttonWithText(w.overlays()->top(), QStringLiteral("Kopyala")));
    }

    // A refused request's dialog says that no link came, whether the refusal
    // came before the dialog opened or while it waited.
    void linkDialogAfterItsRefusal_data()
    {
        QTest::addColumn<bool>("whileShown");
        QTest::newRow("refused before the dialog opens") << false;
        QTest::newRow("refused while it waits") << true;
    }
    void linkDialogAfterItsRefusal()
    {
        QFETCH(bool, whileShown);
        connectService();
        PageWindow w(new GroupInfoScreen(group5, false), 420, 900);
        click(w.page->linkRow());
        QVERIFY(server()->waitForFrame(QStringLiteral("groupLink")));
        const json refusal = {{"t", "error"}, {"text", "Bu grubun linkini yalnızca yöneticiler alabilir"}};
        // The refusal arrives before the dialog opens; the dialog must still learn that it failed.
        if (!whileShown)
            server()->send(refusal);
        QTRY_COMPARE(w.overlays()->count(), 1);
        if (whileShown) {
            QCOMPARE(linkText(w.overlays()), QStringLiteral("(alınıyor…)"));
            server()->send(refusal);
        }
        // Either way, the dialog ends up showing "(alınamadı)" without a copy button.
        QTRY_COMPARE(linkText(w.overlays()), QStringLiteral("(alınamadı)"));
        QVERIFY(!buttonWithText(w.overlays()->top(), QStringLiteral("Kopyala")));
        // A link now answers nothing: the dialog stays as it is.
        server()->send({{"t", "groupLink"}, {"link", "https://t/i/stray"}});
        server()->send({{"t", "blocked"}, {"items", {{{"uid", 1}}}}});
        QTRY_COMPARE(svc().blocked.size(), size_t(1));
        settle();
        QCOMPARE(linkText(w.overlays()), QStringLiteral("(alınamadı)"));
    }

    void telsizRowClosesThePage()
    {
        PageWindow w(new GroupInfoScreen(group5, false));
        // This row only pops the page and shows a hint pointing to the radio tab; it sends
        // nothing.
        click(w.page->telsizRow());
        QTRY_COMPARE(w.nav()->top(), w.base);
        QCOMPARE(w.snacks()->currentText(), QStringLiteral("Alttaki 📻 Telsiz sekmesinden bu grubu seç"));
        QCOMPARE(w.snacks()->currentDuration(), 4000);
    }

    void leaveGroupOffline()
    {
        // Offline the group still leaves this device's lists.
        svc().groups = {group5};
        PageWindow w(new GroupInfoScreen(group5, false));
        click(w.page->leaveRow());
        QVERIFY(hasLabel(w.overlays()->top(), QStringLiteral("Gruptan ayrıl / sil?")));
        click(buttonWithText(w.overlays()->top(), QStringLiteral("Sil")));
        QTRY_COMPARE(w.nav()->depth(), 1);
        // Leaving offline still removes the group from this device's lists.
        QVERIFY(svc().groups.isEmpty());
    }
};

TIVU_TEST_MAIN(TestInfoPages)
#include "tst_info_pages.moc"
