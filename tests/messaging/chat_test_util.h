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
#include "messaging/chat/picture_cache.h"
#include "platform/clipboard.h"
#include "support/fake_media.h"

#include <QSignalSpy>

#include <sodium.h>

namespace tivu::test
{

// The contact's side, made with libsodium alone: what the client seals is
// opened here without the app's own engine, so a fault both sides share
// cannot pass.
class SodiumPeer
{
public:
    SodiumPeer()
    {
        [[maybe_unused]] const int ok = sodium_init();
        _pub.resize(crypto_box_PUBLICKEYBYTES);
        _secret.resize(crypto_box_SECRETKEYBYTES);
        crypto_box_keypair(u(_pub), u(_secret));
    }

    std::optional<QString> myPublicKeyB64() const { return QString::fromLatin1(_pub.toBase64()); }

    // A box from the sender's key to this peer: tag and ciphertext.
    std::optional<QByteArray> decryptBytes(const QByteArray &box, const QString &nonceB64,
                                           const QString &senderPubB64) const
    {
        const QByteArray nonce = QByteArray::fromBase64(nonceB64.toLatin1());
        const QByteArray sender = QByteArray::fromBase64(senderPubB64.toLatin1());
        if (box.size() < qsizetype(crypto_box_MACBYTES) || nonce.size() != qsizetype(crypto_box_NONCEBYTES) ||
            sender.size() != qsizetype(crypto_box_PUBLICKEYBYTES))
            return std::nullopt;
        QByteArray plain(box.size() - qsizetype(crypto_box_MACBYTES), '\0');
        if (crypto_box_open_easy(u(plain), cu(box), quint64(box.size()), cu(nonce), cu(sender),
                                 cu(_secret)) != 0)
            return std::nullopt;
        return plain;
    }
    std::optional<QString> decrypt(const QString &cipherB64, const QString &nonceB64,
                                   const QString &senderPubB64) const
    {
        const auto plain = decryptBytes(QByteArray::fromBase64(cipherB64.toLatin1()), nonceB64, senderPubB64);
        return plain ? std::optional<QString>(QString::fromUtf8(*plain)) : std::nullopt;
    }

    // Seals bytes for the holder of recipientPubB64.
    std::optional<E2EBytes> encryptBytes(const QByteArray &plain, const QString &recipientPubB64) const
    {
        const QByteArray to = QByteArray::fromBase64(recipientPubB64.toLatin1());
        if (to.size() != qsizetype(crypto_box_PUBLICKEYBYTES))
            return std::nullopt;
        QByteArray nonce(crypto_box_NONCEBYTES, '\0');
        randombytes_buf(u(nonce), size_t(nonce.size()));
        QByteArray box(plain.size() + qsizetype(crypto_box_MACBYTES), '\0');
        if (crypto_box_easy(u(box), cu(plain), quint64(plain.size()), cu(nonce), cu(to), cu(_secret)) != 0)
            return std::nullopt;
        return E2EBytes{box, QString::fromLatin1(nonce.toBase64())};
    }
    std::optional<E2ECipher> encrypt(const QString &text, const QString &recipientPubB64) const
    {
        const auto b = encryptBytes(text.toUtf8(), recipientPubB64);
        return b ? std::optional<E2ECipher>(E2ECipher{QString::fromLatin1(b->cipher.toBase64()), b->nonce})
                 : std::nullopt;
    }

private:
    static unsigned char *u(QByteArray &b) { return reinterpret_cast<unsigned char *>(b.data()); }
    static const unsigned char *cu(const QByteArray &b)
    {
        return reinterpret_cast<const unsigned char *>(b.constData());
    }
    QByteArray _pub, _secret;
};

inline constexpr qint64 kPeer = 12;     // "Zeynep", keyed
inline constexpr qint64 kPlainPeer = 7; // "Ali", no key

struct ChatEnv {
    HomeEnv home;
    std::unique_ptr<SodiumPeer> bob;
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
        bob = std::make_unique<SodiumPeer>();
        EncMedia::_reset();
        PictureCache::instance()._reset();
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
        // The client answers the state at once (its key, then the group keys it
        // lacks), and the server reads those frames a moment later: they must
        // not count as the test's own.
        qsizetype lacking = 0;
        for (const QList<Chat> *list : {&svc().groups, &svc().channels})
            for (const Chat &c : *list)
                lacking += E2E::hasGroupKey(c.chatId) ? 0 : 1;
        [&] { QTRY_VERIFY(server()->framesOfType(QStringLiteral("groupKeyGet")).size() >= lacking); }();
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
