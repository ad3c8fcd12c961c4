// The kit's building blocks: counters, plain labels, avatars, inputs, the PIN
// pad, the QR view, the tab bar, the drawer and the list-row delegate.
#include "support/test_main.h"

#include "ui/buttons/busy_button.h"
#include "ui/buttons/floating_button.h"
#include "ui/buttons/icon_button.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/drawer.h"
#include "ui/frame/focus_cycle.h"
#include "ui/frame/tab_bar.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/theme.h"
#include "ui/widgets/action_row.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/badge.h"
#include "ui/widgets/chat_row_delegate.h"
#include "ui/widgets/pin_pad.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/qr_view.h"
#include "ui/widgets/sheet_grip.h"
#include "ui/widgets/text_field.h"
#include "ui/widgets/text_wrap.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QVBoxLayout>

using namespace tivu;

class KitWidgetsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { installTheme(*qApp); }

    void badgeTextTable_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        // Zero and negative counts give empty text; 1 to 99 print as is; 100 and above all read
        // "99+".
        QTest::newRow("zero") << 0 << "";
        QTest::newRow("negative") << -1 << "";
        QTest::newRow("one") << 1 << "1";
        QTest::newRow("ninety-nine") << 99 << "99";
        QTest::newRow("hundred") << 100 << "99+";
        QTest::newRow("thousand") << 1000 << "99+";
    }

    void badgeTextTable()
    {
        QFETCH(int, n);
        QFETCH(QString, text);
        QCOMPARE(badgeText(n), text);
        BadgeLabel b;
        b.setCount(n);
        // Empty text and a hidden badge go together, so a count of zero or less shows no badge at
        // all.
        QCOMPARE(b.isHidden(), text.isEmpty());
    }

    void plainLabelShowsMarkupLiterally_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("bold") << "<b>x</b>";
        QTest::newRow("image") << "<img src=x>";
        QTest::newRow("link") << "<a href=\"http://x\">tıkla</a>";
    }

    void plainLabelShowsMarkupLiterally()
    {
        QFETCH(QString, text);
        PlainLabel l(text);
        // The label must stay plain text, so tags are shown as typed and never parsed.
        QCOMPARE(l.textFormat(), Qt::PlainText);
        // Rich text would collapse the tags; the literal string is as wide as its characters.
        const int literal = QFontMetrics(l.font()).horizontalAdvance(text);
        // Each tag's characters count toward the width; if the markup were parsed, "<b>x</b>"
        // would be only as wide as "x".
        QVERIFY2(l.sizeHint().width() >= literal, qPrintable(QString::number(l.sizeHint().width())));
        QCOMPARE(l.shownText(), text);
    }

    void plainLabelElides()
    {
        PlainLabel l(QStringLiteral("Çok uzun bir sohbet önizlemesi, pencereye sığmaz 🚀"));
        l.setElide(Qt::ElideRight);
        l.resize(120, 20);
        // shownText is what is drawn, cut to 120 px with an ellipsis, while text() keeps the whole
        // string with its emoji.
        QVERIFY(l.shownText().endsWith(QStringLiteral("…")));
        QCOMPARE(l.text(), QStringLiteral("Çok uzun bir sohbet önizlemesi, pencereye sığmaz 🚀"));

        PlainLabel two(QStringLiteral("bir iki üç dört beş altı yedi sekiz dokuz on on bir on iki"));
        two.setMaxLines(2);
        two.resize(110, 60);
        // With two lines allowed, shownText joins the drawn lines with '\n'; the ellipsis goes at
        // the end of the last one.
        const QStringList lines = two.shownText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(QStringLiteral("…")));
    }

    void plainLabelHeightFollowsChanges_data()
    {
        QTest::addColumn<QString>("change");
        // One row for each setter that can change a wrapped label's height at a fixed width.
        for (const char *c : {"text", "font", "margin", "indent", "contents", "wrap"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }

    // A wrapped label is measured at one width, changed, then measured again:
    // the second answer is a fresh label's, never the first one remembered.
    void plainLabelHeightFollowsChanges()
    {
        QFETCH(QString, change);
        const auto apply = [&change](PlainLabel &l) {
            if (change == QLatin1String("text"))
                l.setText(l.text() + QStringLiteral(" ve daha da uzun bir kuyruk, birkaç satır daha"));
            else if (change == QLatin1String("font"))
                l.setPixelSize(30);
            else if (change == QLatin1String("margin"))
                l.setMargin(20);
            else if (change == QLatin1String("indent"))
                l.setIndent(60);
            else if (change == QLatin1String("contents"))
                l.setContentsMargins(0, 15, 0, 15);
            else
                l.setWordWrap(false);
        };
        const QString text = QStringLiteral("Varsayılan sunucu adresi, bu satır dar bir sütuna sığmaz");
        constexpr int kWidth = 150;
        PlainLabel measured(text);
        measured.setWordWrap(true);
        const int before = measured.heightForWidth(kWidth);
        // Asking twice before the change lets the label keep a measured answer; apply must then
        // make it drop that answer.
        QCOMPARE(measured.heightForWidth(kWidth), before);
        apply(measured);

        // The fresh label gets the same change without any earlier measurement, so its answer is
        // the reference.
        PlainLabel fresh(text);
        fresh.setWordWrap(true);
        apply(fresh);
        QCOMPARE(measured.heightForWidth(kWidth), fresh.heightForWidth(kWidth));
        // Every change in the table alters the height at 150 px; turning wrap off leaves the text
        // on one line.
        QVERIFY(measured.heightForWidth(kWidth) != before);
    }

    void plainLabelHintsMatchQLabel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("align");
        QTest::addColumn<QString>("change");
        const int left = int(Qt::AlignLeft | Qt::AlignVCenter);
        const QString tr = QStringLiteral("Giriş yap — İğdır'da ılık şğü");
        // Rows differ in alignment, in text that shapes unusually (line breaks, tabs,
        // right-to-left, emoji), or in one setting changed after construction.
        QTest::newRow("plain") << tr << left << QString();
        QTest::newRow("centred") << tr << int(Qt::AlignCenter) << QString();
        QTest::newRow("right, bottom") << tr << int(Qt::AlignRight | Qt::AlignBottom) << QString();
        QTest::newRow("two lines") << QStringLiteral("bir\niki satır") << left << QString();
        QTest::newRow("tab and markup") << QStringLiteral("<b>a</b>\tb &c") << left << QString();
        QTest::newRow("right to left") << QStringLiteral("שלום עולם") << left << QString();
        QTest::newRow("emoji") << QStringLiteral("Merhaba 😀") << left << QString();
        QTest::newRow("bold, spaced") << tr << left << QStringLiteral("font");
        QTest::newRow("contents margins") << tr << left << QStringLiteral("contents");
        QTest::newRow("minimum size") << tr << left << QStringLiteral("minimum");
        QTest::newRow("margin") << tr << left << QStringLiteral("margin");
        QTest::newRow("frame") << tr << left << QStringLiteral("frame");
        QTest::newRow("text changed") << tr << left << QStringLiteral("text");
    }

    // One line is measured once; both hints stay what QLabel gives.
    void plainLabelHintsMatchQLabel()
    {
        QFETCH(QString, text);
        QFETCH(int, align);
        QFETCH(QString, change);
        PlainLabel plain(text);
        QLabel label(text);
        // The reference QLabel is set to plain text with no interaction so that it measures the
        // same way a PlainLabel does.
        label.setTextFormat(Qt::PlainText);
        label.setTextInteractionFlags(Qt::NoTextInteraction);
        // Both labels get the identical setup, so any difference in hints comes from PlainLabel's
        // own measuring.
        for (QLabel *l : {static_cast<QLabel *>(&plain), &label}) {
            l->setAlignment(Qt::Alignment(align));
            if (change == QLatin1String("font"))
                kit::setFontPx(l, 21, QFont::Bold, 1.5);
            else if (change == QLatin1String("contents"))
                l->setContentsMargins(3, 7, 11, 5);
            else if (change == QLatin1String("minimum"))
                l->setMinimumSize(400, 40);
            else if (change == QLatin1String("margin"))
                l->setMargin(6);
            else if (change == QLatin1String("frame"))
                l->setFrameStyle(QFrame::Box);
        }
        // Measured before the change too, so what was remembered must go.
        if (change == QLatin1String("text")) {
            // This first comparison makes both labels measure the old text, so PlainLabel has a
            // size hint to keep before setText.
            QCOMPARE(plain.sizeHint(), label.sizeHint());
            plain.setText(text + QStringLiteral(" ve biraz daha"));
            label.setText(text + QStringLiteral(" ve biraz daha"));
        }
        QCOMPARE(plain.sizeHint(), label.sizeHint());
        QCOMPARE(plain.minimumSizeHint(), label.minimumSizeHint());
    }

    void avatarInitial_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        // Initials are upper-cased: "ı" and "i" both give a plain "I", not the dotted capital; an
        // empty name gives "?", an emoji stays whole, and "<" is kept as typed.
        QTest::newRow("latin") << "ali"
                               << "A";
        QTest::newRow("empty") << ""
                               << "?";
        QTest::newRow("dotless i") << "ışık"
                                   << "I";
        QTest::newRow("dotted i") << "irmak"
                                  << "I";
        QTest::newRow("cedilla") << "çınar"
                                 << "Ç";
        QTest::newRow("emoji") << "👍 tamam"
                               << "👍";
        QTest::newRow("markup") << "<b>"
                                << "<";
    }

    void avatarInitial()
    {
        QFETCH(QString, name);
        QFETCH(QString, letter);
        QCOMPARE(Avatar::initialOf(name), letter);
        // colorFor depends only on its flag, so each of its two colours is fixed whatever the
        // name.
        QCOMPARE(Avatar::colorFor(true), QColor(0x2C, 0x6E, 0x9E));
        QCOMPARE(Avatar::colorFor(false), QColor(0x2F, 0xA3, 0x9A));
    }

    void pinPadKeyboard()
    {
        PinPad pad;
        pad.show();
        QSignalSpy done(&pad, &PinPad::completed);
        // Typing "12" and Backspace leaves "1"; then "a" is skipped and "234" completes four
        // digits, so completed fires once with "1234".
        QTest::keyClicks(&pad, QStringLiteral("12"));
        QTest::keyClick(&pad, Qt::Key_Backspace);
        QCOMPARE(pad.digits(), QStringLiteral("1"));
        QTest::keyClicks(&pad, QStringLiteral("a234")); // letters are ignored
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.first().first().toString(), QStringLiteral("1234"));
        QTest::keyClick(&pad, Qt::Key_5); // a fifth digit does nothing
        QCOMPARE(pad.digits(), QStringLiteral("1234"));
        QCOMPARE(done.count(), 1);
        pad.setError(QStringLiteral("Yanlış PIN"));
        // clear() empties the digits but keeps the error text set just before.
        pad.clear();
        QCOMPARE(pad.digits(), QString());
        QCOMPARE(pad.error(), QStringLiteral("Yanlış PIN"));
        QTest::keyClick(&pad, Qt::Key_Backspace); // empty pad: nothing
        QCOMPARE(pad.digits(), QString());
        // The on-screen keys do the same.
        for (const char *k : {"9", "0", "0", "7"})
            pad.key(QString::fromLatin1(k))->click();
        // The on-screen keys feed the same entry path, so a second completion arrives with "9007".
        QCOMPARE(done.count(), 2);
        QCOMPARE(done.last().first().toString(), QStringLiteral("9007"));
    }

    void qrViewDrawsCode()
    {
        QrView qr(QStringLiteral("hello"), 200);
        // "hello" fits the smallest code, 21 by 21 modules; module (0,0) is in a dark finder
        // corner and (7,0) in the light band beside it.
        QCOMPARE(qr.moduleCount(), 21); // version 1
        QVERIFY(qr.isDark(0, 0));       // finder pattern corner
        QVERIFY(!qr.isDark(7, 0));      // its separator
        // The image adds four quiet modules on each side: 21 + 2 x 4 = 29 modules, at 7 px each
        // 203 px.
        const int side = 29 * 7;        // seven pixels per module, quiet zone included
        const QImage img = qr.toImage(side);
        // Pixel (2,2) lies in the quiet zone; 4 x 7 + 3 = 31 is inside module (0,0), dark; 31 + 49
        // = 80 is inside module column 7, light.
        QCOMPARE(img.pixelColor(2, 2), QColor(Qt::white));                 // quiet zone
        QCOMPARE(img.pixelColor(4 * 7 + 3, 4 * 7 + 3), QColor(Qt::black)); // first module
        QCOMPARE(img.pixelColor(4 * 7 + 7 * 7 + 3, 4 * 7 + 3), QColor(Qt::white));

        QrView empty;
        // A view built with no text has no modules at all.
        QCOMPARE(empty.moduleCount(), 0);
        QrView turkish(QStringLiteral("otpauth://totp/Tivu:ayşe@örnek.com?secret=ABC"));
        // The longer, non-ASCII payload needs more than the 21 modules of the smallest size.
        QVERIFY(turkish.moduleCount() > 21);
    }

    void textField()
    {
        TextField f(QStringLiteral("Şifre"));
        f.setPasswordMode(true);
        QCOMPARE(f.lineEdit()->echoMode(), QLineEdit::Password);
        // Password mode shows the toggle, and each click flips whether the text is shown.
        QVERIFY(!f.toggleButton()->isHidden());
        f.toggleButton()->click();
        QVERIFY(f.isPasswordShown());
        f.toggleButton()->click();
        QVERIFY(!f.isPasswordShown());
        QSignalSpy submitted(&f, &TextField::submitted);
        QTest::keyClicks(f.lineEdit(), QStringLiteral("gizli"));
        QTest::keyClick(f.lineEdit(), Qt::Key_Return);
        QCOMPARE(submitted.count(), 1);
        QCOMPARE(f.text(), QStringLiteral("gizli"));
        f.setError(QStringLiteral("Giriş başarısız"));
        // The error label is the field's last PlainLabel child; setting empty error text hides it.
        auto *err = f.findChildren<PlainLabel *>().last();
        QCOMPARE(err->text(), QStringLiteral("Giriş başarısız"));
        QVERIFY(!err->isHidden());
        f.setError({});
        QVERIFY(err->isHidden());
        f.setMaxLength(6);
        // With a maximum of 6, setText of 7 characters keeps the first 6.
        f.setText(QStringLiteral("1234567"));
        QCOMPARE(f.text(), QStringLiteral("123456"));
    }

    // The obscured text shows "•" whether the field was built inside its page
    // or moved there afterwards.
    void textFieldMasksWithBullets_data()
    {
        QTest::addColumn<bool>("inPlace");
        // The row in which the field starts without a parent covers the style reaching it only
        // once addWidget moves it into the page.
        QTest::newRow("built in place") << true;
        QTest::newRow("moved into place") << false;
    }

    void textFieldMasksWithBullets()
    {
        QFETCH(bool, inPlace);
        QWidget page;
        auto *column = new QWidget(&page);
        auto *rows = new QVBoxLayout(column);
        auto *f = new TextField(QStringLiteral("Şifre"), inPlace ? column : nullptr);
        f->setPasswordMode(true);
        f->setText(QStringLiteral("abc"));
        rows->addWidget(f);
        // Polishing the page applies styles down to the field before displayText is read.
        page.ensurePolished();
        QCOMPARE(f->lineEdit()->displayText(), QStringLiteral("•••"));
        f->setPasswordShown(true);
        QCOMPARE(f->lineEdit()->displayText(), QStringLiteral("abc"));
    }

    void busyButton()
    {
        BusyButton b(QStringLiteral("Giriş yap"));
        QSignalSpy clicked(&b, &QAbstractButton::clicked);
        b.setBusy(true);
        // While busy the button is disabled, so a mouse click emits nothing.
        QVERIFY(!b.isEnabled());
        QTest::mouseClick(&b, Qt::LeftButton);
        QCOMPARE(clicked.count(), 0);
        b.setBusy(false);
        QVERIFY(b.isEnabled());
        b.setEnabled(false);
        // Busy on then off returns the button to the state it had before, here disabled, instead
        // of always enabling it.
        b.setBusy(true);
        b.setBusy(false);
        QVERIFY(!b.isEnabled()); // stays disabled as it was before
    }

    void tabBar()
    {
        TabBar bar;
        for (const char *l : {"Sohbetler", "Gruplar", "Durum", "Telsiz", "Aramalar"})
            bar.addTab(kit::icon(QStringLiteral("chat"), Qt::white), QString::fromUtf8(l));
        // Badge 0 shows nothing, 7 shows "7", 150 is capped at "99+".
        bar.setBadge(0, 0);
        bar.setBadge(1, 7);
        bar.setBadge(4, 150);
        QCOMPARE(bar.badgeShown(0), QString());
        QCOMPARE(bar.badgeShown(1), QStringLiteral("7"));
        QCOMPARE(bar.badgeShown(4), QStringLiteral("99+"));
        QSignalSpy changed(&bar, &TabBar::currentChanged);
        QCOMPARE(bar.currentIndex(), 0);
        QTest::keyClick(&bar, Qt::Key_Left);
        // Left on the first tab does nothing; there is no wrap to the last.
        QCOMPARE(changed.count(), 0); // already first
        QTest::keyClick(&bar, Qt::Key_Right);
        QTest::keyClick(&bar, Qt::Key_Right);
        QCOMPARE(bar.currentIndex(), 2);
        // The bar is widened so the fifth tab's rect lies inside the widget the click goes to.
        bar.resize(500, bar.height());
        QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.tabRect(4).center());
        QCOMPARE(bar.currentIndex(), 4);
        // Three changes in all: two Right keys and the click on tab 4.
        QCOMPARE(changed.count(), 3);
        QCOMPARE(changed.last().first().toInt(), 4);
    }

    void drawer()
    {
        QWidget page;
        page.resize(400, 700);
        page.show();
        Drawer d(&page);
        QStringList ran;
        bool openWhileActing = true;
        // Two action entries with a line between them; the last passes false, which here makes it
        // act while the drawer stays open.
        d.setEntries({
            {kit::icon(QStringLiteral("dashboard"), Qt::white), QStringLiteral("Pano"),
             [&] {
                 ran << QStringLiteral("Pano");
                 openWhileActing = d.isOpen();
             }},
            Drawer::Entry::line(),
            {kit::icon(QStringLiteral("logout"), Qt::white), QStringLiteral("Çıkış yap"),
             [&] {
                 ran << QStringLiteral("Çıkış");
                 openWhileActing = d.isOpen();
             },
             false},
        });
        // Only actions become rows; the line between them does not count.
        QCOMPARE(d.rows().size(), 2);
        d.open();
        QCOMPARE(d.geometry(), page.rect());
        QCOMPARE(d.panel()->width(), Drawer::kWidth);
        d.row(QStringLiteral("Pano"))->click();
        QCOMPARE(ran, QStringList{QStringLiteral("Pano")});
        // openWhileActing, read inside the action, shows the drawer was already closed when Pano's
        // action ran.
        QVERIFY(!openWhileActing); // closed first
        d.open();
        d.row(QStringLiteral("Çıkış yap"))->click();
        QVERIFY(openWhileActing); // the last entry acts without closing
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(!d.isOpen());
        d.open();
        // A point near the right edge, outside the panel, is on the scrim; clicking it closes the
        // drawer.
        QTest::mouseClick(&d, Qt::LeftButton, {}, QPoint(390, 300)); // on the scrim
        QVERIFY(!d.isOpen());
        page.resize(300, 500);
        d.open();
        // On a 300 px page the panel is 300 - 56 = 244 px, leaving a 56 px strip of scrim.
        QCOMPARE(d.panel()->width(), 300 - 56);
    }

    void floatingButtonFollowsParent()
    {
        QWidget page;
        page.resize(400, 700);
        FloatingButton fab(kit::icon(QStringLiteral("person_add"), Qt::white), &page);
        page.show();
        // The button keeps a 16 px margin from the bottom-right corner; bottomRight is inclusive,
        // hence the extra -1: (383, 683).
        QCOMPARE(fab.geometry().bottomRight(), QPoint(400 - 16 - 1, 700 - 16 - 1));
        page.resize(320, 500);
        // After the resize, the same margin holds at the new corner: (303, 483).
        QCOMPARE(fab.geometry().bottomRight(), QPoint(320 - 16 - 1, 500 - 16 - 1));
    }

    // Keyboard focus on an icon button draws the kit's ring (teal, 2 px) at its
    // edge, as on every other control; a mouse press does not.
    void iconButtonShowsTheFocusRing_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("tab") << true;
        QTest::newRow("mouse") << false;
    }
    void iconButtonShowsTheFocusRing()
    {
        QFETCH(bool, byKeyboard);
        QWidget window;
        auto *col = new QVBoxLayout(&window);
        auto *field = new QLineEdit(&window);
        auto *button = new IconButton(kit::icon(QStringLiteral("search"), Qt::white), QStringLiteral("Ara"));
        col->addWidget(field);
        col->addWidget(button);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        if (byKeyboard) {
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Tab);
        } else {
            // The mouse path gives the button StrongFocus so the click gives it focus too; only
            // the way focus came differs between rows.
            button->setFocusPolicy(Qt::StrongFocus);
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        }
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(button));
        const QImage img = button->grab().toImage();
        // The pixel at x = 1, half-way down, sits on the ring; it counts as teal when each channel
        // is within 40 of (0x2F, 0xA3, 0x9A) and alpha is above 200.
        const QColor edge = img.pixelColor(1, button->height() / 2);
        const bool teal = qAbs(edge.red() - 0x2F) < 40 && qAbs(edge.green() - 0xA3) < 40 &&
                          qAbs(edge.blue() - 0x9A) < 40 && edge.alpha() > 200;
        QVERIFY2(teal == byKeyboard, qPrintable(edge.name(QColor::HexArgb)));
    }

    // The keyboard reaches what the mouse does: Enter clicks a focused icon
    // button, the drawer's entries carry the ring and follow the arrows, and
    // the bar's Tab order is its order on screen, whenever its parts were added.
    void keyboardReach()
    {
        QWidget window;
        window.resize(400, 700);
        auto *col = new QVBoxLayout(&window);
        auto *bar = new AppBar(&window);
        IconButton *action =
            bar->addAction(kit::icon(QStringLiteral("search"), Qt::white), QStringLiteral("Ara"), {});
        auto *title = new QLineEdit;
        bar->setTitleWidget(title);
        col->addWidget(bar);
        col->addStretch();
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        title->setFocus(Qt::TabFocusReason);
        QTest::keyClick(title, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(action));
        QSignalSpy clicks(action, &QAbstractButton::clicked);
        // Return on the focused icon button clicks it once.
        QTest::keyClick(action, Qt::Key_Return);
        QCOMPARE(clicks.size(), 1);

        Drawer d(&window);
        d.setEntries({{kit::icon(QStringLiteral("dashboard"), Qt::white), QStringLiteral("Pano"), [] {}},
                      Drawer::Entry::line(),
                      {kit::icon(QStringLiteral("logout"), Qt::white), QStringLiteral("Çıkış yap"), [] {}}});
        d.open();
        ActionRow *first = d.row(QStringLiteral("Pano"));
        ActionRow *last = d.row(QStringLiteral("Çıkış yap"));
        // Tab lands on the first entry, not on the list holding them.
        d.setFocus(Qt::OtherFocusReason);
        QTest::keyClick(&d, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(first));
        QTest::keyClick(first, Qt::Key_Down);
        // Down moves from the first entry to the next row, skipping the line between them; Up goes
        // back.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(last));
        const QColor edge = last->grab().toImage().pixelColor(1, last->height() / 2);
        // The focused row's left edge shows the primary colour exactly, the same ring the icon
        // button draws.
        QCOMPARE(edge, palette::primary);
        QTest::keyClick(last, Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(first));
    }

    // Tab inside a scope goes round at both ends and passes over what Tab
    // cannot reach (hidden, disabled, no Tab focus); an empty scope takes none.
    void cycleFocusGoesRound()
    {
        QWidget window;
        auto *col = new QVBoxLayout(&window);
        auto *outside = new QPushButton(QStringLiteral("dış"));
        col->addWidget(outside);
        auto *scope = new QWidget;
        auto *in = new QVBoxLayout(scope);
        QList<QPushButton *> b;
        for (int i = 0; i < 5; ++i) {
            b << new QPushButton(QString::number(i));
            in->addWidget(b.last());
        }
        b[1]->hide();
        b[2]->setEnabled(false);
        // Of the five buttons, 1 is hidden, 2 disabled and 3 takes only click focus, so Tab can
        // reach just 0 and 4.
        b[3]->setFocusPolicy(Qt::ClickFocus);
        col->addWidget(scope);
        auto *empty = new QWidget;
        col->addWidget(empty);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        outside->setFocus();
        // From outside the scope, forward gives the first reachable button; from b[4] it wraps
        // round to b[0].
        QCOMPARE(cycleFocus(scope, true), static_cast<QWidget *>(b[0]));
        QCOMPARE(cycleFocus(scope, true), static_cast<QWidget *>(b[4]));
        QCOMPARE(cycleFocus(scope, true), static_cast<QWidget *>(b[0]));
        // Backward from b[0] wraps to b[4], and cycleFocus also moves the application's focus
        // there.
        QCOMPARE(cycleFocus(scope, false), static_cast<QWidget *>(b[4]));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(b[4]));
        outside->setFocus();
        // Backward from outside the scope lands on the last reachable button.
        QCOMPARE(cycleFocus(scope, false), static_cast<QWidget *>(b[4]));
        // An empty scope returns null and leaves focus where it was.
        QCOMPARE(cycleFocus(empty, true), nullptr);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(b[4]));
    }

    // The grip reports how far the pointer went up since the press, only
    // while the left button is held.
    void sheetGripReportsTheDrag()
    {
        SheetGrip grip({22, 40, 9});
        grip.resize(200, 22);
        QCOMPARE(grip.height(), 22);
        int presses = 0;
        QList<qreal> ups;
        grip.onPress = [&] { ++presses; };
        grip.onDrag = [&](qreal up) { ups << up; };
        const QPointF at(100, 10);
        QMouseEvent press(QEvent::MouseButtonPress, at, grip.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&grip, &press);
        // The press is at y = 10; moving to y = -30 reports 10 - (-30) = 40 up, and y = 25 reports
        // -15.
        const QPointF up(100, -30);
        QMouseEvent held(QEvent::MouseMove, up, grip.mapToGlobal(up), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&grip, &held);
        const QPointF down(100, 25);
        QMouseEvent below(QEvent::MouseMove, down, grip.mapToGlobal(down), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&grip, &below);
        QMouseEvent free(QEvent::MouseMove, up, grip.mapToGlobal(up), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // The move with no button held comes after the press without a release, yet it reports
        // nothing.
        QApplication::sendEvent(&grip, &free);
        QCOMPARE(presses, 1);
        QCOMPARE(ups, (QList<qreal>{40, -15}));
    }

    // Lines follow each other without a gap from the text's start, stop at
    // the limit, and a word wider than the line breaks inside.
    void wrapLinesTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("lines");
        // lines = -1 means only a range is checked; empty text still gives one span, and a maximum
        // of 0 gives none.
        QTest::newRow("short") << QStringLiteral("kısa") << 300 << 3 << 1;
        QTest::newRow("empty") << QString() << 300 << 3 << 1;
        QTest::newRow("limit") << QStringLiteral("bir iki üç dört beş altı yedi sekiz") << 40 << 3 << 3;
        QTest::newRow("long word") << QString(60, QLatin1Char('w')) << 100 << 10 << -1;
        QTest::newRow("none") << QStringLiteral("metin") << 300 << 0 << 0;
    }
    void wrapLinesTable()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, maxLines);
        QFETCH(int, lines);
        const QFont font = kit::font(14);
        const QList<kit::LineSpan> spans = kit::wrapLines(text, font, width, maxLines);
        if (lines >= 0)
            QCOMPARE(spans.size(), lines);
        else
            QVERIFY(spans.size() > 1 && spans.size() <= maxLines);
        int next = 0;
        for (const kit::LineSpan &s : spans) {
            // Each span starts where the one before ended, so no character is skipped or repeated.
            QCOMPARE(s.start, next);
            // Trimming leaves out the spaces at the break, so only visible text must fit the
            // width.
            QVERIFY(QFontMetrics(font).horizontalAdvance(text.mid(s.start, s.length).trimmed()) <= width);
            next = s.start + s.length;
        }
        // Unless the line limit stopped it, the spans run to the text's end.
        if (maxLines > 0 && spans.size() < maxLines)
            QCOMPARE(next, text.size());
    }

    void rowDelegateClicks()
    {
        QStandardItemModel model;
        auto *item = new QStandardItem(QStringLiteral("Ayşe"));
        item->setData(QStringLiteral("Merhaba"), ChatRowDelegate::SubtitleRole);
        item->setData(true, ChatRowDelegate::ShowMoreRole);
        item->setData(3, ChatRowDelegate::BadgeCountRole);
        model.appendRow(item);
        QListView view;
        auto *delegate = new ChatRowDelegate(&view);
        view.setItemDelegate(delegate);
        view.setModel(&model);
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy rows(delegate, &ChatRowDelegate::rowClicked);
        QSignalSpy more(delegate, &ChatRowDelegate::moreClicked);
        const QRect r = view.visualRect(model.index(0, 0));
        // Each row is exactly kRowHeight tall.
        QCOMPARE(r.height(), ChatRowDelegate::kRowHeight);
        // A click inside moreRect emits moreClicked only; a click at x = 100 on the same row emits
        // rowClicked only.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, ChatRowDelegate::moreRect(r).center());
        QCOMPARE(more.count(), 1);
        QCOMPARE(rows.count(), 0);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(100, r.center().y()));
        QCOMPARE(rows.count(), 1);
        QCOMPARE(more.count(), 1);
    }
};

TIVU_TEST_MAIN(KitWidgetsTest)
#include "tst_kit_widgets.moc"
