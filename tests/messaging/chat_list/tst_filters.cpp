// The list filters of the home screen match names the Turkish way: dotted and
// dotless I alike, in either case, on the chats, groups and communities.
#include "messaging/home_test_util.h"

#include "messaging/chat_list/groups_page.h"

using namespace tivu;
using namespace tivu::test;

// Checks the home screen's filter against names spelt with dotted İ/i and dotless I/ı in both
// cases, on the Chats tab and on the Groups tab with its communities. init rebuilds the fake state
// before every data row, so each row sees the same four contacts, three groups and two
// communities. Each test opens the connected home, types the row's text with typeFilter and
// compares the titles shown for each row kind with the columns fetched by QFETCH.
class TestFilters : public QObject
{
    Q_OBJECT

    HomeEnv env;

private Q_SLOTS:
    void initTestCase() { env.start(this); }
    void init()
    {
        env.reset();
        svc().hadState = false;
        // Işık, IBM and ILGAZ start with a plain capital I, and İş Ekibi and İzmir start with a
        // dotted İ; Aile also sits inside community c1.
        env.state["contacts"] = json::array({contact(1, "Elif Kaya"), contact(2, "Işık Demir"),
                                             contact(3, "Zeynep"), contact(4, "IBM Destek")});
        env.state["groups"] = json::array({group(5, "İş Ekibi"), group(6, "Aile"), group(7, "ILGAZ Kampı")});
        env.state["communities"] = json::array(
            {{{"id", "c1"}, {"name", "İzmir Gönüllüleri"}, {"groups", json::array({group(6, "Aile")})}},
             {{"id", "c2"}, {"name", "Okul"}, {"groups", json::array()}}});
    }
    void cleanup() { env.finish(); }

    void chats_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("ELİF") << "ELİF" << QStringList{"Elif Kaya"};
        QTest::newRow("elif") << "elif" << QStringList{"Elif Kaya"};
        QTest::newRow("IŞIK") << "IŞIK" << QStringList{"Işık Demir"};
        QTest::newRow("ışık") << "ışık" << QStringList{"Işık Demir"};
        // ibm with a plain i and ıbm with a dotless ı both reach IBM.
        QTest::newRow("ibm, written with an English I") << "ibm" << QStringList{"IBM Destek"};
        QTest::newRow("ıbm") << "ıbm" << QStringList{"IBM Destek"};
        // Blanks around the text are dropped, and the match may fall inside a name, here on its
        // second word.
        QTest::newRow("blanks around") << "  kaya " << QStringList{"Elif Kaya"};
    }

    void chats()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        auto w = openConnectedHome();
        HomeListPage *chats = w->page(HomeTab::Chats);
        typeFilter(chats, typed);
        QCOMPARE(titles(chats), shown);
    }

    void groupsAndCommunities_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("communities");
        QTest::addColumn<QStringList>("groups");
        QTest::newRow("iş") << "iş" << QStringList() << QStringList{"İş Ekibi"};
        QTest::newRow("İŞ") << "İŞ" << QStringList() << QStringList{"İş Ekibi"};
        QTest::newRow("ilgaz") << "ilgaz" << QStringList() << QStringList{"ILGAZ Kampı"};
        QTest::newRow("izmir") << "izmir" << QStringList{"İzmir Gönüllüleri"} << QStringList();
        QTest::newRow("GÖNÜLLÜ") << "GÖNÜLLÜ" << QStringList{"İzmir Gönüllüleri"} << QStringList();
        // A lone i matches c1 but not Okul, and it matches every group, Aile through its inner i;
        // Aile is listed once, in state order.
        QTest::newRow("i everywhere")
            << "i" << QStringList{"İzmir Gönüllüleri"} << QStringList({"İş Ekibi", "Aile", "ILGAZ Kampı"});
    }

    void groupsAndCommunities()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, communities);
        QFETCH(QStringList, groups);
        auto w = openConnectedHome();
        w->home->showTab(HomeTab::Groups);
        settle();
        HomeListPage *page = w->page(HomeTab::Groups);
        typeFilter(page, typed);
        QCOMPARE(titles(page, HomeRow::Kind::Community), communities);
        QCOMPARE(titles(page), groups);
        // With no group left, the Groups section shows its no-match note even when a community
        // matched.
        if (groups.isEmpty())
            QCOMPARE(titles(page, HomeRow::Kind::Note), QStringList{"Eşleşen grup yok."});
        if (typed == QStringLiteral("iş"))
            shoot(w->frame.get(), QStringLiteral("home_filter_turkish"));
    }
};

TIVU_TEST_MAIN(TestFilters)
#include "tst_filters.moc"
