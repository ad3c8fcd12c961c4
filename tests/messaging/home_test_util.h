/*
 * Gives the home and search tests one shared setup. HomeEnv starts one fake server for the test
 * case, points the service at it, and answers every init frame with its state json, which reset
 * rebuilds for each test with a fixed profile, contacts, groups and channels. HomeWindow shows a
 * home screen in a sized app frame, and openConnectedHome waits until the service is connected and
 * has received its state. The free functions find list rows by title, click or right-click them,
 * find visible buttons, labels and action rows, type text, and save screenshots. The expected
 * order is start once per test case, then reset before and finish after each test.
 */
#pragma once
// Shared set-up of the home-screen tests: in-memory stores, the fake server as
// the service's host with a scripted opening "state", a shown frame holding a
// home screen, and helpers to read, click and photograph list rows.
#include "auth/auth.h"
#include "core/app_settings.h"
#include "core/app_state.h"
#include "core/service/tivu_service.h"
#include "messaging/chat_list/chat_list_model.h"
#include "messaging/chat_list/chat_list_view.h"
#include "messaging/chat_list/home_list_page.h"
#include "messaging/home/home_screen.h"
#include "messaging/home/search_bar.h"
#include "platform/lifecycle.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"
#include "support/fake_server.h"
#include "support/home_placeholder.h"
#include "support/test_default_host.h"
#include "support/test_main.h"
#include "ui/buttons/icon_button.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/drawer.h"
#include "ui/frame/navigator.h"
#include "ui/frame/overlay_host.h"
#include "ui/frame/snack_host.h"
#include "ui/frame/tab_bar.h"
#include "ui/style/theme.h"
#include "ui/widgets/action_row.h"
#include "ui/widgets/chat_row_delegate.h"
#include "ui/widgets/plain_label.h"

#include <QLineEdit>
#include <QListView>
#include <QtTest>

#include <memory>

namespace tivu::test
{

using nlohmann::json;

inline TivuService &svc()
{
    return tivu();
}

inline json contact(qint64 id, const char *name)
{
    return {{"contactId", id}, {"name", name}};
}
inline json group(qint64 id, const char *name)
{
    return {{"groupId", id}, {"name", name}};
}

// A "message" event received in a chat.
inline json incoming(const char *kind, qint64 chatId, const QString &text, qint64 itemId)
{
    return {{"t", "message"},
            {"chatKind", kind},
            {"chatId", chatId},
            {"item", {{"id", itemId}, {"dir", "rcv"}, {"text", text.toStdString()}}}};
}

// A static flag means the theme is installed on the application once per process, however many
// times an environment starts.
inline void installThemeOnce()
{
    static bool done = false;
    if (!done) {
        done = true;
        installTheme(*qApp);
    }
}

// The fake server, fresh stores and an opening "state" the server sends in
// answer to "init".
struct HomeEnv {
    FakeServer *server = nullptr;
    json state;

    void start(QObject *owner)
    {
        installThemeOnce();
        // The server is parented to the test object, so it lives for the whole test case.
        server = new FakeServer(0, owner);
        QVERIFY(server->isListening());
        setDefaultHost(server->host());
        // Snack timing is scaled by 0.05, so a 4000 ms bar would take about 200 ms and tests stay
        // short.
        SnackHost::setTimeScale(0.05);
        // The lambda reads state when init arrives, not when it is registered. A change a test
        // makes to env.state after reset, as the sealed-chat search test does, therefore still
        // reaches the service.
        server->onFrame(QStringLiteral("init"), [this](const WsFrame &) { return std::vector<json>{state}; });
    }

    void reset()
    {
        // Any session left from the previous test ends before the stores are swapped for fresh
        // in-memory ones.
        _endServerSession();
        settings().load(std::make_unique<MemoryPrefStore>());
        SecretStore::setInstance(std::make_unique<MemorySecretStore>());
        useHomePlaceholder();
        appInForeground = true;
        openChatKey.reset();
        tivu().host = server->host();
        // A 50 ms reconnect delay lets the offline tests see the service come back soon after the
        // server accepts connections again.
        tivu().setReconnectDelayMs(50);
        tivu().token = QStringLiteral("T1");
        tivu().missedCalls = 0;
        tivu().orgs.clear();
        tivu().shareLinkValue.reset();
        // The ids here are relied on by the tests. For example, Ali is contact 7, Aile is group 3,
        // and the channel has id 9.
        state = {{"t", "state"},
                 {"profile", {{"displayName", "ayse"}}},
                 {"address", "tivu:ayse-7f3a"},
                 {"contacts", json::array({contact(12, "Zeynep"), contact(7, "Ali"), contact(30, "Mehmet")})},
                 {"groups", json::array({group(5, "Proje Ekibi"), group(3, "Aile")})},
                 {"channels", json::array({group(9, "Şirket Duyuruları")})},
                 {"communities", json::array()}};
        // Cleared last, so frames caused by ending the old session do not show up in the new test.
        server->clearFrames();
    }

    void finish()
    {
        _endServerSession();
        // Fails the test if a client is still attached after the session ends.
        QVERIFY(server->waitForNoClients());
    }
};

// A shown frame with a home screen on its stack.
struct HomeWindow {
    std::unique_ptr<AppFrame> frame;
    HomeScreen *home = nullptr;

    explicit HomeWindow(HomeScreen *screen, int w = 420, int h = 760)
    {
        frame = std::make_unique<AppFrame>();
        frame->resize(w, h);
        Lifecycle::instance().watch(frame.get());
        home = screen;
        frame->navigator()->replaceAll(home);
        frame->show();
        // The exposure result is ignored, so a frame that never gets exposed does not fail here.
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(frame.get());
    }

    Navigator *nav() const { return frame->navigator(); }
    OverlayHost *overlays() const { return frame->overlay(); }
    SnackHost *snacks() const { return frame->snacks(); }
    // Returns null when the tab's page is not a HomeListPage.
    HomeListPage *page(HomeTab tab) const { return qobject_cast<HomeListPage *>(home->tabPage(tab)); }
};

// Lets queued rebuilds run.
inline void settle()
{
    // Three passes let events posted while earlier ones were handled run as well, such as a
    // rebuild queued by a model change.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A shown home screen (a default one when none is given), once the opening
// "state" has filled it.
inline std::unique_ptr<HomeWindow> openConnectedHome(HomeScreen *screen = nullptr)
{
    auto w = std::make_unique<HomeWindow>(screen ? screen : new HomeScreen);
    // QTRY_VERIFY returns from its enclosing function on failure, so it sits inside a void lambda.
    // On a timeout the failure is recorded and the window is still returned.
    [&] { QTRY_VERIFY(svc().hadState && svc().connected); }();
    settle();
    return w;
}

// Titles of a page's rows of one kind, in list order.
inline QStringList titles(HomeListPage *p, HomeRow::Kind kind = HomeRow::Kind::Chat)
{
    QStringList out;
    for (const HomeRow &r : p->model()->rows())
        if (r.kind == kind)
            out << r.title;
    return out;
}

inline int rowOf(HomeListPage *p, const QString &title)
{
    // Returns the index of the first row with this title whose kind is interactive, or -1.
    // Non-interactive rows with the same title are skipped.
    const QList<HomeRow> &rows = p->model()->rows();
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].title == title && ChatListModel::isInteractive(rows[i].kind))
            return i;
    return -1;
}

inline const HomeRow *rowNamed(HomeListPage *p, const QString &title)
{
    return p->model()->rowAt(rowOf(p, title));
}

// Scrolls a row into view and clicks it (or its "more" button).
inline bool clickRow(HomeListPage *p, const QString &title, Qt::MouseButton button = Qt::LeftButton)
{
    const int r = rowOf(p, title);
    if (r < 0)
        return false;
    QListView *view = p->list();
    const QModelIndex i = view->model()->index(r, 0);
    view->scrollTo(i);
    const QRect rect = view->visualRect(i);
    // Clicks 90 px in from the row's left edge, at its vertical centre.
    QTest::mouseClick(view->viewport(), button, {}, QPoint(rect.left() + 90, rect.center().y()));
    return true;
}

inline bool rightClickRow(HomeListPage *p, const QString &title)
{
    const int r = rowOf(p, title);
    if (r < 0)
        return false;
    QListView *view = p->list();
    const QModelIndex i = view->model()->index(r, 0);
    view->scrollTo(i);
    const QPoint at(view->visualRect(i).left() + 90, view->visualRect(i).center().y());
    // Sends a mouse-reason context menu event straight to the viewport, with the local point and
    // its global position, instead of a real right-button press.
    QContextMenuEvent ev(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &ev);
    return true;
}

// The clickable row of the top overlay (sheet, drawer) that shows text.
inline ActionRow *actionRow(QWidget *root, const QString &text)
{
    if (!root)
        return nullptr;
    // Only rows visible relative to root count, so a hidden row with the same text is skipped.
    for (ActionRow *a : root->findChildren<ActionRow *>())
        if (a->text() == text && a->isVisibleTo(root))
            return a;
    return nullptr;
}

inline QAbstractButton *buttonWithText(QWidget *root, const QString &text)
{
    if (!root)
        return nullptr;
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->text() == text && b->isVisibleTo(root))
            return b;
    return nullptr;
}

inline bool hasLabel(QWidget *root, const QString &text)
{
    if (!root)
        return false;
    for (QLabel *l : root->findChildren<QLabel *>())
        if (l->text() == text && l->isVisibleTo(root))
            return true;
    return false;
}

inline void click(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Types text into a field key by key, also characters outside Latin-1.
inline void typeText(QWidget *w, const QString &text)
{
    // Each character is sent as a press and a release with key code 0 and only the text, so
    // characters with no Qt key, such as Turkish letters, still arrive.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

inline void typeFilter(HomeListPage *p, const QString &text)
{
    QLineEdit *e = p->searchBar()->lineEdit();
    e->setFocus();
    // Select all followed by Delete empties the field before typing.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    typeText(e, text);
    settle();
}

inline QList<WsFrame> framesOf(FakeServer *s, const char *t)
{
    return s->framesOfType(QString::fromLatin1(t));
}

// Saves a picture of the window for people to look at.
inline void shoot(QWidget *w, const QString &name)
{
    settle();
    QWidget *win = w->window();
    win->repaint();
    // Saves the image as the name plus .png in outDir().
    win->grab().save(outDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace tivu::test
