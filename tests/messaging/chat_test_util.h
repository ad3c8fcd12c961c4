#pragma once
// Shared set-up of the conversation tests: the home environment with the fake
// server, a device key and a peer with its own key ("bob", contact 12), the
// media fakes, a frame showing a chat page, and helpers to read its rows.
#include "home_test_util.h"

#include "e2e/e2e.h"
#include "e2e/enc_media.h"
#include "messaging/chat/bubble_delegate.h"
#include "messaging/chat/chat_history_model.h"
#include "messaging/chat/chat_history_view.h"
#include "messaging/chat/chat_screen.h"
#include "messaging/chat/composer.h"
#include "platform/clipboard.h"
#include "support/fake_media.h"

#include <QSignalSpy>

namespace tivu::test
{

inline constexpr qint64 kPeer = 12;     // "Zeynep", keyed
inline constexpr qint64 kPlainPeer = 7; // "Ali", no key

struct ChatEnv {
    HomeEnv home;
    std::unique_ptr<MemorySecretStore> bobStore;
    std::unique_ptr<E2EEngine> bob;
    FakeMedia media;
    QHash<QString, HttpResponse> files; // GET /files/... answers
    QList<HttpRequest> uploads;
    HttpResponse uploadAnswer = HttpResponse::text("ok");

    FakeServer *server() const { return home.server; }

    void start(QObject *owner)
    {
        home.start(owner);
        server()->onHttp(QStringLiteral("/files/*"), [this](const HttpRequest &r) {
            return files.value(r.path, HttpResponse::text("nope", 404));
        });
        server()->onHttp(QStringLiteral("/upload"), [this](const HttpRequest &r) {
            uploads.append(r);
            return uploadAnswer;
        });
    }

    void reset()
    {
        home.reset();
        svc().hadState = false;
        svc().history.clear();
        svc().outbox.clear();
        svc().unread.clear();
        svc().setUploadEchoWaitMs(20000);
        E2E::reset();
        E2E::init();
        bobStore = std::make_unique<MemorySecretStore>();
        bob = std::make_unique<E2EEngine>(bobStore.get());
        bob->init();
        EncMedia::_reset();
        media = FakeMedia::install();
        Clipboard::setInstance(std::make_unique<MemoryClipboard>());
        files.clear();
        uploads.clear();
        uploadAnswer = HttpResponse::text("ok");
        home.state["contacts"] = json::array(
            {{{"contactId", kPeer}, {"name", "Zeynep"}, {"pubkey", bob->myPublicKeyB64()->toStdString()}},
             contact(kPlainPeer, "Ali"),
             contact(30, "Mehmet")});
    }

    void finish() { home.finish(); }

    // Connects the service and waits for the opening "state".
    void connect()
    {
        svc().connect();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(svc().hadState && svc().connected, 10000); }();
        server()->clearFrames();
    }

    QString myPub() const { return *E2E::myPublicKeyB64(); }
};

// A shown frame with a chat page on top of a plain base page.
struct ChatWindow {
    std::unique_ptr<AppFrame> frame;
    ChatScreen *screen = nullptr;

    explicit ChatWindow(const Chat &chat, int w = 420, int h = 760)
    {
        frame = std::make_unique<AppFrame>();
        frame->resize(w, h);
        frame->navigator()->replaceAll(new Page(QStringLiteral("base")));
        screen = new ChatScreen(chat);
        frame->navigator()->push(screen);
        frame->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(frame.get());
        settle();
    }
    ~ChatWindow()
    {
        frame.reset();
        settle();
    }

    Navigator *nav() const { return frame->navigator(); }
    OverlayHost *overlays() const { return frame->overlay(); }
    ChatHistoryModel *model() const { return screen->model(); }
    ChatHistoryView *view() const { return screen->view(); }
    ChatComposer *composer() const { return screen->composer(); }
};

inline Chat directChat()
{
    return Chat(QStringLiteral("direct"), kPeer, QStringLiteral("Zeynep"));
}

// Texts of the bubbles shown, in order.
inline QStringList bubbleTexts(ChatHistoryModel *m)
{
    QStringList out;
    for (const ChatRow &r : m->rows())
        if (r.kind == ChatRow::Kind::Bubble)
            out << r.msg->text;
    return out;
}

inline QStringList dayChips(ChatHistoryModel *m)
{
    QStringList out;
    for (const ChatRow &r : m->rows())
        if (r.kind == ChatRow::Kind::Day)
            out << r.dayLabel;
    return out;
}

// Row of the first bubble whose text (or file name) is t.
inline int rowOfText(ChatHistoryModel *m, const QString &t)
{
    for (int i = 0; i < m->rows().size(); ++i) {
        const ChatRow &r = m->rows()[i];
        if (r.msg && (r.msg->text == t || r.msg->fileName() == t))
            return i;
    }
    return -1;
}

inline json item(qint64 id, const char *dir, const QString &text, const QString &ts = {})
{
    json j = {{"id", id}, {"dir", dir}, {"text", text.toStdString()}};
    if (!ts.isEmpty())
        j["ts"] = ts.toStdString();
    return j;
}

inline json messageEvent(const Chat &chat, json it)
{
    return {{"t", "message"},
            {"chatKind", chat.chatKind.toStdString()},
            {"chatId", chat.chatId},
            {"item", std::move(it)}};
}

inline json historyEvent(const Chat &chat, json items)
{
    return {{"t", "history"},
            {"chatKind", chat.chatKind.toStdString()},
            {"chatId", chat.chatId},
            {"items", std::move(items)}};
}

// Every message-bar text shown from now on, in order.
struct SnackLog {
    QStringList texts;
    explicit SnackLog(SnackHost *host)
    {
        QObject::connect(host, &SnackHost::barShown, host, [this](const QString &t, int) { texts << t; });
        if (host->isShowing())
            texts << host->currentText();
    }
    bool has(const QString &t) const { return texts.contains(t); }
};

inline void rightClick(QWidget *viewport, const QPoint &at)
{
    QContextMenuEvent ev(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &ev);
}

// Scrolls a row into view and returns the centre of its bubble.
inline QPoint bubbleCentre(ChatHistoryView *v, int row)
{
    v->scrollTo(v->model()->index(row, 0));
    settle();
    return v->bubbleRect(row).center();
}

inline ActionRow *sheetRow(OverlayHost *host, const QString &text)
{
    return host && host->top() ? actionRow(host->top(), text) : nullptr;
}

} // namespace tivu::test
