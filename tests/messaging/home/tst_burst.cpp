// A burst of messages into a shown home list: the first one shows at once,
// the rest are gathered and shown in one pass per frame, each row ending with
// its chat's latest message and counter, and the list is never rebuilt.
#include "messaging/home_test_util.h"

using namespace tivu;
using namespace tivu::test;

class TestHomeBurst : public QObject
{
    Q_OBJECT

    HomeEnv env;

private Q_SLOTS:
    void initTestCase() { env.start(this); }
    void init()
    {
        env.reset();
        svc().hadState = false;
    }
    void cleanup() { env.finish(); }

    void burstIsGatheredPerFrame()
    {
        auto w = openConnectedHome();
        w->home->showTab(HomeTab::Chats);
        HomeListPage *page = w->page(HomeTab::Chats);
        QTRY_VERIFY(!page->frameOpen());
        const QStringList before = titles(page);
        const int rebuilds = page->refreshCount();
        const int updates = page->rowUpdateCount();

        // The first message after a quiet moment is shown in the same turn.
        svc()._onData(QString::fromStdString(incoming("direct", 7, QStringLiteral("ilk"), 600).dump()));
        settle();
        QCOMPARE(rowNamed(page, QStringLiteral("Ali"))->subtitle, QStringLiteral("ilk"));

        // The rest of the burst, each in its own turn, into two chats.
        constexpr int kBurst = 40;
        for (int i = 0; i < kBurst; ++i) {
            const qint64 chat = i % 2 ? 7 : 12;
            svc()._onData(QString::fromStdString(
                incoming("direct", chat, QStringLiteral("mesaj %1").arg(i), 601 + i).dump()));
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE(rowNamed(page, QStringLiteral("Ali"))->subtitle,
                     QStringLiteral("mesaj %1").arg(kBurst - 1));
        QTRY_COMPARE(rowNamed(page, QStringLiteral("Zeynep"))->subtitle,
                     QStringLiteral("mesaj %1").arg(kBurst - 2));
        QCOMPARE(rowNamed(page, QStringLiteral("Ali"))->badge, 1 + kBurst / 2);
        QCOMPARE(rowNamed(page, QStringLiteral("Zeynep"))->badge, kBurst / 2);
        QTRY_VERIFY(!page->frameOpen());
        // Far fewer row updates than messages, and no rebuild.
        QVERIFY2(page->rowUpdateCount() - updates <= kBurst / 2,
                 qPrintable(QString::number(page->rowUpdateCount() - updates)));
        QCOMPARE(page->refreshCount(), rebuilds);
        QCOMPARE(titles(page), before);
    }

    void hiddenDuringFrameCatchesUpWhenShown()
    {
        auto w = openConnectedHome();
        w->home->showTab(HomeTab::Chats);
        HomeListPage *page = w->page(HomeTab::Chats);
        QTRY_VERIFY(!page->frameOpen());
        svc()._onData(QString::fromStdString(incoming("direct", 7, QStringLiteral("bir"), 700).dump()));
        settle();
        svc()._onData(QString::fromStdString(incoming("direct", 7, QStringLiteral("iki"), 701).dump()));
        settle();
        // Away before the frame ends: the page catches up when it is shown again.
        w->home->showTab(HomeTab::Groups);
        QTRY_VERIFY(!page->frameOpen());
        w->home->showTab(HomeTab::Chats);
        QTRY_COMPARE(rowNamed(page, QStringLiteral("Ali"))->subtitle, QStringLiteral("iki"));
    }
};

QTEST_MAIN(TestHomeBurst)
#include "tst_burst.moc"
