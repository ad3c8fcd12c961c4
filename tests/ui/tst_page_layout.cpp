// Every page the navigation offers, laid out at the smallest window the app
// allows and at 500 x 600, with long names: no two visible sibling widgets
// overlap (except the layers that are meant to lie over others, listed in
// deliberateLayer), a page title keeps its readable width, no label is
// squeezed below the minimum width it asks for, and nothing scrolls sideways.
#include "messaging/chat_test_util.h"
#include "ui/page_list.h"

#include "calls/map/tile_map_view.h"
#include "ui/buttons/floating_button.h"
#include "ui/frame/app_bar.h"
#include "ui/widgets/spinner.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

using namespace tivu;
using namespace tivu::test;

namespace
{

const QString kLongName = QStringLiteral("Zeynep Çağlayan Karaosmanoğlu-Yıldırım (Pazarlama ve Satış)");

QString describe(const QWidget *w)
{
    QString s = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        s += QLatin1Char('#') + w->objectName();
    if (auto *l = qobject_cast<const QLabel *>(w); l && !l->text().isEmpty())
        s += QStringLiteral(" \"") + l->text().left(24) + QLatin1Char('"');
    return s;
}

// Widgets that lie over their siblings on purpose: the frame's layers (pages,
// dialogs, the lock, message bars) and the pages stacked in the navigator, the
// floating button over its list, spinners over the picture they wait for, the
// story viewer, whose controls lie over the story shown full screen, and the
// map, whose cards lie over it.
bool deliberateLayer(const QWidget *parent, const QWidget *a, const QWidget *b)
{
    if (qobject_cast<const AppFrame *>(parent) || qobject_cast<const Navigator *>(parent) ||
        qobject_cast<const OverlayHost *>(parent) || qobject_cast<const StatusViewerScreen *>(parent))
        return true;
    for (const QWidget *w : {a, b})
        if (qobject_cast<const FloatingButton *>(w) || qobject_cast<const Spinner *>(w) ||
            qobject_cast<const TileMapView *>(w))
            return true;
    return false;
}

bool inScrollArea(const QWidget *w, const QWidget *root)
{
    for (const QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(p))
            return true;
    return false;
}

// The innermost widget of a scroll area's content that reaches past its viewport.
QString widestPart(QAbstractScrollArea *area)
{
    QWidget *port = area->viewport();
    QWidget *found = nullptr;
    int depth = -1;
    for (QWidget *w : port->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->mapTo(port, QPoint(w->width(), 0)).x() <= port->width())
            continue;
        int d = 0;
        for (QWidget *p = w; p && p != port; p = p->parentWidget())
            ++d;
        if (d > depth) {
            depth = d;
            found = w;
        }
    }
    return found ? describe(found) : QString();
}

// What of root's visible widgets overlaps a sibling or is narrower than it must be.
QStringList layoutFaults(QWidget *root)
{
    QStringList out;
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *parent : std::as_const(all)) {
        if (!parent->isVisible() || parent->isWindow() != (parent == root))
            continue;
        QList<QWidget *> kids;
        for (QObject *o : parent->children())
            if (auto *w = qobject_cast<QWidget *>(o); w && w->isVisible() && !w->isWindow())
                kids << w;
        for (int i = 0; i < kids.size(); ++i)
            for (int j = i + 1; j < kids.size(); ++j) {
                const QRect both = kids[i]->geometry() & kids[j]->geometry() & parent->rect();
                if (both.width() > 1 && both.height() > 1 && !deliberateLayer(parent, kids[i], kids[j]))
                    out << describe(kids[i]) + QStringLiteral(" overlaps ") + describe(kids[j]) +
                               QStringLiteral(" in ") + describe(parent);
            }
        if (auto *bar = qobject_cast<AppBar *>(parent)) {
            QWidget *title = bar->titleWidget();
            if (!title)
                for (QObject *o : bar->children())
                    if (auto *l = qobject_cast<QLabel *>(o); l && l->isVisible())
                        title = l;
            if (title && title->isVisible() && title->width() < AppBar::kMinTitleWidth)
                out << QStringLiteral("title %1 is %2 px wide").arg(describe(title)).arg(title->width());
        }
        // A label running past the window's sides is cut where nothing says so;
        // inside a scrolling area it can be scrolled to.
        if (auto *l = qobject_cast<QLabel *>(parent); l && parent != root && !inScrollArea(l, root)) {
            const QRect r(l->mapTo(root, QPoint(0, 0)), l->size());
            if (r.left() < 0 || r.right() >= root->width())
                out << QStringLiteral("%1 runs past the window's side").arg(describe(l));
        }
        // Content wider than its viewport hides what lies at its right edge.
        if (auto *area = qobject_cast<QAbstractScrollArea *>(parent)) {
            auto *plain = qobject_cast<QScrollArea *>(area);
            const int over = plain && plain->widget() ? plain->widget()->width() - area->viewport()->width()
                                                      : area->horizontalScrollBar()->maximum();
            if (over > 0)
                out << QStringLiteral("%1 is %2 px wider than its viewport (%3)")
                           .arg(describe(area))
                           .arg(over)
                           .arg(widestPart(area));
        }
        if (auto *l = qobject_cast<QLabel *>(parent); l && l->width() < l->minimumWidth())
            out << QStringLiteral("%1 is %2 px of its %3")
                       .arg(describe(l))
                       .arg(l->width())
                       .arg(l->minimumWidth());
    }
    return out;
}

// The home screen on one of its tabs.
PageCase homeOn(const char *name, HomeTab tab)
{
    return {name, [tab](Navigator *nav, const QString &) {
                auto *home = new HomeScreen;
                nav->push(home);
                home->showTab(tab);
            }};
}

QList<PageCase> allPages()
{
    QList<PageCase> list = {homeOn("home chats", HomeTab::Chats), homeOn("home groups", HomeTab::Groups),
                            homeOn("home status", HomeTab::Status),
                            homeOn("home walkie-talkie", HomeTab::Telsiz),
                            homeOn("home calls", HomeTab::Calls)};
    list += pages();
    return list;
}

} // namespace

class PageLayoutTest : public QObject
{
    Q_OBJECT

    ChatEnv env;

    // Long names everywhere, a chat with messages and a group with clips.
    void seed()
    {
        json state = env.home.state;
        state["profile"]["displayName"] = kLongName.toStdString();
        state["contacts"] = json::array({{{"contactId", kPeer},
                                          {"name", kLongName.toStdString()},
                                          {"pubkey", env.bob->myPublicKeyB64()->toStdString()}},
                                         contact(kPlainPeer, "Ali")});
        state["groups"] = json::array({{{"groupId", 5}, {"name", kLongName.toStdString()}}});
        state["channels"] = json::array({{{"groupId", 9}, {"name", kLongName.toStdString()}}});
        server()->send(state);
        json clip = item(3, "rcv", QString());
        clip["file"] = {{"name", "telsiz_1.wav"}, {"url", "/files/t1"}};
        json mine = item(4, "snd", QString());
        mine["file"] = {{"name", "telsiz_2.wav"}, {"url", "/files/t2"}};
        server()->send(historyEvent(kDirect, json::array({item(1, "rcv", QStringLiteral("Merhaba")),
                                                          item(2, "snd", QStringLiteral("Selam"))})));
        server()->send(historyEvent(
            kGroup, json::array({item(1, "rcv", QStringLiteral("Toplantı 10:00")), clip, mine})));
        QTRY_VERIFY(svc().history.value(kGroup.key()).size() == 3);
        svc().orgs = {OrgInfo{1, kLongName, QStringLiteral("owner")}};
        svc().orgMembers = {Json{{"uid", 2}, {"name", kLongName.toStdString()}, {"rol", "member"}}};
        svc().orgMembersOrgId = 1;
        svc().blocked = {Json{{"uid", 3}, {"name", kLongName.toStdString()}}};
        svc()._noteAll();
        svc().notifyListeners();
        settle();
    }

    FakeServer *server() const { return env.server(); }

private Q_SLOTS:
    void initTestCase() { env.start(this); }
    void init()
    {
        env.reset();
        env.connect();
        seed();
    }
    void cleanup() { env.finish(); }

    void pagesLayOutWithoutOverlap_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QSize>("size");
        const QList<PageCase> list = allPages();
        for (int i = 0; i < list.size(); ++i) {
            QTest::addRow("%s, smallest window", list[i].name)
                << i << QSize(AppFrame::kMinimumWidth, AppFrame::kMinimumHeight);
            QTest::addRow("%s, 500x600", list[i].name) << i << QSize(500, 600);
        }
    }
    void pagesLayOutWithoutOverlap()
    {
        QFETCH(int, page);
        QFETCH(QSize, size);
        AppFrame frame;
        frame.resize(size);
        frame.navigator()->replaceAll(new Page(QStringLiteral("base")));
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        allPages()[page].build(frame.navigator(), kLongName);
        // Laid out once the pages' first rebuilds (queued) are over and replaced bodies are gone.
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        const QStringList faults = layoutFaults(&frame);
        if (size == QSize(500, 600))
            shoot(&frame,
                  QStringLiteral("layout_") +
                      QString::fromLatin1(allPages()[page].name).replace(QLatin1Char(' '), QLatin1Char('_')));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
    }

    // The check itself sees each fault.
    void checkSeesOverlapAndNarrowTitle()
    {
        QWidget root;
        root.resize(300, 200);
        auto *a = new QLabel(QStringLiteral("a"), &root);
        auto *b = new QLabel(QStringLiteral("b"), &root);
        a->setGeometry(0, 0, 100, 40);
        b->setGeometry(50, 20, 100, 40);
        auto *bar = new AppBar(&root);
        bar->setGeometry(0, 100, 300, 56);
        auto *title = new QLabel(QStringLiteral("başlık"));
        title->setFixedWidth(60);
        bar->setTitleWidget(title);
        auto *area = new QScrollArea(&root);
        area->setGeometry(0, 160, 120, 40);
        auto *wide = new QWidget;
        wide->setMinimumWidth(200);
        area->setWidget(wide);
        area->setWidgetResizable(true);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        const QStringList faults = layoutFaults(&root);
        QVERIFY2(faults.size() == 3, qPrintable(faults.join(QStringLiteral("\n"))));
        QVERIFY(faults[0].contains(QStringLiteral("overlaps")));
        QVERIFY(faults[1].startsWith(QStringLiteral("title")));
        QVERIFY(faults[2].contains(QStringLiteral("wider than its viewport")));
    }
};

TIVU_TEST_MAIN(PageLayoutTest)
#include "tst_page_layout.moc"
