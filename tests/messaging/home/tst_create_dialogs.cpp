// The group, channel and community dialogs of the home screen: what each sends,
// the trimmed name, blank names, the confirmations (online and offline), and
// the organisation choice that follows the list while the dialog is open.
#include "messaging/home_test_util.h"

#include "messaging/home/create_dialogs.h"
#include "ui/buttons/floating_button.h"

#include <QAbstractItemView>
#include <QComboBox>

using namespace tivu;
using namespace tivu::test;

namespace
{

// Returns the first line edit in the topmost overlay, or null when there is no host or no overlay
// is open.
QLineEdit *dialogField(OverlayHost *host)
{
    Overlay *o = host ? host->top() : nullptr;
    return o ? o->findChild<QLineEdit *>() : nullptr;
}

} // namespace

class TestCreateDialogs : public QObject
{
    Q_OBJECT

    HomeEnv env;

    FakeServer *server() const { return env.server; }

    // Goes through the floating button on the given tab and checks that the name field has focus.
    // It then types the name, presses "Oluştur" and waits until no overlay is left, which also
    // holds when nothing ends up being sent.
    void createThroughFab(HomeWindow &w, HomeTab tab, const QString &typed)
    {
        w.home->showTab(tab);
        settle();
        click(w.home->floatingButton());
        QLineEdit *field = dialogField(w.overlays());
        QVERIFY(field);
        QVERIFY(field->hasFocus());
        typeText(field, typed);
        click(buttonWithText(w.overlays()->top(), QStringLiteral("Oluştur")));
        QTRY_COMPARE(w.overlays()->count(), 0);
    }

private Q_SLOTS:
    void initTestCase() { env.start(this); }
    void init()
    {
        env.reset();
        svc().hadState = false;
    }
    void cleanup() { env.finish(); }

    // A blank name leaves both sent and confirmation empty, meaning no frame and no snack are
    // expected. Other names are trimmed, so "  Proje  " is sent as "Proje".
    void create_data()
    {
        QTest::addColumn<bool>("channel");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("confirmation");
        QTest::newRow("group, blanks around")
            << false << "  Proje  "
            << "Proje"
            << "“Proje” oluşturuldu. Üye davet etmek için gruba dokun → Kişi davet et.";
        QTest::newRow("channel")
            << true << " Şirket Duyuruları"
            << "Şirket Duyuruları"
            << "“Şirket Duyuruları” kanalı oluşturuldu. Takip linkini paylaşmak için kanala dokun.";
        QTest::newRow("group, blank") << false << "   "
                                      << ""
                                      << "";
        QTest::newRow("channel, empty") << true << ""
                                        << ""
                                        << "";
    }
    void create()
    {
        QFETCH(bool, channel);
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(QString, confirmation);
        auto w = openConnectedHome();
        server()->clearFrames();
        // Channels are created from the Status tab and groups from the Groups tab, because the
        // floating button opens the dialog of the tab that is shown.
        createThroughFab(*w, channel ? HomeTab::Status : HomeTab::Groups, typed);
        const char *t = channel ? "newChannel" : "newGroup";
        if (sent.isEmpty()) {
            // The short wait gives a wrongly sent frame time to reach the server before the test
            // checks that none arrived.
            QTest::qWait(50);
            QVERIFY(framesOf(server(), t).isEmpty());
            QVERIFY(!w->snacks()->isShowing());
            return;
        }
        const auto f = server()->waitForFrame(QString::fromLatin1(t));
        QVERIFY(f);
        QCOMPARE(f->json, json({{"t", t}, {"name", sent.toStdString()}}));
        QCOMPARE(w->snacks()->currentText(), confirmation);
        // The confirmation snack is set to stay for 2000 ms.
        QCOMPARE(w->snacks()->currentDuration(), 2000);
        if (!channel)
            shoot(w->frame.get(), QStringLiteral("home_group_created"));
    }

    void offlineCreationSaysTheConnectionIsDown()
    {
        auto w = openConnectedHome();
        // Refusing reconnection keeps the service offline while the dialog is used. The dialog
        // still closes, and the snack says the connection is down instead of confirming the
        // creation.
        QVERIFY(server()->setRefuseConnections(true));
        server()->closeClients();
        QTRY_VERIFY(!svc().connected);
        createThroughFab(*w, HomeTab::Groups, QStringLiteral("Proje"));
        QCOMPARE(w->snacks()->currentText(),
                 QStringLiteral("Bağlantı yok — yeniden bağlanılıyor, birazdan tekrar dene"));
        QVERIFY(!w->snacks()->queuedTexts().join(u'|').contains(QStringLiteral("oluşturuldu")));
        // Connections are allowed again for the tests that follow.
        QVERIFY(server()->setRefuseConnections(false));
    }

    void cancelClosesWithoutSending()
    {
        auto w = openConnectedHome();
        server()->clearFrames();
        // The dialog is opened directly, not through the floating button, because only the cancel
        // path is tested here.
        _newGroup(w->home);
        QTest::keyClicks(dialogField(w->overlays()), QStringLiteral("Proje"));
        click(buttonWithText(w->overlays()->top(), QStringLiteral("Vazgeç")));
        QTRY_COMPARE(w->overlays()->count(), 0);
        QTest::qWait(50);
        QVERIFY(framesOf(server(), "newGroup").isEmpty());
    }

    // Opening the dialog sends orgList. Until an orgs list arrives, the organisation area stays
    // hidden, so Return sends the trimmed name "Site" with no orgId.
    void communityWithoutOrganisations()
    {
        auto w = openConnectedHome();
        server()->clearFrames();
        w->home->openDrawer();
        click(actionRow(w->home->drawer(), QStringLiteral("Topluluk oluştur")));
        QVERIFY(server()->waitForFrame(QStringLiteral("orgList")));
        Overlay *d = w->overlays()->top();
        QVERIFY(hasLabel(d, QStringLiteral("Yeni topluluk")));
        QCOMPARE(dialogField(w->overlays())->placeholderText(), QStringLiteral("Topluluk adı"));
        QVERIFY(dialogField(w->overlays())->hasFocus());
        QVERIFY(!d->findChild<QWidget *>(QStringLiteral("orgArea"))->isVisible());
        QTest::keyClicks(dialogField(w->overlays()), QStringLiteral(" Site "));
        QTest::keyClick(dialogField(w->overlays()), Qt::Key_Return);
        const auto f = server()->waitForFrame(QStringLiteral("newCommunity"));
        QVERIFY(f);
        QCOMPARE(f->json, json({{"t", "newCommunity"}, {"name", "Site"}}));
        QTRY_COMPARE(w->overlays()->count(), 0);
        QVERIFY(!w->snacks()->isShowing());
    }

    // The combo holds "Kişisel" first, then the organisations in list order. Index 2 is therefore
    // Beta with id 42, which is sent as orgId, while index 0 sends no orgId.
    void communityOrganisation_data()
    {
        QTest::addColumn<int>("choice"); // combo index
        QTest::addColumn<QString>("expected");
        QTest::newRow("organisation") << 2 << R"({"t":"newCommunity","name":"Site","orgId":42})";
        QTest::newRow("personal") << 0 << R"({"t":"newCommunity","name":"Site"})";
    }
    void communityOrganisation()
    {
        QFETCH(int, choice);
        QFETCH(QString, expected);
        auto w = openConnectedHome();
        server()->clearFrames();
        _newCommunity(w->home);
        Overlay *d = w->overlays()->top();
        QWidget *area = d->findChild<QWidget *>(QStringLiteral("orgArea"));
        QVERIFY(!area->isVisible());
        // The list arrives while the dialog is open.
        server()->send(
            {{"t", "orgs"},
             {"items", json::array({{{"id", 7}, {"name", "Acme"}}, {{"id", 42}, {"name", "Beta"}}})}});
        QTRY_VERIFY(area->isVisible());
        auto *combo = d->findChild<QComboBox *>(QStringLiteral("orgChoice"));
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(0), QStringLiteral("Kişisel"));
        QCOMPARE(combo->itemText(1), QStringLiteral("Acme"));
        QCOMPARE(combo->currentIndex(), 0);
        shoot(w->frame.get(), QStringLiteral("home_new_community"));
        combo->setCurrentIndex(choice);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a user's
        // choice would emit it.
        Q_EMIT combo->activated(choice);
        // A later list keeps the choice.
        server()->send(
            {{"t", "orgs"},
             {"items", json::array({{{"id", 7}, {"name", "Acme"}}, {{"id", 42}, {"name", "Beta"}}})}});
        // An identical list arriving later must not reset the index the user chose.
        QTest::qWait(50);
        QCOMPARE(combo->currentIndex(), choice);
        QTest::keyClicks(dialogField(w->overlays()), QStringLiteral("Site"));
        click(buttonWithText(d, QStringLiteral("Oluştur")));
        const auto f = server()->waitForFrame(QStringLiteral("newCommunity"));
        QVERIFY(f);
        // Comparing the raw frame text checks the field order and that orgId is left out entirely
        // for the personal choice.
        QCOMPARE(f->text, expected);
    }
};

TIVU_TEST_MAIN(TestCreateDialogs)
#include "tst_create_dialogs.moc"
