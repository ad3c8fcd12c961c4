// A contact's key that changes is shown where the user looks: one local line
// in the conversation, the header when the key is gone, a warning on the
// contact page until the safety code is looked at, and for a verified contact
// one question before the next text, file, voice note or call.
#include "chat_test_util.h"

#include "messaging/chat/chat_header.h"
#include "messaging/chat/chat_targets.h"
#include "messaging/contacts/contact_info_screen.h"
#include "messaging/search/security_verify_screen.h"
#include "ui/overlay_host.h"

#include <QFile>

using namespace tivu;
using namespace tivu::test;

namespace
{

// The notice line a key change must leave in the conversation exactly once; it is compared whole,
// both in the model rows and on the contact page.
const QString kNotice =
    QStringLiteral("🔑 Zeynep için güvenlik anahtarı değişti. Yeni bir cihaz olabilir; emin "
                   "olmak için güvenlik kodunu yeniden karşılaştır.");
// The label that marks an overlay as the key-change question; question() matches the top overlay
// against it.
const QString kAsk =
    QStringLiteral("Zeynep için güvenlik anahtarı, doğruladığından beri değişti. Yine de devam edilsin mi?");

// Collects the text of each row whose message the service classes as a key notice, in model order;
// rows without a message are skipped, so an empty list means no notice has been added.
QStringList noticeRows(ChatHistoryModel *m)
{
    QStringList out;
    for (const ChatRow &r : m->rows())
        if (r.msg && TivuService::isKeyNotice(*r.msg))
            out << r.msg->text;
    return out;
}

} // namespace

// Each slot below runs with init before it and cleanup after it; env is started once in
// initTestCase and reset for every test.
class TestKeyChange : public QObject
{
    Q_OBJECT

    ChatEnv env;
    // Holds the files written by fileWith for the file case.
    QTemporaryDir dir;
    // A new key pair for every test; its public key is what changeKey hands out, and its decrypt
    // shows that a text was sealed for the new key.
    std::unique_ptr<SodiumPeer> newBob;
    FakeServer *server() const { return env.server(); }

    // The server hands out another key for Zeynep (none for nullopt).
    void changeKey(const std::optional<QString> &key)
    {
        // Rewrites the first contact's pubkey in the shared state and resends the whole state;
        // json null stands for a key that is gone.
        env.home.state["contacts"][0]["pubkey"] = key ? json(key->toStdString()) : json(nullptr);
        server()->send(env.home.state);
        // Waits until the service holds the new value for kPeer, so later steps never run ahead of
        // the state event.
        QTRY_COMPARE(svc().pubkeys.value(kPeer), key);
    }
    void verifyZeynep()
    {
        // Runs the verification round trip, then clears the frames so later frame counts start
        // from zero.
        svc().verifyContact(kPeer);
        QVERIFY(server()->waitForFrame(QStringLiteral("verifyCode")));
        server()->send({{"t", "secVerified"}, {"verified", true}});
        QTRY_VERIFY(svc().keyVerified(kPeer));
        server()->clearFrames();
    }
    void showHistory(ChatWindow &w)
    {
        // A one-item history with a received text, waited on until it is the only bubble, gives
        // the notice something to come after.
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
        // Returns the top overlay only when it carries the question label, otherwise nullptr, so
        // QTRY_VERIFY(question(w)) waits for that overlay and not for any other.
        QWidget *top = w.overlays()->top();
        return top && hasLabel(top, kAsk) ? top : nullptr;
    }

private Q_SLOTS:
    void initTestCase() { env.start(this); }
    void init()
    {
        env.reset();
        newBob = std::make_unique<SodiumPeer>();
        // The call hook is cleared in both init and cleanup, so a lambda that captures a finished
        // test's locals is never called.
        chatTargets().call = {};
    }
    void cleanup()
    {
        chatTargets().call = {};
        env.finish();
    }

    // A replaced key keeps the encrypted subtitle, and a removed key switches the header to the
    // not-encrypted one; both rows expect the same single notice.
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
        // No notice before the change, so the one found later comes from changeKey alone.
        QVERIFY(noticeRows(w.model()).isEmpty());
        changeKey(keyStays ? newBob->myPublicKeyB64() : std::nullopt);
        QTRY_COMPARE(noticeRows(w.model()), QStringList{kNotice});
        // The notice is the last row, so it sits after the history that came before it.
        QCOMPARE(w.model()->rows().last().msg->text, kNotice); // where it happened: after what came before
        QTRY_COMPARE(w.screen->header()->subtitle(), subtitle);
        if (keyStays)
            shoot(w.screen, QStringLiteral("chat_key_changed"));
        // The same state again adds nothing; a message after it comes below it.
        server()->send(env.home.state);
        // Waiting for the new message to show lets the resent state be handled before the notice
        // count is checked again.
        server()->send(messageEvent(directChat(), item(2, "rcv", QStringLiteral("yeni"))));
        QTRY_COMPARE(bubbleTexts(w.model()).size(), 3);
        QCOMPARE(noticeRows(w.model()), QStringList{kNotice});
        QCOMPARE(bubbleTexts(w.model()).last(), QStringLiteral("yeni"));
        // The line is local; Zeynep was never verified, so a text goes without a question.
        w.composer()->field()->setText(QStringLiteral("selam"));
        click(w.composer()->sendButton());
        QVERIFY(server()->waitForFrame(QStringLiteral("send")));
        // Exactly one send frame and no overlay: a contact that was never verified is not asked.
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
        // Records the peer id of each call the window starts, instead of placing one.
        chatTargets().call = [&](QWidget *, qint64 id, const QString &, bool, const QString &) {
            calls << QString::number(id);
        };
        env.connect();
        verifyZeynep();
        changeKey(newBob->myPublicKeyB64());
        ChatWindow w(directChat());
        // act does one of the four actions; it runs three times: once cancelled, once confirmed,
        // and once more with no question.
        const auto act = [&] {
            if (what == QLatin1String("text")) {
                w.composer()->field()->setText(QStringLiteral("gizli"));
                click(w.composer()->sendButton());
            } else if (what == QLatin1String("file")) {
                // Queues a picked file for the fake dialog's next open.
                env.media.dialog->next = {fileWith(QStringLiteral("a.pdf"), QByteArrayLiteral("belge"))};
                click(w.composer()->attachButton());
            } else if (what == QLatin1String("voice")) {
                // Makes the fake recorder write 900 bytes, so the stopped voice note has content
                // to upload.
                env.media.recorder->bytesToWrite = 900;
                click(w.composer()->micButton());
            } else {
                click(w.screen->headerButton(QStringLiteral("Sesli arama")));
            }
        };
        // Cancelling must leave no trace: no send frame, no upload, the file dialog never opened,
        // no recording and no call.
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
        // settle lets queued work run, so anything sent after the cancel would show up before
        // nothingWent checks.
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
            // The click after the confirm started the recording; this click stops it, and the
            // upload follows.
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
        // After one confirm the service itself no longer asks before a send in this chat.
        QVERIFY(!svc().asksBeforeSend(directChat()));
    }

    // The contact page warns of the change until the safety code is looked at.
    void contactPageWarnsUntilTheCodeIsOpened()
    {
        env.connect();
        AppFrame frame;
        frame.resize(420, 760);
        // A base page under the contact page gives the later push and pop somewhere to return to.
        frame.navigator()->replaceAll(new Page(QStringLiteral("base")));
        auto *info = new ContactInfoScreen(directChat());
        frame.navigator()->push(info);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        settle();
        // No warning before the key changes.
        QVERIFY(!info->isKeyWarningShown());
        changeKey(newBob->myPublicKeyB64());
        QTRY_VERIFY(info->isKeyWarningShown());
        QVERIFY(hasLabel(info, kNotice));
        shoot(info, QStringLiteral("contact_key_changed"));
        // Opening the safety-code screen on top clears the warning, and it stays cleared after the
        // pop.
        frame.navigator()->push(new SecurityVerifyScreen(directChat()));
        QTRY_VERIFY(!info->isKeyWarningShown());
        frame.navigator()->pop();
        settle();
        QVERIFY(!info->isKeyWarningShown());
    }
};

TIVU_TEST_MAIN(TestKeyChange)
#include "tst_key_change.moc"
