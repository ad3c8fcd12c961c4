// The conversation page against the fake server: opening from the list, the
// history with its day chips, sending (encrypted for a keyed contact), the
// offline refusal, the echo, the in-chat search, the open-chat bookkeeping,
// plain rendering of server texts and opening encrypted attachments; the
// composer's keys and growth, where the list stays while the reader reads, and
// the pictures the chat, the gallery and the full screen share.
#include "messaging/chat_test_util.h"

#include "core/app_settings.h"
#include "messaging/chat/chat_header.h"
#include "messaging/chat/chat_texts.h"
#include "messaging/chat/composer_field.h"
#include "messaging/chat/full_image.h"
#include "messaging/chat/media_gallery_screen.h"
#include "messaging/chat/spin_driver.h"
#include "messaging/chat_list/home_rows.h"
#include "messaging/contacts/contact_texts.h"
#include "messaging/messaging_texts.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/routes.h"

#include <QBuffer>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QToolTip>

#include <new>

using namespace tivu;
using namespace tivu::test;

// Qt Test fixture for the chat page: each private slot is one test, and a `_data` slot feeds the
// slot of the same name one row at a time. All tests share one `ChatEnv`. It is started once,
// reset before every test function and data row, and finished after each. State a test leaves in
// the service, the fake server or the settings must therefore be undone in `cleanup` or by the
// test itself.
class TestChatScreen : public QObject
{
    Q_OBJECT

    ChatEnv env;
    // Shorthand for the environment's fake server; tests use it to push frames to the client, wait
    // for frames it sends, and clear the frame log.
    FakeServer *server() const { return env.server(); }

    // A sealed attachment from bob, served under path.
    json sealedFile(const QString &path, const QString &name, const QByteArray &plain, qint64 id)
    {
        // Bob seals the bytes for this device's public key, so only this device can open them. The
        // nonce goes into the item, and the cipher is what gets served.
        const E2EBytes s = *env.bob->encryptBytes(plain, env.myPub());
        // The path serves the cipher bytes, not the plain ones. A client that shows the right
        // picture or hands out the right bytes must therefore have fetched and decrypted them
        // itself.
        env.files.insert(path, HttpResponse::text(s.cipher, 200, "application/octet-stream"));
        // The item is received (`dir` "rcv"), has empty text and is marked `enc` with the sealing
        // nonce. Its file carries the name and the served path. Callers overwrite fields
        // afterwards where a case needs it, as with `dir` for own items.
        return {{"id", id},
                {"dir", "rcv"},
                {"text", ""},
                {"enc", true},
                {"nonce", s.nonce.toStdString()},
                {"file", {{"name", name.toStdString()}, {"url", path.toStdString()}}}};
    }

    // Encodes a solid `w`×`h` picture (40×30 by default) as PNG bytes in memory. Tests read
    // `pixelColor` back from what the chat, gallery or full screen shows to prove which picture's
    // bytes arrived there.
    static QByteArray pngBytes(const QColor &c, int w = 40, int h = 30)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(c);
        QByteArray b;
        // The buffer writes straight into `b`, so after `save` the byte array holds the whole PNG
        // file.
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        return b;
    }

private Q_SLOTS:
    // Starts the shared environment once for the whole run, before any test function.
    void initTestCase() { env.start(this); }
    // Resets the environment before every test function and before every data row, so each row
    // starts from the same service and server state.
    void init() { env.reset(); }
    void cleanup()
    {
        // `enterKeys` turns `chat.enterSend` off in two of its rows. Putting it back to true here
        // keeps every later test that sends with a plain Return key working; otherwise Return
        // would only break the line.
        settings().setBool(QStringLiteral("chat.enterSend"), true);
        env.finish();
    }

    // Walks from the home list into a chat. Clicking Ali's row must ask the server for history of
    // `direct`/`kPlainPeer` and mark that chat as open. A history frame then fills bubbles and day
    // chips, and leaving the page clears the open-chat mark.
    void openFromListAsksHistoryAndShowsDayChips()
    {
        HomeWindow home(new HomeScreen);
        // The list only has rows to click once the first state has arrived and the connection is
        // up; this waits up to 10 s for both.
        QTRY_VERIFY_WITH_TIMEOUT(svc().hadState && svc().connected, 10000);
        settle();
        // Frames logged while the list connected are dropped, so the wait below finds the history
        // request caused by the click.
        server()->clearFrames();
        QVERIFY(clickRow(home.page(HomeTab::Chats), QStringLiteral("Ali")));
        const auto asked = server()->waitForFrame(QStringLiteral("history"));
        QVERIFY(asked);
        QCOMPARE(asked->json["chatKind"], "direct");
        QCOMPARE(asked->json["chatId"], kPlainPeer);
        auto *screen = qobject_cast<ChatScreen *>(home.nav()->top());
        QVERIFY(screen);
        // The open-chat key joins the chat kind and id with a colon; here it must name Ali's chat,
        // the one whose history was just asked for.
        QCOMPARE(openChatKey, QStringLiteral("direct:7"));
        // With no history yet, the page shows its empty-chat invitation.
        QCOMPARE(screen->emptyText(), QStringLiteral("Henüz mesaj yok. İlk mesajı sen yaz 👋"));

        const QDate today = QDate::currentDate();
        // Builds a local ISO timestamp with no offset for a given day and time, so the day labels
        // depend only on the local calendar.
        const auto at = [](const QDate &d, int h, int m) {
            return QDateTime(d, QTime(h, m)).toString(Qt::ISODate);
        };
        const Chat ali(QStringLiteral("direct"), kPlainPeer, QStringLiteral("Ali"));
        // Four items: two days ago, yesterday at 23:59, today at 00:01, and one made without a
        // timestamp. The expected chips below show that the undated item adds no chip. Items a
        // minute apart across midnight still fall under different chips.
        server()->send(historyEvent(
            ali, json::array({item(1, "rcv", "eski", at(today.addDays(-2), 9, 5)),
                              item(2, "rcv", "gece", at(today.addDays(-1), 23, 59)),
                              item(3, "snd", "sabah", at(today, 0, 1)), item(4, "snd", "zamansız")})));
        // `QTRY` waits for the history frame to travel through the service into the model before
        // the bubbles are read.
        QTRY_COMPARE(bubbleTexts(screen->model()), (QStringList{"eski", "gece", "sabah", "zamansız"}));
        const QDate old = today.addDays(-2);
        // Three-letter month names, indexed by month minus one. The old chip reads day, month
        // name, year; for example, a date on the 7th of February gives "7 Şub" followed by the
        // year.
        static const char *months[] = {"Oca", "Şub", "Mar", "Nis", "May", "Haz",
                                       "Tem", "Ağu", "Eyl", "Eki", "Kas", "Ara"};
        const QString oldLabel = QString::number(old.day()) + QLatin1Char(' ') +
                                 QString::fromUtf8(months[old.month() - 1]) + QLatin1Char(' ') +
                                 QString::number(old.year());
        // Three chips for four items: a full date for the oldest, then "Dün" and "Bugün". The
        // undated item sits under the last chip without a chip of its own.
        QCOMPARE(dayChips(screen->model()), (QStringList{oldLabel, "Dün", "Bugün"}));
        // Once there is a message, the empty text is gone.
        QVERIFY(screen->emptyText().isEmpty());
        // The list sits at its newest message.
        QScrollBar *bar = screen->view()->verticalScrollBar();
        // The newest message is at the bottom, so opening a chat leaves the scroll bar at its
        // maximum.
        QTRY_COMPARE(bar->value(), bar->maximum());
        shoot(screen, QStringLiteral("chat_history_day_chips"));

        // Leaving the page clears the open chat.
        screen->back();
        // Waited for, since the open-chat key may be cleared only after `back` has returned to the
        // event loop.
        QTRY_VERIFY(!openChatKey);
    }

    // Table for `ChatHistoryModel::_fmtDay`, each row measured against one fixed reference day.
    // The row across the clock change expects "Dün" for 00:30 of a 23-hour day, so days are
    // counted by calendar date, not by 24-hour spans. A future date gets a full date, not a
    // relative word. Text that does not parse gives an empty label.
    void dayLabels_data()
    {
        QTest::addColumn<QString>("ts");
        QTest::addColumn<QString>("label");
        const QDate today(2026, 3, 30); // the day after clocks go forward in Europe
        QTest::newRow("today") << QDateTime(today, QTime(0, 1)).toString(Qt::ISODate) << "Bugün";
        QTest::newRow("yesterday late")
            << QDateTime(today.addDays(-1), QTime(23, 59)).toString(Qt::ISODate) << "Dün";
        QTest::newRow("across the change")
            << QDateTime(QDate(2026, 3, 29), QTime(0, 30)).toString(Qt::ISODate) << "Dün";
        QTest::newRow("older") << QStringLiteral("2026-02-07T10:00:00") << "7 Şub 2026";
        QTest::newRow("future") << QStringLiteral("2026-04-02T10:00:00") << "2 Nis 2026";
        QTest::newRow("unreadable") << QStringLiteral("dün gece") << "";
    }
    void dayLabels()
    {
        QFETCH(QString, ts);
        QFETCH(QString, label);
        // The reference day is passed in rather than read from the clock, so the table holds on
        // any day the test runs.
        QCOMPARE(ChatHistoryModel::_fmtDay(ts, QDate(2026, 3, 30)), label);
    }

    // A keyed contact: text typed with surrounding spaces and literal markup is sent sealed on
    // Return. Bob can open it, the field empties, and no bubble appears until the server echoes
    // the item. The echo then shows exactly once and is marked delivered.
    void sendEncryptsForKeyedContactAndEchoShowsOnce()
    {
        env.connect();
        ChatWindow w(directChat());
        ComposerField *field = w.composer()->field();
        field->setFocus();
        // Two leading spaces and one trailing space. The decrypted text below has none of them,
        // while the inner markup is kept as typed.
        typeText(field, QStringLiteral("  merhaba <b>dünya</b> "));
        QTest::keyClick(field, Qt::Key_Return);
        const auto sent = server()->waitForFrame(QStringLiteral("send"));
        QVERIFY(sent);
        const json &f = sent->json;
        QCOMPARE(f["chatKind"], "direct");
        QCOMPARE(f["chatId"], kPeer);
        QCOMPARE(f["enc"], true);
        // Bob decrypts with this device's public key as the sender key. The frame was therefore
        // sealed by this device for bob, and its plain text is what the user meant.
        const std::optional<QString> plain =
            env.bob->decrypt(QString::fromStdString(f["text"].get<std::string>()),
                             QString::fromStdString(f["nonce"].get<std::string>()), env.myPub());
        QCOMPARE(plain, QStringLiteral("merhaba <b>dünya</b>"));
        // The field is emptied as soon as the frame goes out, not when the echo comes.
        QVERIFY(field->text().isEmpty());
        // No bubble before the echo.
        QCOMPARE(bubbleTexts(w.model()), QStringList());

        // The echo (sealed by this device for the contact) shows once, then gets delivered.
        json echo = item(5, "snd", QString::fromStdString(f["text"].get<std::string>()));
        // Copying `enc` and the nonce from the sent frame makes the echo exactly the sealed item
        // this device produced, now carrying the server's id 5.
        echo["enc"] = true;
        echo["nonce"] = f["nonce"];
        server()->send(messageEvent(directChat(), echo));
        QTRY_COMPARE(bubbleTexts(w.model()), QStringList{"merhaba <b>dünya</b>"});
        // The `delivered` event names the echo by `itemId` 5 and by its chat; the model must flag
        // that same bubble.
        server()->send({{"t", "delivered"}, {"chatKind", "direct"}, {"chatId", kPeer}, {"itemId", 5}});
        // The echo is the only message, so it is the model's last row.
        QTRY_VERIFY(w.model()->rows().last().msg->delivered);
        settle();
        // After the event loop settles, marking delivery has not added a second bubble for the
        // same message.
        QCOMPARE(bubbleTexts(w.model()).size(), 1);
    }

    // The header, the chat list and what goes out say the same: sealed only to a
    // contact whose key is known and usable.
    void sealingIsWhatIsSent_data()
    {
        QTest::addColumn<qint64>("peer");
        QTest::addColumn<bool>("sealed");
        QTest::newRow("keyed") << kPeer << true;
        QTest::newRow("no key") << kPlainPeer << false;
        QTest::newRow("unusable key") << qint64(31) << false;
    }
    void sealingIsWhatIsSent()
    {
        QFETCH(qint64, peer);
        QFETCH(bool, sealed);
        // Contact 31 is put into the home state before `env.connect`, so it arrives with the first
        // state the service receives.
        env.home.state["contacts"].push_back({{"contactId", 31}, {"name", "Bozuk"}, {"pubkey", "AAAA"}});
        const Chat chat(QStringLiteral("direct"), peer, QStringLiteral("Kişi"));
        ChatWindow w(chat);
        // Before connecting no key is known, so every peer's header starts out saying the chat is
        // not sealed.
        QCOMPARE(w.screen->header()->subtitle(),
                 QStringLiteral("uçtan uca şifreli değil · bilgi için dokun"));
        env.connect();
        // After the state arrives, the header follows the contact's key and may need a moment to
        // update.
        QTRY_COMPARE(w.screen->header()->subtitle(),
                     sealed ? QStringLiteral("uçtan uca şifreli · bilgi için dokun")
                            : QStringLiteral("uçtan uca şifreli değil · bilgi için dokun"));
        QString listSubtitle;
        // Builds the chat-list rows with no filter and picks this peer's row, so the list subtitle
        // can be compared with the header.
        for (const HomeRow &r : chatsRows(svc(), QString(), std::nullopt))
            if (r.chat.chatKind == QLatin1String("direct") && r.chat.chatId == peer)
                listSubtitle = r.subtitle;
        QCOMPARE(listSubtitle,
                 sealed ? QStringLiteral("uçtan uca şifreli") : QStringLiteral("uçtan uca şifreli değil"));

        // Sending straight through the service checks the frame itself: `enc` is set exactly when
        // the chat is sealed.
        svc().sendText(chat, QStringLiteral("selam"));
        const auto sent = server()->waitForFrame(QStringLiteral("send"));
        QVERIFY(sent);
        QCOMPARE(sent->json.value("enc", false), sealed);
        // A sealed frame carries cipher text, so its `text` equals the plain word only when
        // nothing was sealed.
        QCOMPARE(sent->json["text"] == "selam", !sealed);
    }

    // A received program, script or shortcut is never handed to the system: a
    // warning offers only its folder. Plain and sealed files alike.
    void programFileIsNeverRun_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sealed");
        QTest::addColumn<QString>("extension");
        QTest::newRow("plain program") << "kurulum.exe" << false << "exe";
        QTest::newRow("sealed script, upper case") << "fatura.pdf.JS" << true << "js";
        QTest::newRow("shortcut") << "belgeler.lnk" << false << "lnk";
        QTest::newRow("desktop entry") << "oyun.desktop" << true << "desktop";
        QTest::newRow("hidden behind an override") << QStringLiteral("resim\u202Egpj.exe") << false << "exe";
    }
    void programFileIsNeverRun()
    {
        QFETCH(QString, name);
        QFETCH(bool, sealed);
        QFETCH(QString, extension);
        env.connect();
        // Marker bytes, compared with the revealed copy at the end to prove it is this file's
        // content.
        const QByteArray bytes = QByteArrayLiteral("MZ program");
        const QString path = QStringLiteral("/files/p1");
        json it;
        // A sealed row goes through `sealedFile`; a plain row serves the bytes as they are and
        // leaves `enc` out of the item.
        if (sealed) {
            it = sealedFile(path, name, bytes, 1);
        } else {
            env.files.insert(path, HttpResponse::text(bytes, 200, "application/octet-stream"));
            it = {{"id", 1},
                  {"dir", "rcv"},
                  {"text", ""},
                  {"file", {{"name", name.toStdString()}, {"url", path.toStdString()}}}};
        }
        server()->send(historyEvent(directChat(), json::array({it})));
        // The item must be in the service's history before the window opens, so the model is built
        // with it.
        QTRY_COMPARE(svc().history.value(directChat().key()).size(), 1);
        ChatWindow w(directChat());
        const int row = rowOfText(w.model(), name);
        QVERIFY(row >= 0);
        // A click on the bubble would normally open the file; for a program it must raise the
        // warning overlay instead.
        QTest::mouseClick(w.view()->viewport(), Qt::LeftButton, {}, bubbleCentre(w.view(), row));
        // Allows up to 10 s, since the overlay is waited for while the file may still be fetched
        // and, for sealed rows, decrypted.
        QTRY_COMPARE_WITH_TIMEOUT(w.overlays()->count(), 1, 10000);
        // The warning names the extension found (lower case, the last one) and asks the user to
        // open only files from people they trust.
        QVERIFY(hasLabel(w.overlays()->top(),
                         QStringLiteral("Bu dosya bir program olabilir (.") + extension +
                             QStringLiteral("). Açmak onu bilgisayarında çalıştırır; "
                                            "yalnızca güvendiğin kişilerden gelen dosyaları aç.")));
        QVERIFY(buttonWithText(w.overlays()->top(), QStringLiteral("Vazgeç")));
        shoot(w.frame.get(), QStringLiteral("chat_program_warning"));
        // "Show in folder" is the only way onward. The opener records one revealed path and
        // nothing in `files` or `urls`, so nothing was handed to the system to open or run.
        click(buttonWithText(w.overlays()->top(), QStringLiteral("Klasörde göster")));
        QTRY_COMPARE(env.media.opener->revealed.size(), 1);
        QTRY_COMPARE(w.overlays()->count(), 0);
        QVERIFY(env.media.opener->files.isEmpty());
        QVERIFY(env.media.opener->urls.isEmpty());
        // The revealed path is a local copy whose bytes equal the plain bytes. For sealed rows
        // this means the copy was decrypted before being written.
        QFile copy(env.media.opener->revealed.first());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), bytes);
    }

    // Replying to a plain contact. Item 40 has empty text, and the reply bar labels it as a file.
    // The whole outgoing frame is compared exactly; the reply state clears after sending.
    void sendPlainWithReplyQuote()
    {
        env.connect();
        const Chat ali(QStringLiteral("direct"), kPlainPeer, QStringLiteral("Ali"));
        server()->send(historyEvent(ali, json::array({item(40, "rcv", "")})));
        QTRY_VERIFY(svc().history.value(ali.key()).size() == 1);
        ChatWindow w(ali);
        w.composer()->setReplyTo(svc().history.value(ali.key()).first());
        QVERIFY(w.composer()->replyBar()->isVisible());
        // An item with empty text is quoted in the reply bar with the generic file label.
        QVERIFY(hasLabel(w.composer()->replyBar(), QStringLiteral("📎 dosya")));
        shoot(w.screen, QStringLiteral("chat_reply_bar"));
        typeText(w.composer()->field(), QStringLiteral("tamam"));
        click(w.composer()->sendButton());
        const auto sent = server()->waitForFrame(QStringLiteral("send"));
        QVERIFY(sent);
        // The frame is compared whole, so any extra key, such as `enc` or `nonce`, would fail the
        // test. A plain send carries only type, chat, text and `quotedItemId`.
        QCOMPARE(sent->json, (json{{"t", "send"},
                                   {"chatKind", "direct"},
                                   {"chatId", kPlainPeer},
                                   {"text", "tamam"},
                                   {"quotedItemId", 40}}));
        // After sending, both the reply target and its bar are cleared.
        QVERIFY(!w.composer()->replyTo());
        QVERIFY(!w.composer()->replyBar()->isVisible());
    }

    // Without `env.connect` the service is offline. Return shows the retry snack and keeps the
    // typed text and the reply target. Nothing is queued, and no bubble appears.
    void offlineSendIsRefusedAndKeepsText()
    {
        ChatWindow w(directChat());
        QVERIFY(!svc().connected);
        SnackLog log(w.frame->snacks());
        // A reply target built locally with id 3, only to check that a refused send keeps it.
        w.composer()->setReplyTo(std::make_shared<Msg>(QStringLiteral("rcv"), QStringLiteral("soru"),
                                                       std::nullopt, MsgOptions{.id = 3}));
        typeText(w.composer()->field(), QStringLiteral("selam"));
        QTest::keyClick(w.composer()->field(), Qt::Key_Return);
        QTRY_VERIFY(log.has(QStringLiteral("Bağlantı yok — yeniden bağlanılıyor, birazdan tekrar dene")));
        QCOMPARE(w.composer()->field()->text(), QStringLiteral("selam"));
        QVERIFY(w.composer()->replyTo());
        // The composer refuses before reaching the service. A direct `svc().sendText` while
        // disconnected does add to the outbox, as `everyBubbleKind` shows when it clears the
        // outbox after one.
        QVERIFY(svc().outbox.isEmpty());
        QVERIFY(bubbleTexts(w.model()).isEmpty());
        // Blank text does nothing at all.
        w.composer()->field()->setText(QStringLiteral("   "));
        QTest::keyClick(w.composer()->field(), Qt::Key_Return);
        // Text of spaces only is not sent and not cleared: the field still holds the three spaces.
        QCOMPARE(w.composer()->field()->text(), QStringLiteral("   "));
    }

    // In-chat search filters the bubbles as the user types, shows a no-match text when nothing
    // fits, and toggling search off brings back every message.
    void searchFiltersAndClears()
    {
        env.connect();
        server()->send(historyEvent(
            directChat(), json::array({item(1, "rcv", "Istanbul'a gidiyorum"), item(2, "snd", "ne zaman?"),
                                       item(3, "rcv", "yarın İSTANBUL")})));
        QTRY_COMPARE(svc().history.value(directChat().key()).size(), 3);
        ChatWindow w(directChat());
        w.screen->toggleSearch();
        QVERIFY(w.screen->searchField()->isVisible());
        typeText(w.screen->searchField(), QStringLiteral("istanbul"));
        QCOMPARE(bubbleTexts(w.model()), (QStringList{"Istanbul'a gidiyorum", "yarın İSTANBUL"}));
        w.screen->searchField()->setText(QStringLiteral("yok böyle"));
        // A query that matches nothing leaves no bubbles and shows the no-match text in place of
        // the list.
        QCOMPARE(w.screen->emptyText(), QStringLiteral("Eşleşen mesaj yok"));
        w.screen->toggleSearch();
        QVERIFY(!w.screen->isSearching());
        // Closing search restores all three messages and clears the empty text.
        QCOMPARE(bubbleTexts(w.model()).size(), 3);
        QCOMPARE(w.screen->emptyText(), QString());
    }

    // A plain item in a chat that would be sealed may come from anyone who can
    // inject frames, also one that reads as the user's own or shows a picture:
    // its bubble carries a mark and its preview a warning, whatever else it
    // holds. Sealed items and chats that are not sealed look as before.
    void plainItemInSealedChatIsMarked_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("chatId");
        QTest::addColumn<bool>("groupKey");
        QTest::addColumn<bool>("sealed");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("file"); // "", "name only", "picture" or "document"
        QTest::addColumn<bool>("marked");
        QTest::newRow("keyed contact, plain") << "direct" << kPeer << false << false << "rcv"
                                              << "" << true;
        QTest::newRow("keyed contact, sealed") << "direct" << kPeer << false << true << "rcv"
                                               << "" << false;
        QTest::newRow("keyed contact, own plain") << "direct" << kPeer << false << false << "snd"
                                                  << "" << true;
        QTest::newRow("keyed contact, own sealed") << "direct" << kPeer << false << true << "snd"
                                                   << "" << false;
        QTest::newRow("keyed contact, file name without address")
            << "direct" << kPeer << false << false << "rcv"
            << "name only" << true;
        QTest::newRow("keyed contact, plain picture") << "direct" << kPeer << false << false << "rcv"
                                                      << "picture" << true;
        QTest::newRow("keyed contact, own plain picture") << "direct" << kPeer << false << false << "snd"
                                                          << "picture" << true;
        QTest::newRow("keyed contact, plain document") << "direct" << kPeer << false << false << "rcv"
                                                       << "document" << true;
        QTest::newRow("keyed contact, sealed picture") << "direct" << kPeer << false << true << "rcv"
                                                       << "picture" << false;
        QTest::newRow("contact without key") << "direct" << kPlainPeer << false << false << "rcv"
                                             << "" << false;
        QTest::newRow("contact without key, own plain") << "direct" << kPlainPeer << false << false << "snd"
                                                        << "" << false;
        QTest::newRow("contact without key, plain picture")
            << "direct" << kPlainPeer << false << false << "rcv"
            << "picture" << false;
        QTest::newRow("group with key, plain") << "group" << qint64(5) << true << false << "rcv"
                                               << "" << true;
        QTest::newRow("group with key, own plain") << "group" << qint64(5) << true << false << "snd"
                                                   << "" << true;
        QTest::newRow("group with key, plain picture") << "group" << qint64(5) << true << false << "rcv"
                                                       << "picture" << true;
        QTest::newRow("group with key, sealed") << "group" << qint64(5) << true << true << "rcv"
                                                << "" << false;
        QTest::newRow("group without key") << "group" << qint64(5) << false << false << "rcv"
                                           << "" << false;
    }
    // Builds one item for the row's case and sends it as a message event. It then checks that the
    // service's last text and the list preview gain the warning prefix exactly when marked, that
    // the bubble carries a mark placed inside it, and that hovering shows the explanation. In
    // direct chats a sealed neighbour stays unmarked.
    void plainItemInSealedChatIsMarked()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, chatId);
        QFETCH(bool, groupKey);
        QFETCH(bool, sealed);
        QFETCH(QString, dir);
        QFETCH(QString, file);
        QFETCH(bool, marked);
        env.connect();
        if (groupKey)
            E2E::addGroupKey(5, E2E::newGroupKey(), 1);
        const Chat chat(kind, chatId, QStringLiteral("Sohbet"));
        const bool group = kind == QLatin1String("group");
        // Only a picture or a document is a real attachment with an address; "name only" makes a
        // file object without one.
        const bool attached = file == QLatin1String("picture") || file == QLatin1String("document");
        // Document rows use a PDF name, and rows with no file use none. Picture and name-only rows
        // use the PNG name.
        const QString name = file == QLatin1String("document") ? QStringLiteral("hesap.pdf")
                             : file.isEmpty()                  ? QString()
                                                               : QStringLiteral("hesap.png");
        // Attachments carry no text, so their bubble and preview are found by the file name.
        const QString text = attached ? QString() : QStringLiteral("Hesap numaram değişti, buraya gönder");
        const QByteArray picture = pngBytes(QColor(0xC0, 0x40, 0x40), 120, 90);
        const QString path = QStringLiteral("/files/") + name;
        json it = item(1, dir.toLatin1().constData(), text);
        it["ts"] = QDateTime::currentDateTime().toString(Qt::ISODate).toStdString();
        // A sealed attachment is rebuilt whole by `sealedFile`, which drops the timestamp set
        // above; only the direction is copied back.
        if (sealed && attached) {
            it = sealedFile(path, name, picture, 1);
            it["dir"] = dir.toStdString();
        } else if (sealed) {
            // The cipher depends on the case: the group key for groups; for own items, this device
            // seals for bob's public key; for received items, bob seals for this device.
            const E2ECipher c = group                         ? *E2E::encGroup(5, text)
                                : dir == QLatin1String("snd") ? *E2E::encrypt(text, env.bob->myPublicKeyB64())
                                                              : *env.bob->encrypt(text, env.myPub());
            it["text"] = c.cipher.toStdString();
            it["nonce"] = c.nonce.toStdString();
            it["enc"] = true;
        } else if (attached) {
            // A plain picture is served as real PNG bytes; a plain document as a short PDF header.
            env.files.insert(path, HttpResponse::text(file == QLatin1String("picture") ? picture : "%PDF",
                                                      200, "application/octet-stream"));
            it["file"] = {{"name", name.toStdString()}, {"url", path.toStdString()}};
        } else if (!name.isEmpty()) {
            // A name without an address; the bubble must fall back to plain text, as checked
            // further on.
            it["file"] = {{"name", name.toStdString()}};
        }
        server()->send(messageEvent(chat, it));
        QTRY_COMPARE(svc().history.value(chat.key()).size(), 1);
        // The item stays a message and is not taken for a key-change notice.
        QVERIFY(!TivuService::isKeyNotice(*svc().history.value(chat.key()).first()));

        // The preview is the text, or the paperclip and the name for a file. For a plain document
        // in a keyed chat it reads "⚠ 📎 hesap.pdf".
        const QString shown = name.isEmpty() ? text : QStringLiteral("📎 ") + name;
        QCOMPARE(svc().lastText.value(chat.key()), marked ? QStringLiteral("⚠ ") + shown : shown);
        // Groups are listed by `groupsRows`, direct chats by `chatsRows`, each with no filter.
        const QList<HomeRow> rows =
            group ? groupsRows(svc(), QString(), {}) : chatsRows(svc(), QString(), std::nullopt);
        QString preview;
        for (const HomeRow &r : rows)
            if (r.chat.key() == chat.key())
                preview = r.subtitle;
        QCOMPARE(preview, marked ? QStringLiteral("⚠ ") + shown : shown);

        ChatWindow w(chat);
        const int row = rowOfText(w.model(), name.isEmpty() ? text : name);
        QVERIFY(row >= 0);
        // The returned point is unused here. For a plain picture the test waits until it is Ready,
        // so the geometry below measures the loaded picture and not a placeholder.
        if (file == QLatin1String("picture") && !sealed) {
            bubbleCentre(w.view(), row);
            QTRY_VERIFY(w.model()->picture(*w.model()->rows()[row].msg).state ==
                        ChatHistoryModel::Picture::State::Ready);
        }
        // Geometry is computed for a 400 px wide list, the same width used in every geometry check
        // in this file.
        const BubbleGeometry g = w.view()->bubbleDelegate()->geometry(w.model()->rows()[row], 400);
        // A mark rectangle exists exactly for marked rows.
        QCOMPARE(!g.mark.isNull(), marked);
        if (file == QLatin1String("name only"))
            QCOMPARE(g.content, BubbleGeometry::Content::Text);
        if (!marked)
            return;
        // The mark sits inside the bubble, below the content, clear of the time.
        QVERIFY(g.bubble.contains(g.mark));
        QVERIFY(g.mark.top() >= g.body.bottom());
        // When the bubble has a time row, the mark sits on the same line as the time without
        // overlapping it.
        if (!g.timeRow.isNull()) {
            QVERIFY(!g.mark.intersects(g.timeRow));
            QCOMPARE(g.mark.top(), g.timeRow.top());
        }
        // Hovering the bubble says what the mark means.
        QWidget *viewport = w.view()->viewport();
        const QPoint at = bubbleCentre(w.view(), row);
        // A synthetic tooltip event at the bubble's centre asks the view for its hover text
        // directly, without moving the real mouse.
        QHelpEvent tip(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &tip);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Bu mesaj şifresiz geldi; göndereni doğrulanamaz."));
        // Hiding the tooltip keeps its text from carrying over into the next data row's check.
        QToolTip::hideText();
        // The sealed neighbour is only built for direct chats; groups end here.
        if (group)
            return;
        // Beside a sealed one, for the picture.
        const E2ECipher c = *env.bob->encrypt(QStringLiteral("Bu ise şifreli geldi"), env.myPub());
        json other = item(2, "rcv", c.cipher, QDateTime::currentDateTime().toString(Qt::ISODate));
        other["nonce"] = c.nonce.toStdString();
        other["enc"] = true;
        server()->send(messageEvent(chat, other));
        QTRY_VERIFY(bubbleTexts(w.model()).contains(QStringLiteral("Bu ise şifreli geldi")));
        const int second = rowOfText(w.model(), QStringLiteral("Bu ise şifreli geldi"));
        QVERIFY(w.view()->bubbleDelegate()->geometry(w.model()->rows()[second], 400).mark.isNull());
        // Screenshots are taken only for four chosen rows, each saved under its own name.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        if (tag == QLatin1String("keyed contact, plain"))
            shoot(w.screen, QStringLiteral("chat_unsealed_mark"));
        else if (tag == QLatin1String("keyed contact, own plain"))
            shoot(w.screen, QStringLiteral("chat_unsealed_own_text"));
        else if (tag == QLatin1String("keyed contact, plain picture"))
            shoot(w.screen, QStringLiteral("chat_unsealed_picture"));
        else if (tag == QLatin1String("keyed contact, own plain picture"))
            shoot(w.screen, QStringLiteral("chat_unsealed_own_picture"));
    }

    // A message's direction is "snd" or "rcv" and nothing else: any other is
    // refused with its frame, so it is never drawn (as the contact's, unmarked,
    // or as a local key-change notice) and never counted.
    void foreignDirectionsAreRefused_data()
    {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<bool>("asHistory");
        for (const char *d : {"in", "RCV", "key", ""}) {
            QTest::addRow("message, dir \"%s\"", d) << QString::fromLatin1(d) << false;
            QTest::addRow("history, dir \"%s\"", d) << QString::fromLatin1(d) << true;
        }
    }
    // Starts from one received item. A forged item that reads like a key-change notice is then
    // sent with a foreign direction, followed by a normal message. Only the two normal items are
    // held, counted and drawn, and neither the service nor the model holds a notice or the forged
    // text.
    void foreignDirectionsAreRefused()
    {
        QFETCH(QString, dir);
        QFETCH(bool, asHistory);
        env.connect();
        const Chat chat = directChat();
        const QString forged =
            QStringLiteral("🔑 Zeynep için güvenlik anahtarı değişti. Yeni hesap: TR12 0006");
        server()->send(historyEvent(chat, json::array({item(1, "rcv", QStringLiteral("önce"))})));
        QTRY_COMPARE(svc().history.value(chat.key()).size(), 1);
        // The unread count is read before the bad frame, so the check below shows only the good
        // message added to it.
        const int unreadBefore = svc().unread.value(chat.key());
        json bad = item(2, dir.toLatin1().constData(), forged);
        if (asHistory)
            server()->send(historyEvent(chat, json::array({item(1, "rcv", QStringLiteral("önce")), bad})));
        else
            server()->send(messageEvent(chat, bad));
        // The next frame is handled as usual.
        server()->send(messageEvent(chat, item(3, "rcv", QStringLiteral("sonra"))));
        // Two items: "önce" and "sonra". The forged one was not kept, and the message after it was
        // still handled.
        QTRY_COMPARE(svc().history.value(chat.key()).size(), 2);
        // The refused item added nothing to the unread count; only "sonra" did.
        QCOMPARE(svc().unread.value(chat.key()), unreadBefore + 1);
        // The test contact is keyed, so a plain "sonra" carries the warning prefix in the last
        // text.
        QCOMPARE(svc().lastText.value(chat.key()), QStringLiteral("⚠ sonra")); // plain, in a sealed chat
        ChatWindow w(chat);
        QCOMPARE(bubbleTexts(w.model()), (QStringList{"önce", "sonra"}));
        for (const MsgPtr &m : svc().history.value(chat.key())) {
            QVERIFY(!TivuService::isKeyNotice(*m));
            QVERIFY(m->text != forged);
        }
        // Rows without a message, such as day chips, are skipped.
        for (const ChatRow &r : w.model()->rows())
            QVERIFY(!r.msg || !TivuService::isKeyNotice(*r.msg));
    }

    // In a sealed chat the quote box shows only a message this device opened
    // itself, found by the sealed text the quote carries; anything else is
    // marked as not verifiable instead of showing the server's words.
    void quoteInSealedChatIsTheDevicesOwn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("names"); // what the quote carries
        QTest::addColumn<bool>("sameHistory");
        QTest::addColumn<QString>("shown"); // the quote drawn; empty: "alıntı doğrulanamadı"
        const QString question = QStringLiteral("Yarın 10'da buluşalım mı?");
        QTest::newRow("a sealed message held") << "direct"
                                               << "sealed" << false << question;
        QTest::newRow("a sealed message of the same history") << "direct"
                                                              << "sealed" << true << question;
        QTest::newRow("the server's own words") << "direct"
                                                << "words" << false << "";
        QTest::newRow("the server's words in the same history") << "direct"
                                                                << "words" << true << "";
        QTest::newRow("a plain message held") << "direct"
                                              << "plain" << false << "";
        QTest::newRow("a message that did not open") << "direct"
                                                     << "broken" << false << "";
        QTest::newRow("a sealed group message held") << "group"
                                                     << "sealed" << false << question;
        QTest::newRow("the server's words in a group") << "group"
                                                       << "words" << false << "";
        QTest::newRow("a chat that is not sealed") << "plain"
                                                   << "words" << false << "Hesabına para yatır";
    }
    // Builds a history of a sealed question (id 1), a plain item (id 2) and a sealed item that
    // does not open (id 3). The reply (id 4) quotes something chosen by the row, arriving in the
    // same history frame or as a later message. The test then checks what the quote box shows.
    void quoteInSealedChatIsTheDevicesOwn()
    {
        QFETCH(QString, kind);
        QFETCH(QString, names);
        QFETCH(bool, sameHistory);
        QFETCH(QString, shown);
        env.connect();
        const bool group = kind == QLatin1String("group");
        // The group rows need a key held for group 5, so the chat counts as sealed and
        // `E2E::encGroup` can seal for it.
        if (group)
            E2E::addGroupKey(5, E2E::newGroupKey(), 1);
        const Chat chat = group ? Chat(QStringLiteral("group"), 5, QStringLiteral("Aile"))
                          : kind == QLatin1String("plain")
                              ? Chat(QStringLiteral("direct"), kPlainPeer, QStringLiteral("Ali"))
                              : directChat();
        // Seals a received item: with the group key for group rows, otherwise by bob for this
        // device.
        const auto seal = [&](const QString &t, qint64 id) {
            const E2ECipher c = group ? *E2E::encGroup(5, t) : *env.bob->encrypt(t, env.myPub());
            return json{{"id", id},
                        {"dir", "rcv"},
                        {"text", c.cipher.toStdString()},
                        {"nonce", c.nonce.toStdString()},
                        {"enc", true}};
        };
        json quoted = seal(QStringLiteral("Yarın 10'da buluşalım mı?"), 1);
        json plain = item(2, "rcv", QStringLiteral("düz bir soru"));
        // Reuses item 1's nonce with a cipher text that does not open, giving the case of a sealed
        // message this device failed to read.
        json broken = {{"id", 3},
                       {"dir", "rcv"},
                       {"text", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
                       {"nonce", quoted["nonce"]},
                       {"enc", true}};
        std::string named = "Hesabına para yatır";
        // The default is the server's own words; the other cases take item 1's cipher text, item
        // 2's exact text, or item 3's cipher text.
        if (names == QLatin1String("sealed"))
            named = quoted["text"].get<std::string>();
        else if (names == QLatin1String("plain"))
            named = "düz bir soru";
        else if (names == QLatin1String("broken"))
            named = broken["text"].get<std::string>();
        // In the plain chat the reply itself is plain; elsewhere it is sealed like the question.
        json reply = kind == QLatin1String("plain") ? item(4, "rcv", QStringLiteral("Evet, tamam"))
                                                    : seal(QStringLiteral("Evet, tamam"), 4);
        // The quote carries only text and `mine`, no item id, so any match has to come from the
        // text alone.
        reply["quote"] = {{"text", named}, {"mine", true}};
        // In the plain chat, item 1 becomes plain too, after `named` was chosen. The quote still
        // carries the server's words, which are shown as sent.
        if (kind == QLatin1String("plain"))
            quoted = item(1, "rcv", QStringLiteral("Yarın 10'da buluşalım mı?"));
        json items = json::array({quoted, plain, broken});
        // With `sameHistory` the reply arrives in one frame with the message it quotes, so the
        // match must work while that history is being taken in, not only against what was held
        // before.
        if (sameHistory)
            items.push_back(reply);
        server()->send(historyEvent(chat, items));
        QTRY_COMPARE(svc().history.value(chat.key()).size(), 3 + (sameHistory ? 1 : 0));
        if (!sameHistory)
            server()->send(messageEvent(chat, reply));
        // Either way, all four items are held before the window opens.
        QTRY_COMPARE(svc().history.value(chat.key()).size(), 4);

        ChatWindow w(chat);
        const int row = rowOfText(w.model(), QStringLiteral("Evet, tamam"));
        QVERIFY(row >= 0);
        const Msg &m = *w.model()->rows()[row].msg;
        const BubbleGeometry g = w.view()->bubbleDelegate()->geometry(w.model()->rows()[row], 400);
        // The quote box is drawn in every case; only its content differs.
        QVERIFY(!g.quote.isNull());
        QCOMPARE(w.view()->bubbleDelegate()->quoteShown(m),
                 shown.isEmpty() ? chattexts::quoteUnverified() : shown);
        // The message's own flag agrees with the label shown, and an unverified quote has no quote
        // text at all.
        QCOMPARE(m.quoteUnverified, shown.isEmpty());
        if (shown.isEmpty())
            QVERIFY(!m.quoteText());
        if (QTest::currentDataTag() == QByteArray("the server's own words"))
            shoot(w.screen, QStringLiteral("chat_quote_unverified"));
        else if (QTest::currentDataTag() == QByteArray("a sealed message held"))
            shoot(w.screen, QStringLiteral("chat_quote_opened"));
    }

    // A group or channel whose key is not here sends plain, and its header says
    // so until the key comes.
    void groupHeaderSaysWhetherSealed_data()
    {
        QTest::addColumn<qint64>("chatId");
        QTest::newRow("group") << qint64(5);
        QTest::newRow("channel") << qint64(9);
    }
    // A group or channel without a held key sends plain, and its header says so. Once the key is
    // added and `_reloadGroup` has run, the header drops the not-sealed part, and the next send is
    // sealed with the group key.
    void groupHeaderSaysWhetherSealed()
    {
        QFETCH(qint64, chatId);
        env.connect();
        const Chat chat(QStringLiteral("group"), chatId, QStringLiteral("Proje Ekibi"));
        ChatWindow w(chat);
        QCOMPARE(w.screen->header()->subtitle(),
                 QStringLiteral("grup · uçtan uca şifreli değil · bilgi için dokun"));
        svc().sendText(chat, QStringLiteral("selam"));
        auto sent = server()->waitForFrame(QStringLiteral("send"));
        QVERIFY(sent);
        // A plain send has no `enc` field at all, not a false one.
        QVERIFY(!sent->json.contains("enc"));
        QCOMPARE(sent->json["text"], "selam");
        // Clears the log so the next wait returns the second send, not the first again.
        server()->clearFrames();

        E2E::addGroupKey(chatId, E2E::newGroupKey(), 1);
        // The header is expected to change only after `_reloadGroup` for this chat has run
        // following the key being added.
        svc()._reloadGroup(chatId);
        QTRY_COMPARE(w.screen->header()->subtitle(), QStringLiteral("grup · bilgi için dokun"));
        svc().sendText(chat, QStringLiteral("selam"));
        sent = server()->waitForFrame(QStringLiteral("send"));
        QVERIFY(sent);
        QCOMPARE(sent->json.value("enc", false), true);
        // The chat's group key opens the frame back to the sent word, so the frame was sealed with
        // this group's key.
        QCOMPARE(E2E::decGroup(chatId, QString::fromStdString(sent->json["text"].get<std::string>()),
                               QString::fromStdString(sent->json["nonce"].get<std::string>())),
                 QStringLiteral("selam"));
    }

    void headerByKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("buttons");
        // No key is known before the first "state": nothing is sealed yet.
        QTest::newRow("direct") << "direct"
                                << "uçtan uca şifreli değil · bilgi için dokun" << true;
        QTest::newRow("group") << "group"
                               << "grup · uçtan uca şifreli değil · bilgi için dokun" << true;
        QTest::newRow("ai") << "ai"
                            << "yapay zekâ asistanı" << false;
    }
    void headerByKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, subtitle);
        QFETCH(bool, buttons);
        // No `env.connect`, so the subtitles are those shown before any key is known.
        ChatWindow w(Chat(kind, 5, QStringLiteral("Proje")));
        QCOMPARE(w.screen->header()->subtitle(), subtitle);
        QCOMPARE(w.screen->headerButton(QStringLiteral("Sohbette ara")) != nullptr, buttons);
        QCOMPARE(w.screen->headerButton(QStringLiteral("Medya")) != nullptr, buttons);
        // The disappearing-messages button exists only for direct chats.
        QCOMPARE(w.screen->headerButton(QStringLiteral("Kaybolan mesajlar")) != nullptr, kind == "direct");
        // Pages that do not exist yet get no button.
        QVERIFY(!w.screen->headerButton(QStringLiteral("Güvenlik doğrulama")));
        QVERIFY(!w.screen->headerButton(QStringLiteral("QIRO Asistan")));
        // `isVisibleTo` checks visibility relative to the screen, so the answer does not depend on
        // the window being shown; the mic is hidden only for the assistant kind.
        QCOMPARE(w.composer()->micButton()->isVisibleTo(w.screen), kind != "ai");
    }

    // A narrow window keeps the name and the subtitle readable: the actions that
    // do not fit move, in their order and with their labels, into the "more"
    // menu at the right end, and work from there.
    void narrowHeaderKeepsNameAndMovesActions_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("overflows");
        QTest::newRow("smallest window") << AppFrame::kMinimumWidth << true;
        QTest::newRow("500 px") << 500 << true;
        QTest::newRow("wide") << 1280 << false;
    }
    void narrowHeaderKeepsNameAndMovesActions()
    {
        QFETCH(int, width);
        QFETCH(bool, overflows);
        QStringList opened;
        // Saves the routes and puts them back when the scope ends, including an early return from
        // a failed check, so the recording lambdas below never reach later tests.
        struct Restore {
            Routes saved = routes();
            ~Restore() { routes() = saved; }
        } restore;
        // Each replaced route only records a word in `opened`, so the test can see which page an
        // action would open.
        routes().linkedNotes = [&](QWidget *, const QString &, qint64, const QString &, const QString &) {
            opened << QStringLiteral("notes");
        };
        routes().graph = [&](QWidget *, const QString &, qint64, const QString &) {
            opened << QStringLiteral("graph");
        };
        routes().safetyCode = [&](QWidget *, const Chat &) { opened << QStringLiteral("safety"); };
        routes().call = [&](QWidget *, qint64, const QString &, bool video, const QString &) {
            opened << (video ? QStringLiteral("video") : QStringLiteral("voice"));
        };
        // Every header action in its order from left to right; visible buttons followed by moved
        // ones must rebuild this list exactly.
        const QStringList all = {messagingtexts::linkedNotes(), messagingtexts::knowledgeGraph(),
                                 chattexts::tipSearch(),        chattexts::tipMedia(),
                                 contacttexts::safetyTitle(),   chattexts::disappearTitle(),
                                 chattexts::tipVideoCall(),     chattexts::tipVoiceCall()};
        {
            // A long name that would crowd the header if every action stayed visible.
            const QString name = QStringLiteral("Zeynep Çağlayan Karaosmanoğlu-Yıldırım");
            ChatWindow w(Chat(QStringLiteral("direct"), kPeer, name), width, 600);
            AppBar *bar = w.screen->appBar();
            // However narrow the window, the name and subtitle labels keep at least 120 px each.
            QVERIFY(w.screen->header()->nameLabel()->width() >= 120);
            QVERIFY(w.screen->header()->subtitleLabel()->width() >= 120);

            QStringList shown;
            int rightmost = 0;
            // Collects the visible actions in order and the right edge of the rightmost one.
            for (const QString &tip : all) {
                IconButton *b = w.screen->headerButton(tip);
                QVERIFY2(b, qPrintable(tip));
                if (b->isVisible()) {
                    shown << tip;
                    rightmost = qMax(rightmost, b->geometry().right());
                }
            }
            QStringList moved;
            for (IconButton *b : bar->overflowActions())
                moved << b->toolTip();
            // The visible ones followed by the moved ones give the full list in order, so the
            // actions that move are always the tail of the list.
            QCOMPARE(shown + moved, all);
            QCOMPARE(!moved.isEmpty(), overflows);
            QCOMPARE(bar->moreButton()->isVisible(), overflows);
            if (!overflows)
                return;
            // The "more" button sits to the right of every visible action.
            QVERIFY(bar->moreButton()->geometry().left() > rightmost);
            if (width == 500)
                shoot(w.frame.get(), QStringLiteral("chat_narrow_header"));

            // The menu lists them with their labels, and an entry does what its button does.
            QPointer<QMenu> menu = bar->openMoreMenu();
            QVERIFY(menu);
            QStringList labels;
            QAction *safety = nullptr;
            for (QAction *a : menu->actions()) {
                labels << a->text();
                // The safety entry is found by its label, which must be the same text as its
                // button's tooltip.
                if (a->text() == contacttexts::safetyTitle())
                    safety = a;
            }
            QCOMPARE(labels, moved);
            QVERIFY(safety);
            // Triggering the entry calls the safety route and nothing else, just as the button
            // would.
            safety->trigger();
            QTRY_COMPARE(opened, QStringList{QStringLiteral("safety")});
            menu->close();
            QTRY_VERIFY(!menu);
        }
    }

    // The full-screen picture closes with the keys that close every other page.
    void pictureViewerClosesOnBackKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("onPicture"); // the picture was clicked first
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
        QTest::newRow("Escape after a click on the picture")
            << int(Qt::Key_Escape) << int(Qt::NoModifier) << true;
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier) << false;
    }
    void pictureViewerClosesOnBackKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, onPicture);
        ChatWindow w(directChat());
        // Encodes an 8×8 red picture into the buffer's own byte array, which is then handed to the
        // viewer.
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::red);
        img.save(&png, "PNG");
        // The viewer gets an empty URL and the bytes, so it shows them without fetching anything.
        auto *full = new FullImage(QUrl(), png.data());
        w.nav()->push(full);
        settle();
        QVERIFY(full->view()->hasImage());
        if (onPicture)
            QTest::mouseClick(full->view(), Qt::LeftButton, {}, full->view()->rect().center());
        // The key goes to whatever holds focus; it must be the viewer page or something inside it,
        // or the test would be sending the key elsewhere.
        QWidget *target = QApplication::focusWidget();
        QVERIFY(target == full || full->isAncestorOf(target));
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The key pops the viewer, leaving the chat page on top.
        QTRY_COMPARE(w.nav()->top(), static_cast<Page *>(w.screen));
    }

    void openChatKeyBookkeeping()
    {
        // This key is expected to be the test contact's chat key, since opening `directChat()`
        // must zero it.
        svc().unread.insert(QStringLiteral("direct:12"), 3);
        ChatWindow w(directChat());
        QCOMPARE(svc().unread.value(QStringLiteral("direct:12")), 0);
        auto *other = new ChatScreen(Chat(QStringLiteral("group"), 5, QStringLiteral("Proje")));
        w.nav()->push(other);
        QCOMPARE(openChatKey, QStringLiteral("group:5"));
        w.nav()->pop();
        settle();
        QTRY_VERIFY(!openChatKey); // not set back to the chat below
    }

    void serverTextsShowLiterallyAndLockPlaceholder()
    {
        env.connect();
        // A sealed item whose text and nonce do not open for this device, giving the placeholder
        // bubble.
        json bad = item(8, "rcv", QStringLiteral("AAAA"));
        bad["enc"] = true;
        bad["nonce"] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
        json named = item(9, "rcv", QStringLiteral("<b>kalın</b> <a href=\"x\">https://örnek.tr</a>"));
        named["senderName"] = "<i>Zeynep</i>";
        named["quote"] = {{"text", "<u>alıntı</u>"}};
        server()->send(historyEvent(directChat(), json::array({bad, named})));
        QTRY_COMPARE(svc().history.value(directChat().key()).size(), 2);
        ChatWindow w(directChat());
        QCOMPARE(bubbleTexts(w.model()),
                 (QStringList{"🔒 (çözülemedi)", "<b>kalın</b> <a href=\"x\">https://örnek.tr</a>"}));
        // The bubble is as wide as the literal text, markup included.
        const int row =
            rowOfText(w.model(), QStringLiteral("<b>kalın</b> <a href=\"x\">https://örnek.tr</a>"));
        const BubbleGeometry g = w.view()->bubbleDelegate()->geometry(w.model()->rows()[row], 400);
        QVERIFY(g.body.width() >
                QFontMetrics(theme::font(15)).horizontalAdvance(QStringLiteral("kalın https://örnek.tr")));
        QVERIFY(!g.sender.isNull());
        QVERIFY(!g.quote.isNull());
        shoot(w.screen, QStringLiteral("chat_literal_texts"));
    }

    void encryptedAttachmentsOpen()
    {
        env.connect();
        const QByteArray picture = pngBytes(Qt::red);
        const QByteArray pdf = QByteArrayLiteral("%PDF-1.4 gizli rapor");
        const QByteArray voice(1200, 'v');
        server()->send(historyEvent(
            directChat(),
            json::array({sealedFile(QStringLiteral("/files/a.png"), QStringLiteral("a.png"), picture, 1),
                         sealedFile(QStringLiteral("/files/r.pdf"), QStringLiteral("rapor.pdf"), pdf, 2),
                         sealedFile(QStringLiteral("/files/s.m4a"), QStringLiteral("ses.m4a"), voice, 3)})));
        QTRY_COMPARE(svc().history.value(directChat().key()).size(), 3);
        ChatWindow w(directChat());
        ChatHistoryModel *m = w.model();

        // The picture is fetched, decrypted and shown; a click opens it full screen.
        const int pic = rowOfText(m, QStringLiteral("a.png"));
        bubbleCentre(w.view(), pic);
        QTRY_VERIFY(m->picture(*m->rows()[pic].msg).state == ChatHistoryModel::Picture::State::Ready);
        // Red read back from the shown picture proves its cipher bytes were decrypted, not drawn
        // as they came.
        QCOMPARE(m->picture(*m->rows()[pic].msg).image.pixelColor(2, 2), QColor(Qt::red));
        settle();
        QTest::mouseClick(w.view()->viewport(), Qt::LeftButton, {}, w.view()->bodyRect(pic).center());
        QTRY_VERIFY(qobject_cast<FullImage *>(w.nav()->top()));
        auto *full = qobject_cast<FullImage *>(w.nav()->top());
        QVERIFY(full->view()->hasImage());
        full->view()->zoomAt(QPointF(50, 50), 10);
        // A factor of 10 in one step goes past the viewer's limit, so the zoom stops at
        // `kMaxZoom`.
        QCOMPARE(full->view()->zoom(), ZoomView::kMaxZoom);
        full->back();
        settle();

        // The file opens as a decrypted local copy.
        const int file = rowOfText(m, QStringLiteral("rapor.pdf"));
        QTest::mouseClick(w.view()->viewport(), Qt::LeftButton, {}, bubbleCentre(w.view(), file));
        QTRY_COMPARE(env.media.opener->fileBytes.size(), 1);
        QCOMPARE(env.media.opener->fileBytes.first(), pdf);
        // The document was handed over as a local copy of plain bytes, never as a web address.
        QVERIFY(env.media.opener->urls.isEmpty());

        // The voice note plays from a decrypted copy; a second tap stops it.
        const int note = rowOfText(m, QStringLiteral("ses.m4a"));
        QTest::mouseClick(w.view()->viewport(), Qt::LeftButton, {}, w.view()->bodyRect(note).center());
        QTRY_VERIFY(w.screen->playingUrl().has_value());
        QCOMPARE(lastPlayedBytes(), voice);
        QTest::mouseClick(w.view()->viewport(), Qt::LeftButton, {}, w.view()->bodyRect(note).center());
        // Stopping is checked at once, without waiting, and the player's log ends with a stop.
        QVERIFY(!w.screen->playingUrl());
        QCOMPARE(playerLog().last(), QStringLiteral("stop"));
    }

    void everyBubbleKind()
    {
        env.connect();
        const QDate today = QDate::currentDate();
        const auto at = [&](int h, int m) { return QDateTime(today, QTime(h, m)).toString(Qt::ISODate); };
        json quoted = item(2, "snd", QStringLiteral("Evet, saat üçte görüşelim."), at(9, 12));
        quoted["quote"] = {{"text", "Yarın toplantı var mı? Saat kaçta başlıyor, bilen var mı?"}};
        quoted["delivered"] = true;
        json starred = item(3, "rcv", QStringLiteral("Harika, görüşürüz 👋"), at(9, 14));
        starred["starred"] = true;
        starred["reactions"] = json::array({{{"emoji", "👍"}, {"count", 2}, {"mine", true}},
                                            {{"emoji", "😂"}, {"count", 1}, {"mine", false}}});
        json picture = sealedFile(QStringLiteral("/files/k.png"), QStringLiteral("kedi.png"),
                                  pngBytes(QColor(0xE5, 0x7A, 0x35), 200, 130), 4);
        picture["ts"] = at(9, 20).toStdString();
        json voice =
            sealedFile(QStringLiteral("/files/n.m4a"), QStringLiteral("not.m4a"), QByteArray(900, 'n'), 5);
        json file = sealedFile(QStringLiteral("/files/b.pdf"), QStringLiteral("Bütçe 2027.pdf"), "%PDF", 6);
        json plainSent = item(7, "snd", QString(), at(9, 30));
        plainSent["file"] = {{"name", "sunum.pptx"}, {"url", "/files/s.pptx"}};
        server()->send(
            historyEvent(directChat(), json::array({item(1, "rcv", QStringLiteral("Günaydın!"), at(9, 10)),
                                                    quoted, starred, picture, voice, file, plainSent})));
        QTRY_COMPARE(svc().history.value(directChat().key()).size(), 7);
        // Going offline for one call makes `sendText` leave a pending message. Restoring the flag
        // and clearing the outbox keeps that message from being sent, so it stays drawn as
        // waiting.
        svc().connected = false;
        svc().sendText(directChat(), QStringLiteral("Bağlantı gelince gider"));
        svc().connected = true;
        svc().outbox.clear();
        MsgOptions up;
        up.fileName = QStringLiteral("rapor.pdf");
        up.uploading = true;
        // Adds an own placeholder that is still uploading a file with no bytes, so its bubble
        // shows the upload state.
        svc().addOptimistic(directChat(),
                            std::make_shared<Msg>(QStringLiteral("snd"), QString(), at(9, 40), up));
        // A tall 460×1100 window so every kind fits in one screenshot.
        ChatWindow w(directChat(), 460, 1100);
        const int pic = rowOfText(w.model(), QStringLiteral("kedi.png"));
        QTRY_VERIFY(w.model()->picture(*w.model()->rows()[pic].msg).state ==
                    ChatHistoryModel::Picture::State::Ready);
        // Scrolls to the end once the picture is in, since its arrival changes row heights.
        w.screen->_scrollToEnd();
        settle();
        shoot(w.screen, QStringLiteral("chat_direct_every_bubble"));
    }

    void undecryptableAttachments()
    {
        env.connect();
        // Sealed for someone else: nothing opens, the picture falls back to its chip.
        json pic = sealedFile(QStringLiteral("/files/b.png"), QStringLiteral("b.png"), pngBytes(Qt::blue), 1);
        json voice =
            sealedFile(QStringLiteral("/files/v.m4a"), QStringLiteral("v.m4a"), QByteArray(900, 'x'), 2);
        svc().pubkeys.insert(kPeer, env.myPub()); // not the sender's key
        server()->send(historyEvent(directChat(), json::array({pic, voice})));
        QTRY_COMPARE(svc().history.value(directChat().key()).size(), 2);
        svc().pubkeys.insert(kPeer, env.myPub());
        ChatWindow w(directChat());
        SnackLog log(w.frame->snacks());
        ChatHistoryModel *m = w.model();
        const int row = rowOfText(m, QStringLiteral("b.png"));
        bubbleCentre(w.view(), row);
        // Decryption fails, so the picture state ends as Failed and the bubble content becomes a
        // file chip.
        QTRY_VERIFY(m->picture(*m->rows()[row].msg).state == ChatHistoryModel::Picture::State::Failed);
        const BubbleGeometry g = w.view()->bubbleDelegate()->geometry(m->rows()[row], 400);
        QCOMPARE(g.content, BubbleGeometry::Content::FileChip);
        QTest::mouseClick(w.view()->viewport(), Qt::LeftButton, {},
                          w.view()->bodyRect(rowOfText(m, QStringLiteral("v.m4a"))).center());
        // The voice note cannot be opened; a snack says so and nothing plays.
        QTRY_VERIFY(log.has(QStringLiteral("Ses çözülemedi")));
        QVERIFY(!w.screen->playingUrl());
    }

    // --- the composer ---

    void enterKeys_data()
    {
        QTest::addColumn<bool>("enterSends");
        QTest::addColumn<int>("mods");
        QTest::addColumn<bool>("sends");
        QTest::newRow("on: Enter sends") << true << int(Qt::NoModifier) << true;
        QTest::newRow("on: Shift+Enter breaks the line") << true << int(Qt::ShiftModifier) << false;
        QTest::newRow("off: Enter breaks the line") << false << int(Qt::NoModifier) << false;
        QTest::newRow("off: Ctrl+Enter sends") << false << int(Qt::ControlModifier) << true;
    }
    void enterKeys()
    {
        QFETCH(bool, enterSends);
        QFETCH(int, mods);
        QFETCH(bool, sends);
        // The setting changed here is put back to true by `cleanup`.
        settings().setBool(QStringLiteral("chat.enterSend"), enterSends);
        env.connect();
        const Chat ali(QStringLiteral("direct"), kPlainPeer, QStringLiteral("Ali"));
        ChatWindow w(ali);
        ComposerField *field = w.composer()->field();
        field->setFocus();
        typeText(field, QStringLiteral("birinci"));
        QTest::keyClick(field, Qt::Key_Return, Qt::KeyboardModifiers(mods));
        if (sends) {
            const auto sent = server()->waitForFrame(QStringLiteral("send"));
            QVERIFY(sent);
            QCOMPARE(sent->json["text"], "birinci");
            QVERIFY(field->text().isEmpty());
            return;
        }
        // A key that does not send inserts a line break into the field instead.
        QCOMPARE(field->text(), QStringLiteral("birinci\n"));
        typeText(field, QStringLiteral("ikinci"));
        QCOMPARE(field->text(), QStringLiteral("birinci\nikinci"));
        // Sending a frame and letting the event loop settle gives any send caused by the key time
        // to appear before the check that none went out.
        server()->send({{"t", "ping-probe"}});
        settle();
        QVERIFY(server()->framesOfType(QStringLiteral("send")).isEmpty());
        // The key that sends in this mode sends both lines.
        QTest::keyClick(field, Qt::Key_Return, enterSends ? Qt::NoModifier : Qt::ControlModifier);
        const auto sent = server()->waitForFrame(QStringLiteral("send"));
        QVERIFY(sent);
        QCOMPARE(sent->json["text"], "birinci\nikinci");
    }

    void fieldGrowsToFiveLinesThenScrolls()
    {
        env.connect();
        ChatWindow w(directChat());
        ComposerField *field = w.composer()->field();
        field->setFocus();
        const int oneLine = field->height();
        QCOMPARE(oneLine, ComposerField::kMinHeight);
        QStringList lines;
        QList<int> heights;
        // Lines after the first are started with Shift+Return, which breaks the line while Enter
        // sends.
        for (int i = 1; i <= 7; ++i) {
            if (i > 1)
                QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
            lines << QStringLiteral("satır %1").arg(i);
            typeText(field, lines.last());
            settle();
            heights << field->height();
            if (i == 3)
                shoot(w.screen, QStringLiteral("chat_composer_multiline"));
        }
        // `heights[0]` is one line and `heights[4]` is five, so the field grew both from one to
        // two lines and from four to five.
        QVERIFY2(heights[1] > heights[0] && heights[4] > heights[3], qPrintable(QString::number(heights[4])));
        // From the fifth line on it stays as tall and scrolls instead.
        QCOMPARE(heights[5], heights[4]);
        QCOMPARE(heights[6], heights[4]);
        // The sixth and seventh lines are reached by scrolling; the scroll bar has a range only
        // because the text is taller than the field.
        QVERIFY(field->verticalScrollBar()->maximum() > 0);
        // Plain Return sends, since `cleanup` leaves `chat.enterSend` on; the test contact is
        // keyed, so bob has to decrypt the frame.
        QTest::keyClick(field, Qt::Key_Return);
        const auto sent = server()->waitForFrame(QStringLiteral("send"));
        QVERIFY(sent);
        QCOMPARE(env.bob->decrypt(QString::fromStdString(sent->json["text"].get<std::string>()),
                                  QString::fromStdString(sent->json["nonce"].get<std::string>()),
                                  env.myPub()),
                 lines.join(QLatin1Char('\n')));
        QTRY_COMPARE(field->height(), oneLine);
    }

    void textOfAnyLengthGoesOutWhole()
    {
        env.connect();
        const Chat ali(QStringLiteral("direct"), kPlainPeer, QStringLiteral("Ali"));
        ChatWindow w(ali);
        const QString longText = QString(40000, QLatin1Char('x')) + QStringLiteral("son");
        w.composer()->field()->setText(longText);
        click(w.composer()->sendButton());
        const auto sent = server()->waitForFrame(QStringLiteral("send"));
        QVERIFY(sent);
        QCOMPARE(QString::fromStdString(sent->json["text"].get<std::string>()), longText);
    }

    void lineBreaksShowInBubbles()
    {
        env.connect();
        server()->send(
            historyEvent(directChat(), json::array({item(1, "rcv", QStringLiteral("bir iki üç")),
                                                    item(2, "rcv", QStringLiteral("bir\niki\r\nüç"))})));
        QTRY_COMPARE(svc().history.value(directChat().key()).size(), 2);
        ChatWindow w(directChat());
        BubbleDelegate *d = w.view()->bubbleDelegate();
        const int one =
            d->geometry(w.model()->rows()[rowOfText(w.model(), QStringLiteral("bir iki üç"))], 400)
                .body.height();
        const int three =
            d->geometry(w.model()->rows()[rowOfText(w.model(), QStringLiteral("bir\niki\r\nüç"))], 400)
                .body.height();
        // Three lines must be at least three single lines tall, less 3 px for rounding; with a
        // one-line body of 20 px, the three-line body must reach 57 px.
        QVERIFY2(three >= 3 * one - 3, qPrintable(QStringLiteral("%1 %2").arg(one).arg(three)));
    }

    // --- where the list stays ---

    void listStaysWhereTheReaderIs()
    {
        env.connect();
        json items = json::array();
        for (int i = 1; i <= 60; ++i)
            items.push_back(item(100 + i, i % 3 ? "rcv" : "snd", QStringLiteral("mesaj %1").arg(i)));
        server()->send(historyEvent(directChat(), items));
        QTRY_COMPARE(svc().history.value(directChat().key()).size(), 60);
        ChatWindow w(directChat());
        ChatHistoryView *v = w.view();
        QScrollBar *bar = v->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());

        // Reading older messages: nothing the service does moves them.
        bar->setValue(bar->maximum() / 3);
        settle();
        // The row under the top edge of the list is the reader's anchor.
        const int first = v->indexAt(QPoint(20, 2)).row();
        QVERIFY(first >= 0);
        // The anchor is remembered by key, not row number, because rows shift when older messages
        // are put in front.
        const QString key = w.model()->rows()[first].key;
        const int top = v->visualRect(w.model()->index(first)).top();
        const auto anchorTop = [&] {
            return v->visualRect(w.model()->index(w.model()->indexOfKey(key))).top();
        };
        server()->send(messageEvent(directChat(), item(200, "rcv", QStringLiteral("yeni gelen"))));
        QTRY_COMPARE(bubbleTexts(w.model()).last(), QStringLiteral("yeni gelen"));
        settle();
        QCOMPARE(anchorTop(), top);
        // Item 103 is the third item, one of the user's own, so the delivery changes a drawn
        // bubble.
        server()->send({{"t", "delivered"}, {"chatKind", "direct"}, {"chatId", kPeer}, {"itemId", 102 + 1}});
        server()->send({{"t", "reaction"},
                        {"chatKind", "direct"},
                        {"chatId", kPeer},
                        {"itemId", 110},
                        {"emoji", "👍"},
                        {"add", true}});
        // History index 9 is item 110 (101 plus 9), the one the reaction names.
        QTRY_VERIFY(!svc().history.value(directChat().key())[9]->reactions().empty());
        settle();
        QCOMPARE(anchorTop(), top);
        // Older messages put in front keep the reader's row in place too.
        json older = json::array();
        for (int i = 1; i <= 5; ++i)
            older.push_back(item(i, "rcv", QStringLiteral("eski %1").arg(i)));
        // The older frame repeats the 60 items and item 200 after five new ones, so only the front
        // of the list grows.
        for (const json &it : items)
            older.push_back(it);
        older.push_back(item(200, "rcv", QStringLiteral("yeni gelen")));
        server()->send(historyEvent(directChat(), older));
        QTRY_COMPARE(bubbleTexts(w.model()).first(), QStringLiteral("eski 1"));
        settle();
        QCOMPARE(anchorTop(), top);
        // With rows put in front, the reader's position is no longer at the end.
        QVERIFY(bar->value() < bar->maximum());

        // At the end, the list follows what comes in.
        bar->setValue(bar->maximum());
        settle();
        server()->send(messageEvent(directChat(), item(201, "rcv", QStringLiteral("en yeni"))));
        QTRY_COMPARE(bubbleTexts(w.model()).last(), QStringLiteral("en yeni"));
        QTRY_COMPARE(bar->value(), bar->maximum());
        // The newest row fits inside the viewport and is not cut off at the bottom.
        const QRect lastRow = v->visualRect(w.model()->index(w.model()->rowCount() - 1));
        QVERIFY(lastRow.bottom() <= v->viewport()->height());

        // The user's own send jumps to the end from anywhere.
        bar->setValue(0);
        settle();
        // Sent from the top of the list; the bar must reach the end even though the reader had
        // scrolled away.
        typeText(w.composer()->field(), QStringLiteral("benden"));
        click(w.composer()->sendButton());
        QTRY_COMPARE(bar->value(), bar->maximum());

        // So does clearing a search.
        w.screen->toggleSearch();
        typeText(w.screen->searchField(), QStringLiteral("mesaj"));
        settle();
        // Scrolling to the top while filtered must not stop clearing the search from returning to
        // the end.
        bar->setValue(0);
        settle();
        w.screen->toggleSearch();
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
    }

    // --- pictures ---

    void galleryAndFullScreenShowWhatTheChatShowed()
    {
        env.connect();
        env.files.insert(QStringLiteral("/files/p.png"),
                         HttpResponse::text(pngBytes(Qt::green), 200, "image/png"));
        json plain = item(1, "rcv", QString());
        plain["file"] = {{"name", "bahce.png"}, {"url", "/files/p.png"}};
        json sealed =
            sealedFile(QStringLiteral("/files/s.png"), QStringLiteral("gizli.png"), pngBytes(Qt::magenta), 2);
        server()->send(historyEvent(directChat(), json::array({plain, sealed})));
        QTRY_COMPARE(svc().history.value(directChat().key()).size(), 2);
        ChatWindow w(directChat());
        ChatHistoryModel *m = w.model();
        for (const QString &name : {QStringLiteral("bahce.png"), QStringLiteral("gizli.png")}) {
            const int row = rowOfText(m, name);
            bubbleCentre(w.view(), row);
            QTRY_VERIFY(m->picture(*m->rows()[row].msg).state == ChatHistoryModel::Picture::State::Ready);
        }
        // The server is gone: the gallery and the full screen show what the chat has.
        env.files.clear();
        auto *gallery = new MediaGalleryScreen(directChat());
        w.nav()->push(gallery);
        settle();
        QCOMPARE(gallery->model()->rowCount(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(gallery->model()->state(i), GalleryModel::State::Ready);
            QVERIFY(!gallery->model()->thumb(i).isNull());
        }
        // Index 1 holds the green plain picture, item 1, so the newer sealed picture comes first
        // in the gallery.
        QCOMPARE(gallery->model()->thumb(1).pixelColor(1, 1), QColor(Qt::green));
        gallery->openCell(1);
        QTRY_VERIFY(qobject_cast<FullImage *>(w.nav()->top()));
        auto *full = qobject_cast<FullImage *>(w.nav()->top());
        QVERIFY(full->view()->hasImage());
        // The full screen opens the plain picture from what is held, without a failure, though its
        // path is no longer served.
        QVERIFY(!full->view()->isFailed());
    }

    void uploadPreviewBelongsToItsOwnMessage()
    {
        const Chat ali(QStringLiteral("direct"), kPlainPeer, QStringLiteral("Ali"));
        ChatWindow w(ali);
        const auto options = [&](const QColor &c) {
            MsgOptions o;
            o.fileName = QStringLiteral("foto.png");
            o.uploading = true;
            o.localBytes = pngBytes(c);
            return o;
        };
        // A new placeholder made where a freed one lay shows its own picture:
        // both records are put in one place on purpose.
        alignas(Msg) static unsigned char spot[sizeof(Msg)];
        const auto inSpot = [&](const QColor &c) {
            // The deleter only runs the destructor, since the storage is static and was never
            // allocated on the heap.
            return MsgPtr(new (spot) Msg(QStringLiteral("snd"), QString(), std::nullopt, options(c)),
                          [](Msg *m) { m->~Msg(); });
        };
        MsgPtr a = inSpot(Qt::red);
        QCOMPARE(w.model()->localPreview(a).pixelColor(1, 1), QColor(Qt::red));
        // Destroys the first record and frees the spot before the second is built there.
        a.reset();
        const MsgPtr b = inSpot(Qt::blue);
        // Confirms the second record really shares the first one's address.
        QCOMPARE(static_cast<void *>(b.get()), static_cast<void *>(spot));
        QCOMPARE(w.model()->localPreview(b).pixelColor(1, 1), QColor(Qt::blue));
    }

    void spinnersTurnWhileLoading()
    {
        env.connect();
        HttpResponse slow = HttpResponse::text(pngBytes(Qt::yellow), 200, "image/png");
        // The delay keeps the picture loading long enough for the angle to be seen changing.
        slow.delayMs = 1500;
        env.files.insert(QStringLiteral("/files/yavas.png"), slow);
        json pic = item(1, "rcv", QString());
        pic["file"] = {{"name", "yavas.png"}, {"url", "/files/yavas.png"}};
        server()->send(historyEvent(directChat(), json::array({pic})));
        QTRY_COMPARE(svc().history.value(directChat().key()).size(), 1);
        ChatWindow w(directChat());
        SpinDriver *spin = w.view()->spinDriver();
        QTRY_VERIFY(spin->isTurning());
        const int angle = spin->angle();
        // A changed angle shows the spinner is animated, not only flagged as turning.
        QTRY_VERIFY(spin->angle() != angle);
        // Once the picture is there, nothing turns and the timer stops.
        QTRY_VERIFY_WITH_TIMEOUT(w.model()->picture(*w.model()->rows().last().msg).state ==
                                     ChatHistoryModel::Picture::State::Ready,
                                 10000);
        QTRY_VERIFY(!spin->isTurning());

        // The gallery's cells turn theirs as well.
        PictureCache::instance()._reset();
        auto *gallery = new MediaGalleryScreen(directChat());
        w.nav()->push(gallery);
        QTRY_VERIFY(gallery->cellSpinner()->isTurning());
        const int cellAngle = gallery->cellSpinner()->angle();
        QTRY_VERIFY(gallery->cellSpinner()->angle() != cellAngle);
        QTRY_VERIFY_WITH_TIMEOUT(gallery->model()->state(0) == GalleryModel::State::Ready, 10000);
        QTRY_VERIFY(!gallery->cellSpinner()->isTurning());
    }

    // A covered page's spinners stop and start again when it is shown.
    void spinnersStopUnderAnotherPage_data()
    {
        QTest::addColumn<bool>("gallery");
        QTest::newRow("chat") << false;
        QTest::newRow("gallery") << true;
    }
    // A picture that is never answered keeps the spinner turning. Covering its page, whether the
    // chat or the gallery, stops it, and uncovering starts it again.
    void spinnersStopUnderAnotherPage()
    {
        QFETCH(bool, gallery);
        env.connect();
        HttpResponse never;
        // A held response never completes, so the picture stays loading for the whole test.
        never.hold = true;
        env.files.insert(QStringLiteral("/files/hic.png"), never);
        json pic = item(1, "rcv", QString());
        pic["file"] = {{"name", "hic.png"}, {"url", "/files/hic.png"}};
        server()->send(historyEvent(directChat(), json::array({pic})));
        QTRY_COMPARE(svc().history.value(directChat().key()).size(), 1);
        ChatWindow w(directChat());
        SpinDriver *spin = w.view()->spinDriver();
        if (gallery) {
            auto *g = new MediaGalleryScreen(directChat());
            w.nav()->push(g);
            spin = g->cellSpinner();
        }
        QTRY_VERIFY(spin->isTurning());
        // A bare page pushed on top covers the one whose spinner is checked.
        w.nav()->push(new Page(QStringLiteral("üstte")));
        QTRY_VERIFY(!spin->isTurning());
        w.nav()->pop();
        QTRY_VERIFY(spin->isTurning());
        const int angle = spin->angle();
        QTRY_VERIFY(spin->angle() != angle);
    }

    // The chat pictures of the account go with its session (sign-out too).
    void picturesGoWithTheSession()
    {
        env.connect();
        env.files.insert(QStringLiteral("/files/oturum.png"),
                         HttpResponse::text(pngBytes(Qt::green), 200, "image/png"));
        json pic = item(1, "rcv", QString());
        pic["file"] = {{"name", "oturum.png"}, {"url", "/files/oturum.png"}};
        server()->send(historyEvent(directChat(), json::array({pic})));
        QTRY_COMPARE(svc().history.value(directChat().key()).size(), 1);
        {
            ChatWindow w(directChat());
            QTRY_VERIFY_WITH_TIMEOUT(PictureCache::instance().stateOf(QStringLiteral("/files/oturum.png")) ==
                                         PictureCache::State::Ready,
                                     10000);
        }
        // The window is gone, but the cache still holds the preview, so it outlives the window and
        // is emptied only by the session.
        QVERIFY(PictureCache::instance().previewBytes() > 0);
        svc().endSession();
        QVERIFY(PictureCache::instance().stateOf(QStringLiteral("/files/oturum.png")) !=
                PictureCache::State::Ready);
        QCOMPARE(PictureCache::instance().previewBytes(), qint64(0));
        QVERIFY(PictureCache::instance().preview(QStringLiteral("/files/oturum.png")).isNull());
    }

    void plainFileThatCannotBeOpenedSaysSo()
    {
        env.connect();
        json file = item(1, "rcv", QString());
        file["file"] = {{"name", "kayip.pdf"}, {"url", "/files/kayip.pdf"}}; // the server answers 404
        server()->send(historyEvent(directChat(), json::array({file})));
        QTRY_COMPARE(svc().history.value(directChat().key()).size(), 1);
        ChatWindow w(directChat());
        SnackLog log(w.frame->snacks());
        QTest::mouseClick(w.view()->viewport(), Qt::LeftButton, {},
                          bubbleCentre(w.view(), rowOfText(w.model(), QStringLiteral("kayip.pdf"))));
        QTRY_VERIFY(log.has(QStringLiteral("Dosya açılamadı")));
        QVERIFY(env.media.opener->fileBytes.isEmpty());
    }
};

// The generated moc file is included after this, because the `Q_OBJECT` class is declared in this
// source file.
TIVU_TEST_MAIN(TestChatScreen)
#include "tst_screen.moc"
