// Message and chat actions against the fake server: the message menu (right-
// click, the menu key, Escape), reactions, star, copy, reply, both delete
// modes, forwarding (also offline and with nothing to forward), the
// disappearing-message dialog, calls, and the media gallery.
#include "messaging/chat_test_util.h"

#include "core/app_state.h"
#include "messaging/chat/chat_header.h"
#include "messaging/chat/full_image.h"
#include "messaging/chat/media_gallery_screen.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/routes.h"
#include "ui/style/palette.h"
#include "ui/widgets/chat_row_delegate.h"
#include "ui/widgets/icon_button.h"

#include <QApplication>

#include <QBuffer>
#include <QRegularExpression>

using namespace tivu;
using namespace tivu::test;

// Drives a chat window against the fake server held by env. env.start runs once, env.reset before
// each test, and cleanup clears the route hooks and call flags and then calls env.finish, so no
// test sees another's state.
class TestChatActions : public QObject
{
    Q_OBJECT

    ChatEnv env;
    FakeServer *server() const { return env.server(); }

    // A history: a sent text with the user's 👍, a received text and a received file.
    std::unique_ptr<ChatWindow> openWithHistory()
    {
        // The history holds 5: a sent, delivered "benim" with a 👍 of the user's (count 2) and
        // someone else's 😮 (count 1). Then 6: received "senin". Then 7: a received file. Then 8: a
        // received item with neither text nor file.
        env.connect();
        json mine = item(5, "snd", QStringLiteral("benim"));
        mine["reactions"] = json::array({{{"emoji", "👍"}, {"count", 2}, {"mine", true}},
                                         {{"emoji", "😮"}, {"count", 1}, {"mine", false}}});
        mine["delivered"] = true;
        json file = item(7, "rcv", QString());
        file["file"] = {{"name", "rapor.pdf"}, {"url", "/files/r.pdf"}};
        server()->send(historyEvent(directChat(), json::array({mine, item(6, "rcv", QStringLiteral("senin")),
                                                               file, item(8, "rcv", QString())})));
        // QTRY_COMPARE returns on failure with a bare return. The void lambda gives that return a
        // function it can compile in, while this helper returns a window.
        [&] { QTRY_COMPARE(svc().history.value(directChat().key()).size(), 4); }();
        auto w = std::make_unique<ChatWindow>(directChat());
        // Frames from connecting and loading are cleared, so a later waitForFrame sees only what
        // the test itself caused.
        server()->clearFrames();
        return w;
    }

    // True only when exactly one overlay is open after the right-click. A message that opens no
    // menu gives false, and callers check that with QVERIFY.
    bool openMenu(ChatWindow &w, const QString &text)
    {
        const int row = rowOfText(w.model(), text);
        rightClick(w.view()->viewport(), bubbleCentre(w.view(), row));
        return w.overlays()->count() == 1;
    }

    static QByteArray png(const QColor &c)
    {
        // A 24×24 image of one colour, encoded as PNG into memory, so each gallery picture differs
        // only by its colour.
        QImage img(24, 24, QImage::Format_RGB32);
        img.fill(c);
        QByteArray b;
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        return b;
    }

private Q_SLOTS:
    void initTestCase() { env.start(this); }
    void init() { env.reset(); }
    void cleanup()
    {
        // Hooks set by a test are replaced with a default Routes, so a lambda that captured a
        // test's local list cannot outlive it.
        routes() = Routes{};
        // The call flags are global and set by the call test; clearing them keeps the next test
        // from starting inside a call.
        inCall = inGroupCall = false;
        env.finish();
    }

    void menuEntriesByMessage()
    {
        auto w = openWithHistory();
        QVERIFY(openMenu(*w, QStringLiteral("benim")));
        // The user's own sent text must offer all six entries, including delete for everyone. t
        // doubles as the failure message.
        for (const char *t : {"Yanıtla", "İlet", "Kopyala", "Yıldızla", "Bende sil", "Herkeste sil"})
            QVERIFY2(sheetRow(w->overlays(), QString::fromUtf8(t)), t);
        shoot(w->screen, QStringLiteral("chat_menu"));
        QTest::keyClick(w->overlays()->top(), Qt::Key_Escape);
        QTRY_COMPARE(w->overlays()->count(), 0);

        // A received attachment: no copy, no delete for everyone.
        QVERIFY(openMenu(*w, QStringLiteral("rapor.pdf")));
        // On a received attachment, delete for oneself stays, while copy and delete for everyone
        // are absent.
        QVERIFY(sheetRow(w->overlays(), QStringLiteral("Bende sil")));
        QVERIFY(!sheetRow(w->overlays(), QStringLiteral("Kopyala")));
        QVERIFY(!sheetRow(w->overlays(), QStringLiteral("Herkeste sil")));
        QTest::keyClick(w->overlays()->top(), Qt::Key_Escape);
        QTRY_COMPARE(w->overlays()->count(), 0);

        // The menu key opens the menu of the current message.
        w->view()->setCurrentIndex(w->model()->index(rowOfText(w->model(), QStringLiteral("senin"))));
        // The menu key opens the sheet for the list's current index without any mouse position. A
        // received text again lacks delete for everyone.
        QTest::keyClick(w->view(), Qt::Key_Menu);
        QCOMPARE(w->overlays()->count(), 1);
        QVERIFY(!sheetRow(w->overlays(), QStringLiteral("Herkeste sil")));
        QTest::keyClick(w->overlays()->top(), Qt::Key_Escape);
        QTRY_COMPARE(w->overlays()->count(), 0);

        // A text waiting in the outbox has no id and opens no menu.
        svc().connected = false;
        // While disconnected the text goes to the outbox and shows as a row without a server id.
        // Reconnecting first lets the row be found by text.
        svc().sendText(directChat(), QStringLiteral("bekleyen"));
        svc().connected = true;
        QTRY_VERIFY(rowOfText(w->model(), QStringLiteral("bekleyen")) >= 0);
        QVERIFY(!openMenu(*w, QStringLiteral("bekleyen")));
        // The queued text is emptied here so it is not left in the outbox.
        svc().outbox.clear();
    }

    // Keyboard alone: Tab into the list, the arrows move the ringed bubble,
    // Enter opens its menu, and the menu's reply goes back to the field.
    void keyboardRepliesThroughTheMenu_data()
    {
        // Each row opens the menu with a different key on the current bubble; the rest of the test
        // is the same.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void keyboardRepliesThroughTheMenu()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        auto w = openWithHistory();
        // Focus moves only inside an active window, so activation is awaited before any key is
        // sent.
        w->frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w->frame.get()));
        // Sends each key to whatever holds focus at that moment, so the key follows focus as it
        // moves. A QVERIFY failure here leaves only the lambda.
        const auto press = [](int k, int m = Qt::NoModifier) {
            QWidget *f = QApplication::focusWidget();
            QVERIFY(f);
            QTest::keyClick(f, Qt::Key(k), Qt::KeyboardModifiers(m));
        };
        w->composer()->field()->setFocus(Qt::TabFocusReason);
        // Backtab at most 20 times from the text field. If focus never reaches the list, the loop
        // ends and the QCOMPARE reports it.
        for (int i = 0; i < 20 && QApplication::focusWidget() != w->view(); ++i)
            press(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), w->view());
        // The newest message is current, drawn with the ring.
        int newest = w->model()->rows().size() - 1;
        // Rows without a msg are skipped, so newest is the last real message (id 8 here).
        while (newest > 0 && !w->model()->rows()[newest].msg)
            --newest;
        QCOMPARE(w->view()->currentIndex().row(), newest);
        const QImage before = w->view()->viewport()->grab().toImage();
        // The ring lies 3 px outside the bubble. One pixel inside the enlarged rect's top edge, at
        // the middle, must be the primary colour.
        const QRect ring = w->view()->bubbleRect(w->view()->currentIndex().row()).adjusted(-3, -3, 3, 3);
        QCOMPARE(before.pixelColor(ring.center().x(), ring.top() + 1), palette::primary);

        // Up past the file to "senin".
        press(Qt::Key_Up);
        // From id 8, two Ups pass the file (id 7) and land on "senin" (id 6).
        press(Qt::Key_Up);
        QCOMPARE(w->view()->currentIndex().row(), rowOfText(w->model(), QStringLiteral("senin")));
        press(key, mods);
        QCOMPARE(w->overlays()->count(), 1);
        QVERIFY(sheetRow(w->overlays(), QStringLiteral("Yanıtla")));
        // Tab at most 20 times until the reply row of the sheet has focus.
        for (int i = 0;
             i < 20 && QApplication::focusWidget() != sheetRow(w->overlays(), QStringLiteral("Yanıtla")); ++i)
            press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), sheetRow(w->overlays(), QStringLiteral("Yanıtla")));
        // Activating reply closes the sheet, sets the quoted message and returns focus to the
        // field. The typed "tamam" and Return then send it.
        press(Qt::Key_Return);
        QTRY_COMPARE(w->overlays()->count(), 0);
        QVERIFY(w->composer()->replyTo());
        QTRY_COMPARE(QApplication::focusWidget(), w->composer()->field());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("tamam"));
        press(Qt::Key_Return);
        const auto sent = server()->waitForFrame(QStringLiteral("send"));
        // The sent frame must quote item 6, the message picked with the keyboard.
        QVERIFY(sent);
        // Sealed for the peer; the quote names the message chosen by keyboard.
        QCOMPARE(sent->json.value("quotedItemId", 0), 6);
    }

    // The header's parts take Tab in their order on screen, and the name
    // shows the ring; in the menu a focused reaction has the ring, not the
    // ground that marks the user's own.
    void focusMarksInTheHeaderAndReactions()
    {
        // Tab order is checked against the left-to-right screen order of the bar's visible,
        // tab-focusable children.
        auto w = openWithHistory();
        w->frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w->frame.get()));
        AppBar *bar = w->screen->appBar();
        QList<QWidget *> parts;
        for (QWidget *c : bar->findChildren<QWidget *>())
            if ((c->focusPolicy() & Qt::TabFocus) && c->isVisible())
                parts << c;
        QVERIFY(parts.size() >= 3);
        // Each child's origin is mapped into the bar's coordinates, so widgets nested at different
        // depths compare on one axis.
        std::sort(parts.begin(), parts.end(), [bar](QWidget *a, QWidget *b) {
            return a->mapTo(bar, QPoint()).x() < b->mapTo(bar, QPoint()).x();
        });
        parts.first()->setFocus(Qt::TabFocusReason);
        for (int i = 1; i < parts.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), parts[i]);
        }
        auto *header = bar->findChild<ChatHeader *>();
        QVERIFY(header);
        header->setFocus(Qt::TabFocusReason);
        // The focused header shows the ring: the pixel at x 1, mid-height, is the primary colour.
        QCOMPARE(header->grab().toImage().pixelColor(1, header->height() / 2), palette::primary);

        QVERIFY(openMenu(*w, QStringLiteral("benim")));
        const auto emoji = [&w](const QString &e) -> QAbstractButton * {
            for (QAbstractButton *c : w->overlays()->top()->findChildren<QAbstractButton *>())
                if (c->text() == e)
                    return c;
            return nullptr;
        };
        QAbstractButton *heart = emoji(QStringLiteral("❤️"));
        QAbstractButton *laugh = emoji(QStringLiteral("😂"));
        QAbstractButton *mine = emoji(QStringLiteral("👍"));
        QVERIFY(heart && laugh && mine);
        heart->setFocus(Qt::TabFocusReason);
        // The point 6 px in, at mid-height, samples a reaction button's ground. The focused ❤️
        // must match the unfocused 😂, since neither is the user's, and must differ from 👍, which
        // is marked as the user's own.
        const QPoint ground(6, heart->height() / 2);
        const QImage focused = heart->grab().toImage();
        QCOMPARE(focused.pixelColor(ground), laugh->grab().toImage().pixelColor(ground));
        QVERIFY(focused.pixelColor(ground) != mine->grab().toImage().pixelColor(ground));
        QCOMPARE(focused.pixelColor(1, heart->height() / 2), palette::primary);
    }

    void reactions_data()
    {
        QTest::addColumn<QString>("emoji");
        QTest::addColumn<bool>("on");
        // 👍 is already the user's on item 5, so pressing it sends on=false. The other two add a
        // reaction and send on=true.
        QTest::newRow("own reaction taken back") << QStringLiteral("👍") << false;
        QTest::newRow("new reaction") << QStringLiteral("😂") << true;
        // The row's string keeps its variation selector. The frame's emoji is that same string, so
        // the button text and the sent text must match exactly.
        QTest::newRow("heart with selector") << QStringLiteral("❤️") << true;
    }
    void reactions()
    {
        QFETCH(QString, emoji);
        QFETCH(bool, on);
        auto w = openWithHistory();
        QVERIFY(openMenu(*w, QStringLiteral("benim")));
        QAbstractButton *b = nullptr;
        // The last button whose text matches is used.
        for (QAbstractButton *c : w->overlays()->top()->findChildren<QAbstractButton *>())
            if (c->text() == emoji)
                b = c;
        QVERIFY(b);
        click(b);
        const auto f = server()->waitForFrame(QStringLiteral("react"));
        QVERIFY(f);
        QCOMPARE(f->json, (json{{"t", "react"},
                                {"chatKind", "direct"},
                                {"chatId", kPeer},
                                {"itemId", 5},
                                {"emoji", emoji.toStdString()},
                                {"on", on}}));
        QTRY_COMPARE(w->overlays()->count(), 0);
    }

    void reactionChipsToggle()
    {
        auto w = openWithHistory();
        const int row = rowOfText(w->model(), QStringLiteral("benim"));
        bubbleCentre(w->view(), row);
        // Chip 1 is the second chip, 😮, which is not the user's, so the click adds it.
        QTest::mouseClick(w->view()->viewport(), Qt::LeftButton, {}, w->view()->chipRect(row, 1).center());
        auto f = server()->waitForFrame(QStringLiteral("react"));
        QVERIFY(f);
        QCOMPARE(f->json["emoji"], "😮");
        QCOMPARE(f->json["on"], true);
        // The server's answer changes the chip in place.
        const qsizetype rowsBefore = w->model()->rows().size();
        const QString keyBefore = w->model()->rows()[row].key;
        // The server confirms the add. The chip's count goes from 1 to 2, and the lines below
        // check that neither the row's key nor the row count changed.
        server()->send({{"t", "reaction"},
                        {"chatKind", "direct"},
                        {"chatId", kPeer},
                        {"itemId", 5},
                        {"emoji", "😮"},
                        {"add", true}});
        QTRY_COMPARE(BubbleDelegate::chipText(w->model()->rows()[row].msg->reactions()[1]),
                     QStringLiteral("😮 2"));
        // In place: the same row, and no row came or went.
        QCOMPARE(w->model()->rows().size(), rowsBefore);
        QCOMPARE(w->model()->rows()[row].key, keyBefore);
        shoot(w->screen, QStringLiteral("chat_reactions"));
    }

    void starCopyReplyAndDelete()
    {
        auto w = openWithHistory();
        QVERIFY(openMenu(*w, QStringLiteral("benim")));
        // Starring is shown only after the server's "starred" answer sets the flag on the model's
        // message.
        click(sheetRow(w->overlays(), QStringLiteral("Yıldızla")));
        auto f = server()->waitForFrame(QStringLiteral("star"));
        QVERIFY(f);
        QCOMPARE(f->json, (json{{"t", "star"}, {"itemId", 5}, {"on", true}}));
        server()->send({{"t", "starred"}, {"itemId", 5}, {"on", true}});
        QTRY_VERIFY(w->model()->rows()[rowOfText(w->model(), QStringLiteral("benim"))].msg->starred);
        QTRY_COMPARE(w->overlays()->count(), 0);

        QVERIFY(openMenu(*w, QStringLiteral("benim")));
        // Once starred, the same menu offers the un-star entry instead.
        QVERIFY(sheetRow(w->overlays(), QStringLiteral("Yıldızı kaldır")));
        click(sheetRow(w->overlays(), QStringLiteral("Kopyala")));
        QCOMPARE(Clipboard::instance().text(), QStringLiteral("benim"));

        QTRY_COMPARE(w->overlays()->count(), 0);
        QVERIFY(openMenu(*w, QStringLiteral("senin")));
        click(sheetRow(w->overlays(), QStringLiteral("Yanıtla")));
        QVERIFY(w->composer()->replyTo());
        QCOMPARE(w->composer()->replyTo()->text, QStringLiteral("senin"));

        QTRY_COMPARE(w->overlays()->count(), 0);
        QVERIFY(openMenu(*w, QStringLiteral("senin")));
        // Delete for oneself goes straight to the server with mode "internal" for item 6, with no
        // confirmation dialog.
        click(sheetRow(w->overlays(), QStringLiteral("Bende sil")));
        f = server()->waitForFrame(QStringLiteral("deleteMsg"));
        QVERIFY(f);
        QCOMPARE(f->json, (json{{"t", "deleteMsg"},
                                {"chatKind", "direct"},
                                {"chatId", kPeer},
                                {"itemId", 6},
                                {"mode", "internal"}}));

        // Cleared so the next waitForFrame cannot return the earlier "deleteMsg" frame.
        server()->clearFrames();
        QTRY_COMPARE(w->overlays()->count(), 0);
        QVERIFY(openMenu(*w, QStringLiteral("benim")));
        click(sheetRow(w->overlays(), QStringLiteral("Herkeste sil")));
        // Delete for everyone first closes the menu and opens a confirmation dialog as the single
        // overlay. Only its button sends mode "broadcast".
        QTRY_COMPARE(w->overlays()->count(), 1);
        QVERIFY(hasLabel(w->overlays()->top(),
                         QStringLiteral("Bu mesaj karşı tarafta da silinecek. Emin misin?")));
        click(buttonWithText(w->overlays()->top(), QStringLiteral("Sil")));
        f = server()->waitForFrame(QStringLiteral("deleteMsg"));
        QVERIFY(f);
        QCOMPARE(f->json["mode"], "broadcast");
        // The row disappears only when the server reports item 5 deleted.
        server()->send({{"t", "deleted"}, {"chatKind", "direct"}, {"chatId", kPeer}, {"itemIds", {5}}});
        QTRY_COMPARE(rowOfText(w->model(), QStringLiteral("benim")), -1);
    }

    void forwarding_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<bool>("online");
        QTest::newRow("text") << QStringLiteral("benim") << QStringLiteral("benim") << true;
        // A forwarded file is sent as its name after a paperclip prefix, not as the file.
        QTest::newRow("file") << QStringLiteral("rapor.pdf") << QStringLiteral("📎 rapor.pdf") << true;
        QTest::newRow("offline text") << QStringLiteral("senin") << QStringLiteral("senin") << false;
    }
    void forwarding()
    {
        QFETCH(QString, message);
        QFETCH(QString, sent);
        QFETCH(bool, online);
        auto w = openWithHistory();
        SnackLog log(w->frame->snacks());
        QVERIFY(openMenu(*w, message));
        click(sheetRow(w->overlays(), QStringLiteral("İlet")));
        QTRY_COMPARE(w->overlays()->count(), 1);
        // The forward sheet lists chats; the order of the six titles is checked exactly.
        auto *list = w->overlays()->top()->findChild<ChatListView *>();
        QVERIFY(list);
        QStringList names;
        for (const HomeRow &r : list->listModel()->rows())
            names << r.title;
        QCOMPARE(names, (QStringList{"Zeynep", "Ali", "Mehmet", "Proje Ekibi", "Aile", "Şirket Duyuruları"}));
        if (online) {
            shoot(w->screen, QStringLiteral("chat_forward_sheet"));
            // A name without a subtitle under it stands level with its avatar: the
            // ink of the first row's name has its middle at the avatar's middle.
            const QRect row = list->visualRect(list->model()->index(0, 0));
            // Scans each pixel row of the first list row, 8 to 90 px right of the avatar, and
            // takes the first pixel lighter than 160 as ink. If the ink spans 20 to 34, its middle
            // is 27, which must lie within 4 px of the avatar's centre. Coordinates are multiplied
            // by the image's device pixel ratio.
            const QRectF avatar = ChatRowDelegate::avatarRect(row);
            const QImage img = list->viewport()->grab().toImage();
            const qreal dpr = img.devicePixelRatio();
            int inkTop = -1, inkBottom = -1;
            for (int y = row.top(); y <= row.bottom(); ++y)
                for (int x = int(avatar.right()) + 8; x < int(avatar.right()) + 90; ++x)
                    if (img.pixelColor(int(x * dpr), int(y * dpr)).lightness() > 160) {
                        inkTop = inkTop < 0 ? y : inkTop;
                        inkBottom = y;
                        break;
                    }
            QVERIFY(inkTop >= 0);
            QVERIFY2(qAbs((inkTop + inkBottom) / 2.0 - avatar.center().y()) <= 4,
                     qPrintable(QStringLiteral("ink %1-%2, avatar middle %3")
                                    .arg(inkTop)
                                    .arg(inkBottom)
                                    .arg(avatar.center().y())));
        }
        if (!online)
            svc().connected = false;
        const QModelIndex ali = list->model()->index(1, 0);
        // Row 1 is the second chat in the list. Online it gets a "send" frame for kPlainPeer;
        // offline the same text waits in the outbox under that chat's key.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(ali).center());
        QTRY_VERIFY(log.has(QStringLiteral("“Ali” sohbetine iletildi")));
        if (online) {
            const auto f = server()->waitForFrame(QStringLiteral("send"));
            QVERIFY(f);
            QCOMPARE(f->json, (json{{"t", "send"},
                                    {"chatKind", "direct"},
                                    {"chatId", kPlainPeer},
                                    {"text", sent.toStdString()}}));
        } else {
            QCOMPARE(svc().outbox.size(), 1);
            QCOMPARE(svc().outbox.first()["key"], "direct:7");
            QCOMPARE(QString::fromStdString(svc().outbox.first()["text"].get<std::string>()), sent);
            svc().outbox.clear();
            // The outbox is emptied and the connection restored, so the offline row leaves nothing
            // behind.
            svc().connected = true;
        }
    }

    void forwardingNothingSendsNothing()
    {
        auto w = openWithHistory();
        SnackLog log(w->frame->snacks());
        // Message 8 has neither text nor file.
        const int row = [&] {
            // Message 8 has no text to find it by, so its row is found by id; -1 if absent.
            for (int i = 0; i < w->model()->rows().size(); ++i)
                if (w->model()->rows()[i].msg && w->model()->rows()[i].msg->id == 8)
                    return i;
            return -1;
        }();
        rightClick(w->view()->viewport(), bubbleCentre(w->view(), row));
        click(sheetRow(w->overlays(), QStringLiteral("İlet")));
        QTRY_COMPARE(w->overlays()->count(), 1);
        auto *list = w->overlays()->top()->findChild<ChatListView *>();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(1, 0)).center());
        QTRY_COMPARE(w->overlays()->count(), 0);
        // A missing frame cannot be waited for. A server event is sent and the loop settled before
        // the lists of sent frames, snacks and the outbox are checked.
        server()->send({{"t", "ping-probe"}});
        settle();
        QVERIFY(server()->framesOfType(QStringLiteral("send")).isEmpty());
        QVERIFY(!log.has(QStringLiteral("“Ali” sohbetine iletildi")));
        QVERIFY(svc().outbox.isEmpty());
    }

    void disappearingChoices_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("confirmation");
        // 604800 is 7 × 24 × 3600, the seconds in a week. "Off" sends 0.
        QTest::newRow("week") << QStringLiteral("1 hafta") << 604800
                              << QStringLiteral("Mesajlar 1 hafta sonra silinecek");
        QTest::newRow("off") << QStringLiteral("Kapalı") << 0
                             << QStringLiteral("Kaybolan mesajlar kapatıldı");
    }
    void disappearingChoices()
    {
        QFETCH(QString, label);
        QFETCH(int, seconds);
        QFETCH(QString, confirmation);
        env.connect();
        ChatWindow w(directChat());
        SnackLog log(w.frame->snacks());
        // The header button opens a sheet with an explanation. Picking a choice sends
        // "setDisappear" with its seconds, shows the confirmation and closes the sheet.
        click(w.screen->headerButton(QStringLiteral("Kaybolan mesajlar")));
        QCOMPARE(w.overlays()->count(), 1);
        QVERIFY(
            hasLabel(w.overlays()->top(),
                     QStringLiteral("Yeni mesajlar seçilen süre sonra iki tarafta da otomatik silinir.")));
        click(actionRow(w.overlays()->top(), label));
        const auto f = server()->waitForFrame(QStringLiteral("setDisappear"));
        QVERIFY(f);
        QCOMPARE(f->json, (json{{"t", "setDisappear"}, {"chatId", kPeer}, {"seconds", seconds}}));
        QTRY_VERIFY(log.has(confirmation));
        QTRY_COMPARE(w.overlays()->count(), 0);
    }

    void callsAndInfoThroughTargets()
    {
        QStringList calls;
        // Each hook writes what it received into calls, so the test checks arguments without
        // opening any call screen.
        routes().call = [&](QWidget *, qint64 id, const QString &name, bool video, const QString &callId) {
            calls << QStringLiteral("call %1 %2 %3 %4").arg(id).arg(name).arg(video).arg(callId);
        };
        routes().startGroupCall = [&](QWidget *, qint64 id, const QString &name, bool video) {
            calls << QStringLiteral("group %1 %2 %3").arg(id).arg(name).arg(video);
        };
        routes().groupInfo = [&](QWidget *, const Chat &c, bool isChannel) {
            calls << QStringLiteral("info %1 %2").arg(c.chatId).arg(isChannel);
        };
        env.connect();
        {
            ChatWindow w(directChat());
            inCall = true; // a running call does not stop a new one-to-one call
            click(w.screen->headerButton(QStringLiteral("Görüntülü arama")));
            QCOMPARE(calls.size(), 1);
            // The call id must be at least sixteen digits, then "-12", the id of the called peer.
            // The video flag prints as 1.
            QVERIFY(QRegularExpression(QStringLiteral("^call 12 Zeynep 1 \\d{16,}-12$"))
                        .match(calls[0])
                        .hasMatch());
        }
        // Each block's window is destroyed at its closing brace, before the next chat is opened.
        inCall = false;
        calls.clear();
        {
            ChatWindow w(Chat(QStringLiteral("group"), 9, QStringLiteral("Şirket Duyuruları")));
            SnackLog log(w.frame->snacks());
            click(w.screen->headerButton(QStringLiteral("Sesli arama")));
            // The voice button of a group goes to the group-call hook with video 0.
            QCOMPARE(calls, QStringList{"group 9 Şirket Duyuruları 0"});
            inGroupCall = true;
            click(w.screen->headerButton(QStringLiteral("Görüntülü arama")));
            // While a group call is running, a second one gives a snack instead of a call, so
            // calls still holds one entry.
            QTRY_VERIFY(log.has(QStringLiteral("Zaten bir aramadasın")));
            QCOMPARE(calls.size(), 1);
            // Group 9 is a channel.
            click(w.screen->header());
            // Clicking the header goes to the group-info hook; the trailing 1 is its channel flag.
            QCOMPARE(calls.last(), QStringLiteral("info 9 1"));
        }
    }

    void groupChatShowsSendersAndAssistantMenu()
    {
        QStringList opened;
        routes().assistant = [&](QWidget *) { opened << QStringLiteral("qiro"); };
        env.connect();
        const Chat g(QStringLiteral("group"), 5, QStringLiteral("Proje Ekibi"));
        // Two received messages carry different sender names. The screenshot records how a group
        // shows them.
        json a = item(1, "rcv", QStringLiteral("Toplantı 15:00'te"));
        a["senderName"] = "Zeynep";
        json b = item(2, "rcv", QStringLiteral("Tamam, geliyorum"));
        b["senderName"] = "Mehmet";
        server()->send(historyEvent(g, json::array({a, b, item(3, "snd", QStringLiteral("Ben de"))})));
        QTRY_COMPARE(svc().history.value(g.key()).size(), 3);
        ChatWindow w(g);
        SnackLog log(w.frame->snacks());
        shoot(w.screen, QStringLiteral("chat_group"));
        click(w.screen->headerButton(QStringLiteral("QIRO Asistan")));
        click(actionRow(w.overlays()->top(), QStringLiteral("QIRO ile özetle")));
        // Picking the summary action sends "qiroSummarize" with the chat's kind and id. It also
        // fires the assistant hook once and shows a snack.
        const auto f = server()->waitForFrame(QStringLiteral("qiroSummarize"));
        QVERIFY(f);
        QCOMPARE(f->json, (json{{"t", "qiroSummarize"}, {"chatKind", "group"}, {"chatId", 5}}));
        QCOMPARE(opened, QStringList{"qiro"});
        QTRY_VERIFY(log.has(QStringLiteral("QIRO sohbeti özetliyor…")));
    }

    void galleryNewestFirst()
    {
        env.connect();
        json items = json::array();
        const QList<QColor> colours{Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta};
        // Five pictures, ids 1 to 5, each served as a different-coloured PNG. A PDF (id 10) and a
        // picture without a url (id 11) are added after them.
        for (int i = 0; i < 5; ++i) {
            const QString path = QStringLiteral("/files/p%1.png").arg(i);
            env.files.insert(path, HttpResponse::text(png(colours[i]), 200, "image/png"));
            json it = item(i + 1, "rcv", QString());
            it["file"] = {{"name", QStringLiteral("P%1.PNG").arg(i).toStdString()},
                          {"url", path.toStdString()}};
            items.push_back(it);
        }
        json pdf = item(10, "rcv", QString());
        pdf["file"] = {{"name", "rapor.pdf"}, {"url", "/files/r.pdf"}};
        json noUrl = item(11, "rcv", QString());
        noUrl["file"] = {{"name", "kayip.jpg"}};
        items.push_back(pdf);
        items.push_back(noUrl);
        server()->send(historyEvent(directChat(), items));
        QTRY_COMPARE(svc().history.value(directChat().key()).size(), 7);

        ChatWindow w(directChat());
        click(w.screen->headerButton(QStringLiteral("Medya")));
        auto *gallery = qobject_cast<MediaGalleryScreen *>(w.nav()->top());
        QVERIFY(gallery);
        QCOMPARE(gallery->title(), QStringLiteral("Medya · Zeynep"));
        // Only the five served pictures are cells: the PDF and the url-less file are left out.
        QCOMPARE(gallery->model()->rowCount(), 5);
        // Newest first: cell 0 is id 5 (P4.PNG) and cell 4 is id 1 (P0.PNG).
        QCOMPARE(gallery->model()->msgAt(0)->fileName(), QStringLiteral("P4.PNG"));
        QCOMPARE(gallery->model()->msgAt(4)->fileName(), QStringLiteral("P0.PNG"));
        QTRY_VERIFY(gallery->model()->state(0) == GalleryModel::State::Ready);
        QTRY_VERIFY(gallery->model()->state(4) == GalleryModel::State::Ready);
        shoot(gallery, QStringLiteral("chat_gallery"));
        // Opening a cell pushes the full-size view, titled with that file's name.
        gallery->openCell(0);
        auto *full = qobject_cast<FullImage *>(w.nav()->top());
        QVERIFY(full);
        QCOMPARE(full->titleText(), QStringLiteral("P4.PNG"));
        QTRY_VERIFY(full->view()->hasImage());
        // An angle delta of 240 is two standard 120-unit wheel steps; the zoom must then exceed
        // 1.4.
        QWheelEvent wheel(QPointF(40, 40), full->view()->mapToGlobal(QPointF(40, 40)), {}, {0, 240},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(full->view(), &wheel);
        QVERIFY(full->view()->zoom() > 1.4);
        shoot(full, QStringLiteral("chat_full_image"));
    }

    void galleryEmptyAndUndecryptable()
    {
        env.connect();
        {
            ChatWindow w(Chat(QStringLiteral("direct"), 30, QStringLiteral("Mehmet")));
            // Chat 30 has no history, so the gallery shows its empty state. Leaving the block
            // destroys that window.
            auto *g = new MediaGalleryScreen(Chat(QStringLiteral("direct"), 30, QStringLiteral("Mehmet")));
            w.nav()->push(g);
            QVERIFY(g->isEmptyShown());
        }
        // An encrypted picture whose contact key is missing shows the broken picture.
        json it = item(1, "rcv", QString());
        // The item is marked encrypted, and its served body is 64 bytes of 'z'.
        it["enc"] = true;
        it["nonce"] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
        it["file"] = {{"name", "g.png"}, {"url", "/files/g.png"}};
        env.files.insert(QStringLiteral("/files/g.png"), HttpResponse::text(QByteArray(64, 'z')));
        server()->send(historyEvent(directChat(), json::array({it})));
        QTRY_COMPARE(svc().history.value(directChat().key()).size(), 1);
        // The peer's key is removed after the history has arrived and before any gallery asks for
        // the picture.
        svc().pubkeys.remove(kPeer);
        auto *g = new MediaGalleryScreen(directChat());
        ChatWindow w(directChat());
        w.nav()->push(g);
        // The one sealed picture still counts as a cell, so the empty state is not shown.
        QVERIFY(!g->isEmptyShown());
        // The cell is asked for once before the wait; the wait then polls the same cell until it
        // reports Failed.
        g->model()->state(0);
        QTRY_VERIFY(g->model()->state(0) == GalleryModel::State::Failed);
    }

    // A sealed attachment with its empty text is the file it is, not a lock text.
    void encryptedAttachmentKeepsItsMeaning()
    {
        // Three items: a readable text, a received sealed PDF and a sent sealed picture. The
        // sealed ones have empty text and a file.
        env.connect();
        const auto sealed = [](qint64 id, const char *dir, const char *name, const char *url) {
            json it = item(id, dir, QString());
            it["enc"] = true;
            it["nonce"] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
            it["file"] = {{"name", name}, {"url", url}};
            return it;
        };
        server()->send(
            historyEvent(directChat(), json::array({item(1, "rcv", QStringLiteral("çözülmüş bir metin")),
                                                    sealed(2, "rcv", "sozlesme.pdf", "/files/sz.pdf"),
                                                    sealed(3, "snd", "tatil.png", "/files/t.png")})));
        QTRY_COMPARE(svc().history.value(directChat().key()).size(), 3);
        // Every message with a file must keep an empty text after loading, encrypted or not.
        for (const MsgPtr &m : svc().history.value(directChat().key()))
            if (m->fileName())
                QCOMPARE(m->text, QString());
        ChatWindow w(directChat());

        // The menu of a file: no copy; the reply bar names the file.
        QVERIFY(openMenu(w, QStringLiteral("sozlesme.pdf")));
        // The sealed file's menu keeps reply and drops copy, as for an unsealed attachment.
        QVERIFY(sheetRow(w.overlays(), QStringLiteral("Yanıtla")));
        QVERIFY(!sheetRow(w.overlays(), QStringLiteral("Kopyala")));
        shoot(w.screen, QStringLiteral("chat_encrypted_attachment_menu"));
        click(sheetRow(w.overlays(), QStringLiteral("Yanıtla")));
        QTRY_COMPARE(w.overlays()->count(), 0);
        QVERIFY(w.composer()->replyBar()->isVisible());
        // The reply bar shows the generic file label, not a lock text.
        QVERIFY(hasLabel(w.composer()->replyBar(), QStringLiteral("📎 dosya")));
        shoot(w.screen, QStringLiteral("chat_encrypted_reply_bar"));
        // The reply is cleared so it does not go along with the forward below.
        w.composer()->setReplyTo(nullptr);

        // Forwarding the picture sends its name.
        QVERIFY(openMenu(w, QStringLiteral("tatil.png")));
        // The sent picture is forwarded to the second chat in the list as its name with the
        // paperclip prefix.
        click(sheetRow(w.overlays(), QStringLiteral("İlet")));
        QTRY_COMPARE(w.overlays()->count(), 1);
        auto *list = w.overlays()->top()->findChild<ChatListView *>();
        QVERIFY(list);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(1, 0)).center());
        const auto f = server()->waitForFrame(QStringLiteral("send"));
        QVERIFY(f);
        QCOMPARE(f->json["chatId"], kPlainPeer);
        QCOMPARE(f->json["text"], "📎 tatil.png");
        QTRY_COMPARE(w.overlays()->count(), 0);

        // The in-chat search finds texts, not attachments.
        w.screen->toggleSearch();
        // Only the readable text matches "çöz". Searching for the lock character matches nothing,
        // so the empty-search text shows.
        typeText(w.screen->searchField(), QStringLiteral("çöz"));
        QCOMPARE(bubbleTexts(w.model()), QStringList{"çözülmüş bir metin"});
        w.screen->searchField()->setText(QStringLiteral("🔒"));
        QCOMPARE(w.screen->emptyText(), QStringLiteral("Eşleşen mesaj yok"));
    }

    void encryptedGroupAttachmentAsksForNoKey()
    {
        env.connect();
        const Chat group(QStringLiteral("group"), 40, QStringLiteral("Proje Ekibi"));
        // A key for group 40 is added before the message arrives.
        E2E::addGroupKey(40, E2E::newGroupKey(), 1);
        json it = item(9, "rcv", QString());
        it["enc"] = true;
        it["nonce"] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
        it["file"] = {{"name", "plan.pdf"}, {"url", "/files/plan.pdf"}};
        server()->clearFrames();
        // A sealed attachment with empty text must load with empty text and must not ask for group
        // 40's key.
        server()->send(messageEvent(group, it));
        QTRY_COMPARE(svc().history.value(group.key()).size(), 1);
        QCOMPARE(svc().history.value(group.key()).first()->text, QString());
        server()->send({{"t", "ping-probe"}});
        settle();
        // Only this group's requests count: the opening state's keyless groups
        // ask for theirs too, and on a loaded machine those can reach the
        // server after the frames were cleared.
        const auto asksForThisGroup = [](const WsFrame &f) {
            // A request counts only when its chatId is 40, so requests for other groups do not
            // fail this test.
            return f.type() == QLatin1String("groupKeyGet") && f.json.value("chatId", json()) == 40;
        };
        for (const WsFrame &f : server()->framesOfType(QStringLiteral("groupKeyGet")))
            QVERIFY2(!asksForThisGroup(f), qPrintable(f.text));
        // A sealed text that will not open still asks for a newer key.
        json text = item(10, "rcv", QStringLiteral("AAAA"));
        // A sealed text that does not open, unlike the attachment above, must trigger a key
        // request for group 40.
        text["enc"] = true;
        text["nonce"] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
        server()->send(messageEvent(group, text));
        QVERIFY(server()->waitForFrame(asksForThisGroup));
    }

    void disappearingOfflineSaysNotSent()
    {
        // No env.connect here, so the service starts offline; the QVERIFY confirms it.
        ChatWindow w(directChat());
        QVERIFY(!svc().connected);
        SnackLog log(w.frame->snacks());
        click(w.screen->headerButton(QStringLiteral("Kaybolan mesajlar")));
        QCOMPARE(w.overlays()->count(), 1);
        click(actionRow(w.overlays()->top(), QStringLiteral("1 hafta")));
        // Offline, choosing a duration shows the connection snack and not the confirmation.
        QTRY_VERIFY(log.has(QStringLiteral("Bağlantı yok — yeniden bağlanılıyor, birazdan tekrar dene")));
        QVERIFY(!log.has(QStringLiteral("Mesajlar 1 hafta sonra silinecek")));
        QTRY_COMPARE(w.overlays()->count(), 0);
        click(w.screen->headerButton(QStringLiteral("Kaybolan mesajlar")));
        click(actionRow(w.overlays()->top(), QStringLiteral("Kapalı")));
        QTRY_COMPARE(w.overlays()->count(), 0);
        // The loop is settled before checking that the "off" confirmation never appeared.
        settle();
        QVERIFY(!log.has(QStringLiteral("Kaybolan mesajlar kapatıldı")));
    }
};

TIVU_TEST_MAIN(TestChatActions)
#include "tst_actions.moc"
