// A contact's key that changes is shown where the user looks: one local line
// in the conversation (where the change was seen, and at the end until it has
// been in view), the header when the key is gone, a warning on the contact
// page until the safety code is looked at, and for a verified contact one
// question before the next text, file, voice note, call, forward or
// broadcast copy; what a flush or a held file would send waits for the
// answer in the chat. Group members' key changes leave lines in the group.
#include "messaging/chat_test_util.h"

#include "messaging/chat/chat_header.h"
#include "messaging/chat/message_actions.h"
#include "messaging/contacts/contact_info_screen.h"
#include "messaging/contacts/security_verify_screen.h"
#include "messaging/home/chat_list_view.h"
#include "messaging/stories/broadcast_screen.h"
#include "ui/frame/overlay_host.h"
#include "ui/frame/routes.h"

#include <QFile>

using namespace tivu;
using namespace tivu::test;

namespace
{

const QString kNotice =
    QStringLiteral("🔑 Zeynep için güvenlik anahtarı değişti. Yeni bir cihaz olabilir; emin "
                   "olmak için güvenlik kodunu yeniden karşılaştır.");
const QString kAsk =
    QStringLiteral("Zeynep için güvenlik anahtarı, doğruladığından beri değişti. Yine de devam edilsin mi?");

QStringList noticeRows(ChatHistoryModel *m)
{
    QStringList out;
    for (const ChatRow &r : m->rows())
        if (r.msg && TivuService::isKeyNotice(*r.msg))
            out << r.msg->text;
    return out;
}

} // namespace

class TestKeyChange : public QObject
{
    Q_OBJECT

    ChatEnv env;
    QTemporaryDir dir;
    // Stands for the server's own key, which it hands out as Zeynep's.
    std::unique_ptr<SodiumPeer> newBob;
    FakeServer *server() const { return env.server(); }

    // The server hands out another key for Zeynep (none for nullopt).
    void changeKey(const std::optional<QString> &key)
    {
        env.home.state["contacts"][0]["pubkey"] = key ? json(key->toStdString()) : json(nullptr);
        server()->send(env.home.state);
        QTRY_COMPARE(svc().pubkeys.value(kPeer), key);
    }
    void verifyZeynep()
    {
        svc().verifyContact(kPeer);
        QVERIFY(server()->waitForFrame(QStringLiteral("verifyCode")));
        server()->send({{"t", "secVerified"}, {"verified", true}});
        QTRY_VERIFY(svc().keyVerified(kPeer));
        server()->clearFrames();
    }
    void showHistory(ChatWindow &w)
    {
        server()->send(
            historyEvent(directChat(), json::array({item(1, "rcv", QStringLiteral("merhaba"),
                                                         QStringLiteral("2026-01-01T10:00:00Z"))})));
        QTRY_COMPARE(bubbleTexts(w.model()), QStringList{QStringLiteral("merhaba")});
    }
    PickedFile fileWith(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        f.close();
        return PickedFile{path, name, bytes.size(), std::nullopt};
    }
    static QWidget *question(ChatWindow &w)
    {
        QWidget *top = w.overlays()->top();
        return top && hasLabel(top, kAsk) ? top : nullptr;
    }

private Q_SLOTS:
    void initTestCase() { env.start(this); }
    void init()
    {
        env.reset();
        newBob = std::make_unique<SodiumPeer>();
        routes().call = {};
    }
    void cleanup()
    {
        routes().call = {};
        env.finish();
    }

    void changeLeavesOneLineInTheConversation_data()
    {
        QTest::addColumn<bool>("keyStays");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("another key") << true << "uçtan uca şifreli · bilgi için dokun";
        QTest::newRow("key gone") << false << "uçtan uca şifreli değil · bilgi için dokun";
    }
    void changeLeavesOneLineInTheConversation()
    {
        QFETCH(bool, keyStays);
        QFETCH(QString, subtitle);
        env.connect();
        ChatWindow w(directChat());
        showHistory(w);
        QVERIFY(noticeRows(w.model()).isEmpty());
        changeKey(keyStays ? newBob->myPublicKeyB64() : std::nullopt);
        QTRY_COMPARE(noticeRows(w.model()), QStringList{kNotice});
        QCOMPARE(w.model()->rows().last().msg->text, kNotice); // where it happened: after what came before
        QTRY_COMPARE(w.screen->header()->subtitle(), subtitle);
        if (keyStays)
            shoot(w.screen, QStringLiteral("chat_key_changed"));
        // The same state again adds nothing; a message after it comes below it.
        server()->send(env.home.state);
        server()->send(messageEvent(directChat(), item(2, "rcv", QStringLiteral("yeni"))));
        QTRY_COMPARE(bubbleTexts(w.model()).size(), 3);
        QCOMPARE(noticeRows(w.model()), QStringList{kNotice});
        QCOMPARE(bubbleTexts(w.model()).last(), QStringLiteral("yeni"));
        // The line is local; Zeynep was never verified, so a text goes without a question.
        w.composer()->field()->setText(QStringLiteral("selam"));
        click(w.composer()->sendButton());
        QVERIFY(server()->waitForFrame(QStringLiteral("send")));
        QCOMPARE(framesOf(server(), "send").size(), 1);
        QCOMPARE(w.overlays()->count(), 0);
    }

    void verifiedContactIsAskedOnceBeforeTheNextSend_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("text") << "text";
        QTest::newRow("file") << "file";
        QTest::newRow("voice note") << "voice";
        QTest::newRow("call") << "call";
    }
    void verifiedContactIsAskedOnceBeforeTheNextSend()
    {
        QFETCH(QString, what);
        QStringList calls;
        routes().call = [&](QWidget *, qint64 id, const QString &, bool, const QString &) {
            calls << QString::number(id);
        };
        env.connect();
        verifyZeynep();
        changeKey(newBob->myPublicKeyB64());
        ChatWindow w(directChat());
        const auto act = [&] {
            if (what == QLatin1String("text")) {
                w.composer()->field()->setText(QStringLiteral("gizli"));
                click(w.composer()->sendButton());
            } else if (what == QLatin1String("file")) {
                env.media.dialog->next = {fileWith(QStringLiteral("a.pdf"), QByteArrayLiteral("belge"))};
                click(w.composer()->attachButton());
            } else if (what == QLatin1String("voice")) {
                env.media.recorder->bytesToWrite = 900;
                click(w.composer()->micButton());
            } else {
                click(w.screen->headerButton(QStringLiteral("Sesli arama")));
            }
        };
        const auto nothingWent = [&] {
            QVERIFY(framesOf(server(), "send").isEmpty());
            QVERIFY(env.uploads.isEmpty());
            QCOMPARE(env.media.dialog->calls, 0);
            QVERIFY(!w.composer()->isRecording());
            QVERIFY(calls.isEmpty());
        };

        act();
        QTRY_VERIFY(question(w));
        QVERIFY(hasLabel(question(w), QStringLiteral("Güvenlik anahtarı değişti")));
        if (what == QLatin1String("text"))
            shoot(w.screen, QStringLiteral("chat_key_changed_question"));
        click(buttonWithText(question(w), QStringLiteral("Vazgeç")));
        QTRY_COMPARE(w.overlays()->count(), 0);
        settle();
        nothingWent();

        // Asked again, since nothing went; "Devam et" does what was asked.
        act();
        QTRY_VERIFY(question(w));
        click(buttonWithText(question(w), QStringLiteral("Devam et")));
        QTRY_COMPARE(w.overlays()->count(), 0);
        if (what == QLatin1String("text")) {
            const auto f = server()->waitForFrame(QStringLiteral("send"));
            QVERIFY(f);
            // Sealed for the key the contact has now.
            QCOMPARE(newBob->decrypt(QString::fromStdString(f->json["text"].get<std::string>()),
                                     QString::fromStdString(f->json["nonce"].get<std::string>()),
                                     env.myPub()),
                     std::optional<QString>(QStringLiteral("gizli")));
        } else if (what == QLatin1String("file")) {
            QTRY_COMPARE(env.uploads.size(), 1);
        } else if (what == QLatin1String("voice")) {
            QTRY_VERIFY(w.composer()->isRecording());
            click(w.composer()->micButton());
            QTRY_COMPARE(env.uploads.size(), 1);
        } else {
            QCOMPARE(calls, QStringList{QString::number(kPeer)});
        }

        // Once: the next one goes without a question.
        server()->clearFrames();
        env.uploads.clear();
        calls.clear();
        act();
        settle();
        QCOMPARE(w.overlays()->count(), 0);
        if (what == QLatin1String("text"))
            QVERIFY(server()->waitForFrame(QStringLiteral("send")));
        else if (what == QLatin1String("file"))
            QTRY_COMPARE(env.uploads.size(), 1);
        else if (what == QLatin1String("voice"))
            QTRY_VERIFY(w.composer()->isRecording());
        else
            QCOMPARE(calls.size(), 1);
        QVERIFY(!svc().asksBeforeSend(directChat()));
    }

    // Forwarding and the broadcast page ask before sealing for the key the
    // server hands out now; "Vazgeç" sends nothing to the contact.
    void pathsWithAPageAsk_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("forward") << "forward";
        QTest::newRow("broadcast") << "broadcast";
    }
    void pathsWithAPageAsk()
    {
        QFETCH(QString, path);
        env.connect();
        verifyZeynep();
        changeKey(newBob->myPublicKeyB64());
        const Chat ali(QStringLiteral("direct"), kPlainPeer, QStringLiteral("Ali"));
        ChatWindow w(ali);
        server()->send(historyEvent(ali, json::array({item(1, "rcv", QStringLiteral("iletilecek"))})));
        QTRY_COMPARE(bubbleTexts(w.model()), QStringList{QStringLiteral("iletilecek")});
        BroadcastComposeScreen *page = nullptr;
        // Starts the path towards Zeynep (and Ali for the broadcast).
        const auto act = [&] {
            if (path == QLatin1String("forward")) {
                const MsgPtr msg = w.model()->rowAt(rowOfText(w.model(), QStringLiteral("iletilecek")))->msg;
                chat_actions::_forward(w.screen, msg);
                QTRY_COMPARE(w.overlays()->count(), 1);
                auto *list = w.overlays()->top()->findChild<ChatListView *>();
                QVERIFY(list);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualRect(list->model()->index(0, 0)).center());
            } else {
                page = new BroadcastComposeScreen;
                w.nav()->push(page);
                settle();
                for (BroadcastContactRow *r : page->rows())
                    if (r->text() == QLatin1String("Zeynep") || r->text() == QLatin1String("Ali"))
                        click(r);
                typeText(page->field(), QStringLiteral("iletilecek"));
                click(page->sendButton());
            }
        };
        const auto sentTo = [&](qint64 id) {
            QList<WsFrame> out;
            for (const WsFrame &f : framesOf(server(), "send"))
                if (f.json.value("chatId", qint64(0)) == id)
                    out << f;
            return out;
        };

        act();
        QTRY_VERIFY(question(w));
        click(buttonWithText(question(w), QStringLiteral("Vazgeç")));
        if (path == QLatin1String("broadcast")) {
            // The other copies still go; the page closes with what went.
            QTRY_COMPARE(sentTo(kPlainPeer).size(), 1);
            QTRY_VERIFY(w.nav()->top() != page);
        }
        settle();
        QVERIFY(sentTo(kPeer).isEmpty());
        QVERIFY(svc().outbox.isEmpty());

        act();
        QTRY_VERIFY(question(w));
        click(buttonWithText(question(w), QStringLiteral("Devam et")));
        QTRY_COMPARE(sentTo(kPeer).size(), 1);
        const WsFrame f = sentTo(kPeer).first();
        QCOMPARE(newBob->decrypt(QString::fromStdString(f.json["text"].get<std::string>()),
                                 QString::fromStdString(f.json["nonce"].get<std::string>()), env.myPub()),
                 std::optional<QString>(QStringLiteral("iletilecek")));
    }

    // What goes out without a page (a text flushed from the outbox, a file
    // that waited for the device key) waits for the answer in the chat: the
    // chat asks when it is opened, "Vazgeç" keeps it waiting, "Devam et"
    // sends it sealed for the key in use then.
    void pathsWithoutAPageWaitForTheAnswerInTheChat_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("flush") << "flush";
        QTest::newRow("held upload") << "upload";
    }
    void pathsWithoutAPageWaitForTheAnswerInTheChat()
    {
        QFETCH(QString, path);
        const bool upload = path == QLatin1String("upload");
        env.connect();
        verifyZeynep();
        auto &secrets = static_cast<MemorySecretStore &>(SecretStore::instance());
        if (upload) {
            // The device key cannot be read: a file for Zeynep waits for it.
            secrets.setUnreadable(QStringLiteral("e2e_seed"));
            E2E::reset();
            E2E::init();
            QVERIFY(E2E::keyUnreadable());
            svc().sendChatFile(directChat(), QStringLiteral("a.pdf"), QByteArrayLiteral("belge"), nullptr,
                               {});
        } else {
            // Queued while the connection was down, sealed for the key then.
            svc().connected = false;
            svc().sendText(directChat(), QStringLiteral("bekleyen"));
            svc().connected = true;
            QCOMPARE(svc().outbox.size(), 1);
        }
        // The next "state" hands out another key; then the device key comes back.
        changeKey(newBob->myPublicKeyB64());
        if (upload) {
            secrets.setUnreadable(QStringLiteral("e2e_seed"), false);
            svc().onSecretsReadable();
            QVERIFY(!E2E::keyUnreadable());
        }
        const auto nothingWent = [&] {
            svc()._send(command("marker"));
            QVERIFY(server()->waitForFrame(QStringLiteral("marker")));
            QVERIFY(framesOf(server(), "send").isEmpty());
            QVERIFY(env.uploads.isEmpty());
        };
        nothingWent();
        QVERIFY(svc().holdsForAnswer(directChat()));

        {
            ChatWindow w(directChat());
            QTRY_VERIFY(question(w));
            click(buttonWithText(question(w), QStringLiteral("Vazgeç")));
            QTRY_COMPARE(w.overlays()->count(), 0);
            settle();
            nothingWent();
            QVERIFY(svc().holdsForAnswer(directChat()));
        }
        ChatWindow w(directChat());
        QTRY_VERIFY(question(w));
        click(buttonWithText(question(w), QStringLiteral("Devam et")));
        if (upload) {
            QTRY_COMPARE(env.uploads.size(), 1);
            const HttpRequest &up = env.uploads.first();
            QCOMPARE(newBob->decryptBytes(up.body, up.queryValue(QStringLiteral("nonce")), env.myPub()),
                     std::optional<QByteArray>(QByteArrayLiteral("belge")));
        } else {
            const auto f = server()->waitForFrame(QStringLiteral("send"));
            QVERIFY(f);
            QCOMPARE(newBob->decrypt(QString::fromStdString(f->json["text"].get<std::string>()),
                                     QString::fromStdString(f->json["nonce"].get<std::string>()),
                                     env.myPub()),
                     std::optional<QString>(QStringLiteral("bekleyen")));
        }
        QVERIFY(!svc().holdsForAnswer(directChat()));
    }

    // The line goes where the change was seen, whatever time the server
    // stamps on the messages around it; while it has not been in view it is
    // also kept at the end, and once the chat has shown it it stays put.
    void lineStaysInViewWithLaterStampedMessages()
    {
        env.connect();
        const json later = json::array(
            {item(1, "rcv", QStringLiteral("gelecek 1"), QStringLiteral("2099-05-01T10:00:00Z")),
             item(2, "rcv", QStringLiteral("gelecek 2"), QStringLiteral("2099-05-02T10:00:00Z"))});
        {
            ChatWindow w(directChat());
            server()->send(historyEvent(directChat(), later));
            QTRY_COMPARE(bubbleTexts(w.model()).size(), 2);
            changeKey(newBob->myPublicKeyB64());
            QTRY_COMPARE(bubbleTexts(w.model()).last(), kNotice);
            QTRY_VERIFY(!svc().keyLineAtEnd(directChat().key())); // it was in view
        }
        // The history again: the line is still after them, not above.
        {
            ChatWindow w(directChat());
            server()->send(historyEvent(directChat(), later));
            QTRY_COMPARE(bubbleTexts(w.model()),
                         QStringList({QStringLiteral("gelecek 1"), QStringLiteral("gelecek 2"), kNotice}));
        }

        // A change seen while the chat is not shown, then many messages: the
        // line is kept last until the chat shows it.
        SodiumPeer third;
        changeKey(third.myPublicKeyB64());
        for (int i = 0; i < 40; ++i)
            server()->send(messageEvent(directChat(), item(10 + i, "rcv", QStringLiteral("yeni %1").arg(i))));
        QTRY_COMPARE(svc().history.value(directChat().key()).size(), 44);
        QVERIFY(svc().keyLineAtEnd(directChat().key()));
        QCOMPARE(svc().history.value(directChat().key()).last(), svc().keyLineAtEnd(directChat().key()));
        ChatWindow again(directChat());
        QTRY_VERIFY(!svc().keyLineAtEnd(directChat().key()));
        const QList<ChatRow> &rows = again.model()->rows();
        QVERIFY(rows.last().msg && TivuService::isKeyNotice(*rows.last().msg));
        QVERIFY(again.view()->viewport()->rect().intersects(
            again.view()->visualRect(again.model()->index(int(rows.size()) - 1))));
        server()->send(messageEvent(directChat(), item(60, "rcv", QStringLiteral("son"))));
        QTRY_COMPARE(bubbleTexts(again.model()).last(), QStringLiteral("son"));
    }

    // A group member's key change and a key version sealed by a key pinned
    // for nobody leave lines in the group's conversation.
    void groupLinesInTheChat()
    {
        E2E::addGroupKey(5, E2E::newGroupKey(), 1);
        env.connect();
        const Chat group(QStringLiteral("group"), 5, QStringLiteral("Proje Ekibi"));
        ChatWindow w(group);
        json first = item(1, "rcv", QStringLiteral("Toplantı 10'da"));
        first["senderName"] = "Ali";
        server()->send(historyEvent(group, json::array({first})));
        QTRY_COMPARE(bubbleTexts(w.model()).size(), 1);
        SodiumPeer ali, swapped, stranger;
        const auto provision = [&](const SodiumPeer &key) {
            server()->send({{"t", "groupKey"},
                            {"groupId", 5},
                            {"needProvision",
                             {{{"uid", kPlainPeer}, {"pubkey", key.myPublicKeyB64()->toStdString()}}}}});
        };
        provision(ali);
        provision(swapped);
        const std::optional<E2EBytes> sealed = stranger.encryptBytes(E2E::newGroupKey(), env.myPub());
        QVERIFY(sealed);
        server()->send({{"t", "groupKey"},
                        {"groupId", 5},
                        {"envelope",
                         {{"encKey", sealed->cipher.toBase64().toStdString()},
                          {"nonce", sealed->nonce.toStdString()},
                          {"fromPubkey", stranger.myPublicKeyB64()->toStdString()},
                          {"keyVer", 2}}}});
        const QStringList expected{QStringLiteral("🔑 Ali için güvenlik anahtarı değişti."),
                                   QStringLiteral("🔑 Grup anahtarı yeni bir anahtardan geldi.")};
        QTRY_COMPARE(noticeRows(w.model()), expected);
        QCOMPARE(E2E::groupKeyVer(5), qint64(2));
        shoot(w.screen, QStringLiteral("group_key_lines"));
    }

    // The contact page warns of the change until the safety code is looked at.
    void contactPageWarnsUntilTheCodeIsOpened()
    {
        env.connect();
        AppFrame frame;
        frame.resize(420, 760);
        frame.navigator()->replaceAll(new Page(QStringLiteral("base")));
        auto *info = new ContactInfoScreen(directChat());
        frame.navigator()->push(info);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        settle();
        QVERIFY(!info->isKeyWarningShown());
        changeKey(newBob->myPublicKeyB64());
        QTRY_VERIFY(info->isKeyWarningShown());
        QVERIFY(hasLabel(info, kNotice));
        shoot(info, QStringLiteral("contact_key_changed"));
        frame.navigator()->push(new SecurityVerifyScreen(directChat()));
        QTRY_VERIFY(!info->isKeyWarningShown());
        frame.navigator()->pop();
        settle();
        QVERIFY(!info->isKeyWarningShown());
    }
};

TIVU_TEST_MAIN(TestKeyChange)
#include "tst_key_change.moc"
