// The home screen as a user meets it offline and with the keyboard: no success
// text for a command that was dropped, the header row without a name, Enter in
// the link dialog, and message bars that leave the tab labels readable.
#include "messaging/home_test_util.h"

#include "messaging/home/home_pieces.h"
#include "ui/frame/app_bar.h"
#include "ui/widgets/brand_title.h"

#include <QLayout>

using namespace tivu;
using namespace tivu::test;

// Drives a connected home screen into chosen states and checks what the user sees. goOffline makes
// the fake server refuse connections and drop its clients, then waits until the service reports it
// is disconnected. init resets the shared HomeEnv and clears the service's hadState flag, so
// openConnectedHome waits for this test's own opening state. cleanup lets the server accept
// connections again before finish, so the next test can connect. Most tests save a screenshot
// after their checks.
class TestHomeOffline : public QObject
{
    Q_OBJECT

    HomeEnv env;

    FakeServer *server() const { return env.server; }

    void goOffline()
    {
        // Refusing has to come before closing the clients: with only the close, the service's
        // reconnect, set to 50 ms in HomeEnv::reset, would get straight back in.
        QVERIFY(server()->setRefuseConnections(true));
        server()->closeClients();
        QTRY_VERIFY_WITH_TIMEOUT(!svc().connected, 10000);
    }

private Q_SLOTS:
    void initTestCase() { env.start(this); }
    void init()
    {
        env.reset();
        // Without this, openConnectedHome could pass on the flag left by an earlier test instead
        // of waiting for this test's opening state.
        svc().hadState = false;
    }
    void cleanup()
    {
        QVERIFY(server()->setRefuseConnections(false));
        env.finish();
    }

    void offlineDeleteSaysTheConnectionIsDown()
    {
        auto w = openConnectedHome();
        goOffline();
        // Frames sent before the drop are cleared, so the empty deleteChat check below covers only
        // what the delete tried to send.
        server()->clearFrames();
        HomeListPage *chats = w->page(HomeTab::Chats);
        QVERIFY(rightClickRow(chats, QStringLiteral("Ali")));
        click(actionRow(w->overlays()->top(), QStringLiteral("Kişiyi sil")));
        // Waits until exactly one overlay, the confirmation, is open before pressing its delete
        // button.
        QTRY_COMPARE(w->overlays()->count(), 1);
        click(buttonWithText(w->overlays()->top(), QStringLiteral("Sil")));
        settle();
        QCOMPARE(w->snacks()->currentText(),
                 QStringLiteral("Bağlantı yok — yeniden bağlanılıyor, birazdan tekrar dene"));
        QCOMPARE(w->snacks()->currentDuration(), 4000);
        // No queued snack may carry the success wording, and no deleteChat frame may reach the
        // server. The only feedback is the offline text shown for 4000 ms.
        QVERIFY(!w->snacks()->queuedTexts().join(u'|').contains(QStringLiteral("silindi")));
        QVERIFY(framesOf(server(), "deleteChat").isEmpty());
        shoot(w->frame.get(), QStringLiteral("home_offline_delete"));
    }

    // Started offline before any name is known: brand, dot and name stay on the left.
    void headerKeepsItsRowOffline()
    {
        // With no display name and connections refused from the start, the header has to lay out a
        // row that has no name in it.
        svc().displayName.reset();
        QVERIFY(server()->setRefuseConnections(true));
        HomeWindow w(new HomeScreen);
        settle();
        QVERIFY(!svc().connected);
        QVERIFY(w.home->isOfflineBannerShown());
        QCOMPARE(w.home->headerName(), QString());
        auto *brand = w.home->appBar()->findChild<BrandTitle *>();
        QVERIFY(brand);
        QWidget *row = brand->parentWidget();
        // Item 2 of the brand's row layout is taken as the status dot. The QVERIFY fails if that
        // item holds no widget.
        QWidget *dot = row->layout()->itemAt(2)->widget();
        QVERIFY(dot);
        QCOMPARE(brand->geometry().left(), 0);
        // The dot must start within 12 px of the brand's right edge, so a missing name leaves no
        // gap. The message prints both positions.
        QVERIFY2(dot->geometry().left() - brand->geometry().right() <= 12,
                 qPrintable(QStringLiteral("dot at %1, brand ends at %2")
                                .arg(dot->geometry().left())
                                .arg(brand->geometry().right())));
        shoot(w.frame.get(), QStringLiteral("home_header_offline"));
    }

    void enterClosesTheLinkDialog_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("focusOnText");
        // Return and keypad Enter with the default focus, plus Return after focus moves onto the
        // dialog's selectable text.
        QTest::newRow("Return") << int(Qt::Key_Return) << false;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << false;
        QTest::newRow("Return in the selectable text") << int(Qt::Key_Return) << true;
    }

    void enterClosesTheLinkDialog()
    {
        QFETCH(int, key);
        QFETCH(bool, focusOnText);
        auto w = openConnectedHome();
        _linkDialog(w->home, QStringLiteral("Adresim"), QStringLiteral("tivu:ayse-7f3a"));
        QTRY_COMPARE(w->overlays()->count(), 1);
        if (focusOnText) {
            auto *text = w->overlays()->top()->findChild<QWidget *>(QStringLiteral("linkText"));
            QVERIFY(text);
            text->setFocus();
        }
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QVERIFY(w->overlays()->top()->isAncestorOf(focus));
        // Keypad Enter is sent with KeypadModifier, as a real keypad key would be. The key goes to
        // whichever widget inside the dialog holds focus.
        QTest::keyClick(focus, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // Every key in the data rows must close the dialog and leave no overlay open.
        QTRY_COMPARE(w->overlays()->count(), 0);
    }

    void barsLeaveTheTabLabelsReadable()
    {
        auto w = openConnectedHome();
        // Uses a long text, the case most likely to make the bar tall enough to reach the tabs.
        w->snacks()->show(
            QStringLiteral("“Proje” oluşturuldu. Üye davet etmek için gruba dokun → Kişi davet et."),
            kSnackDefault);
        settle();
        QVERIFY(w->snacks()->isVisible());
        const int barBottom = w->snacks()->geometry().bottom();
        // The tab bar's top is mapped into the frame's coordinates so it can be compared with the
        // bar's geometry. For example, a bar bottom of 650 with tabs at 700 passes.
        const int tabsTop = w->home->tabBar()->mapTo(w->frame.get(), QPoint(0, 0)).y();
        QVERIFY2(barBottom < tabsTop, qPrintable(QStringLiteral("%1 >= %2").arg(barBottom).arg(tabsTop)));
        shoot(w->frame.get(), QStringLiteral("home_bar_over_tabs"));
    }
};

TIVU_TEST_MAIN(TestHomeOffline)
#include "tst_offline.moc"
