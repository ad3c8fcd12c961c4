// Navigation, overlays, message bars and the lock layer of the widget kit.
#include "support/test_main.h"

#include "core/app_snack.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/navigator.h"
#include "ui/frame/overlay_host.h"
#include "ui/frame/page.h"
#include "ui/frame/snack_host.h"
#include "ui/frame/tab_bar.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/row_list.h"
#include "ui/style/theme.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/text_button.h"
#include "ui/widgets/text_field.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringListModel>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace tivu;

namespace
{

// Returns the first descendant of type T, searched recursively by findChildren, whose text()
// equals the given string exactly, or nullptr if none matches. T must provide text(). If several
// widgets share a label, the first in findChildren order wins.
template <typename T> T *findByText(QWidget *root, const QString &text)
{
    const auto all = root->findChildren<T *>();
    for (T *w : all)
        if (w->text() == text)
            return w;
    return nullptr;
}

// Delivers every pending DeferredDelete event at once, so objects scheduled with deleteLater are
// really destroyed here. The tests call it before checking that a QPointer has gone null; without
// it the popped page or closed overlay would still exist.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A frame shown at phone size, the way every screen test sees it.
struct Frame {
    // The single top-level window each test builds; it owns the navigator, overlay host and snack
    // host reached through the helpers below.
    AppFrame frame;
    // Sizes the frame like a phone screen, shows it and waits until it is the active window, so
    // focus, key clicks and Escape handling in the tests reach real, focusable widgets.
    Frame()
    {
        frame.resize(420, 760);
        frame.show();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
    }
    Navigator *nav() { return frame.navigator(); }
    OverlayHost *overlay() { return frame.overlay(); }
    SnackHost *snacks() { return frame.snacks(); }
};

} // namespace

// Each private slot is one test case run in declaration order; a slot ending in _data supplies the
// rows for the slot of the same name, which reads them with QFETCH.
class KitTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Applied once to the whole application before any test, so every widget built later is styled
    // by the kit's theme.
    void initTestCase() { installTheme(*qApp); }

    // --- message bars before any host ---

    void appSnackWithoutHostDoesNothing()
    {
        // No sink exists until a SnackHost is built; the call just after must then do nothing
        // rather than fail.
        QVERIFY(!hasSnackSink());
        showAppSnack(QStringLiteral("erken"));
        {
            // Constructing a host is enough to register it as the sink; the scope ends its life at
            // the closing brace.
            SnackHost host;
            QVERIFY(hasSnackSink());
        }
        // A host that has gone takes its sink with it.
        QVERIFY(!hasSnackSink());
        // Once the host is gone, sending an app-wide message is again harmless.
        showAppSnack(QStringLiteral("geç"));
    }

    // --- navigator ---

    void pushPopAndDeletion()
    {
        Frame f;
        // Counts pagesChanged. The expected total of 3 comes from two pushes and one successful
        // pop; the refused pop of the lone page adds nothing.
        QSignalSpy changed(f.nav(), &Navigator::pagesChanged);
        auto *home = new Page(QStringLiteral("Ana"));
        f.nav()->push(home);
        // With one page, pop refuses and returns false, so the stack can never become empty this
        // way.
        QVERIFY(!f.nav()->pop()); // never the last page
        // QPointer follows the page, so the test can see when it is actually deleted.
        QPointer<Page> second = new Page(QStringLiteral("İkinci"));
        f.nav()->push(second);
        QCOMPARE(f.nav()->depth(), 2);
        QCOMPARE(f.nav()->top(), second.data());
        // isShown tracks the visible top only, while isInStack stays true for covered pages;
        // isBackShown is true only for a page with another page under it.
        QVERIFY(second->isShown());
        QVERIFY(!home->isShown());
        QVERIFY(home->isInStack()); // covered, still in the stack
        QVERIFY(second->isBackShown());
        QVERIFY(!home->isBackShown());
        QVERIFY(f.nav()->pop());
        QCOMPARE(f.nav()->depth(), 1);
        // Popping detaches the page at once (not shown, out of the stack, no navigator) but does
        // not delete it yet; deletion waits for the event loop, as the check after flushDeletes
        // shows.
        QVERIFY(!second.isNull());
        QVERIFY(!second->isShown());
        QVERIFY(!second->isInStack());
        QVERIFY(second->navigator() == nullptr);
        flushDeletes();
        QVERIFY(second.isNull());
        QVERIFY(home->isShown());
        QCOMPARE(changed.count(), 3);
    }

    // replaceTop swaps the top page for a new one at the same depth and deletes the old top later;
    // replaceAll drops every page, the bottom one too; popToFirst keeps only the bottom page.
    void replaceTopReplaceAllPopToFirst()
    {
        Frame f;
        auto *login = new Page(QStringLiteral("Giriş"));
        f.nav()->push(login);
        QPointer<Page> reg = new Page(QStringLiteral("Kayıt"));
        f.nav()->push(reg);
        auto *otp = new Page(QStringLiteral("Kod"));
        f.nav()->replaceTop(otp);
        QCOMPARE(f.nav()->depth(), 2);
        QCOMPARE(f.nav()->pageAt(0), login);
        QCOMPARE(f.nav()->top(), otp);
        QVERIFY(otp->isBackShown());
        flushDeletes();
        QVERIFY(reg.isNull());

        // Back from the code page lands on the sign-in page, not on registration.
        otp->back();
        QCOMPARE(f.nav()->top(), login);

        QPointer<Page> a = new Page, b = new Page;
        f.nav()->push(a);
        f.nav()->push(b);
        auto *home = new Page(QStringLiteral("Ana sayfa"));
        // A guard for the raw login pointer, since replaceAll removes that page and it is then
        // deleted.
        QPointer<Page> loginGuard = login;
        f.nav()->replaceAll(home);
        QCOMPARE(f.nav()->depth(), 1);
        QCOMPARE(f.nav()->top(), home);
        QVERIFY(!home->isBackShown());
        // Escape on the only page pops nothing.
        QTest::keyClick(home, Qt::Key_Escape);
        QCOMPARE(f.nav()->depth(), 1);
        flushDeletes();
        QVERIFY(a.isNull() && b.isNull() && loginGuard.isNull());

        QPointer<Page> c = new Page, d = new Page;
        f.nav()->push(c);
        f.nav()->push(d);
        // Removes c and d but keeps home, the page at the bottom since replaceAll.
        f.nav()->popToFirst();
        QCOMPARE(f.nav()->depth(), 1);
        QCOMPARE(f.nav()->top(), home);
        flushDeletes();
        QVERIFY(c.isNull() && d.isNull());
    }

    // Pages built inside the navigator, before the window is first shown or
    // while it is: only the top one shows, at the navigator's size, polished.
    void pagesBuiltInPlace_data()
    {
        // Runs the test twice: pages pushed while the window is hidden and shown later, or pushed
        // into a window already on screen.
        QTest::addColumn<bool>("shownFirst");
        QTest::newRow("before the first show") << false;
        QTest::newRow("while shown") << true;
    }

    // Pages are parented to nav->pageParent() from their constructor on, not only by push, and the
    // navigator must still lay them out and show only the top one.
    void pagesBuiltInPlace()
    {
        QFETCH(bool, shownFirst);
        AppFrame frame;
        frame.resize(420, 760);
        // Waits for exposure rather than activation, since only visibility and geometry are
        // checked here.
        const auto showFrame = [&frame] {
            frame.show();
            QVERIFY(QTest::qWaitForWindowExposed(&frame));
        };
        if (shownFirst)
            showFrame();
        Navigator *nav = frame.navigator();
        auto *first = new Page(QStringLiteral("Giriş"), nav->pageParent());
        nav->push(first);
        auto *second = new Page(QStringLiteral("Kayıt"), nav->pageParent());
        nav->push(second);
        if (!shownFirst)
            showFrame();
        // The top page must be visible, already polished by the style, and fill the navigator's
        // rect exactly; the covered page must stay hidden.
        QVERIFY(second->isVisible());
        QVERIFY(second->testAttribute(Qt::WA_WState_Polished));
        QCOMPARE(second->geometry(), nav->rect());
        QVERIFY(!first->isVisible());

        // The resize may reach the pages through later layout events, so QTRY polls until the top
        // page matches the navigator again.
        frame.resize(400, 700);
        QTRY_COMPARE(second->geometry(), nav->rect());
        // The page hidden during the resize must still come back at the navigator's current size
        // once it is on top again.
        QVERIFY(nav->pop());
        QVERIFY(first->isShown());
        QCOMPARE(first->geometry(), nav->rect());
    }

    // Every way a page can leave the stack, with the value the result callback should get:
    // finish(true) gives true, pop(7) gives 7, and every other route gives an invalid QVariant.
    void resultDeliveredOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("finish with a value") << "finish" << QVariant(true);
        QTest::newRow("back button") << "back" << QVariant();
        QTest::newRow("escape") << "escape" << QVariant();
        QTest::newRow("alt+left") << "altleft" << QVariant();
        QTest::newRow("pop with a value") << "pop" << QVariant(7);
        QTest::newRow("replace all") << "replaceAll" << QVariant();
        QTest::newRow("pop to first") << "popToFirst" << QVariant();
    }

    // Pushes a page for a result, removes it by the route named in the row, and checks that the
    // callback ran exactly once with the expected value.
    void resultDeliveredOnce()
    {
        QFETCH(QString, how);
        QFETCH(QVariant, expected);
        Frame f;
        auto *home = new Page;
        f.nav()->push(home);
        auto *pin = new Page(QStringLiteral("PIN"));
        QList<QVariant> results;
        // The callback appends every call, so both a missing call and a second call show up in the
        // size checks.
        f.nav()->pushForResult(pin, [&](const QVariant &r) { results << r; });
        if (how == "finish")
            pin->finish(true);
        else if (how == "back")
            pin->back();
        else if (how == "escape")
            QTest::keyClick(pin, Qt::Key_Escape);
        else if (how == "altleft")
            QTest::keyClick(pin, Qt::Key_Left, Qt::AltModifier);
        else if (how == "pop")
            f.nav()->pop(7);
        else if (how == "replaceAll")
            f.nav()->replaceAll(new Page);
        else if (how == "popToFirst")
            f.nav()->popToFirst();
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first(), expected);
        // Nothing later reports it again.
        f.nav()->popToFirst();
        if (f.nav()->depth() == 1)
            f.nav()->replaceAll(new Page);
        flushDeletes();
        QCOMPARE(results.size(), 1);
    }

    // The result callback may push at once, and a context object, once deleted, stops the callback
    // from running at all.
    void resultCallbackMayNavigateAndHonoursContext()
    {
        Frame f;
        f.nav()->push(new Page);
        auto *next = new Page(QStringLiteral("Sonraki"));
        // The callback runs on a settled stack, so it may push at once.
        f.nav()->pushForResult(new Page, [&](const QVariant &) { f.nav()->push(next); });
        // Popping the result page calls the callback, which pushes next; the final depth of 2 is
        // the bottom page plus next, so the push lands on the stack after the pop has completed.
        f.nav()->pop();
        QCOMPARE(f.nav()->depth(), 2);
        QCOMPARE(f.nav()->top(), next);

        int calls = 0;
        auto *ctx = new QObject;
        auto *child = new Page;
        f.nav()->pushForResult(
            child, [&](const QVariant &) { ++calls; }, ctx);
        // The context is deleted before the page finishes, so the callback must never run.
        delete ctx;
        child->finish(1);
        QCOMPARE(calls, 0);
    }

    // finish() on a covered page removes that page alone, hands its value to its callback and
    // leaves the pages above and below in place. Here the depth goes from 3 to 2.
    void finishRemovesThatPageOnly()
    {
        Frame f;
        auto *home = new Page;
        f.nav()->push(home);
        auto *middle = new Page;
        QVariant got;
        f.nav()->pushForResult(middle, [&](const QVariant &r) { got = r; });
        auto *top = new Page;
        f.nav()->push(top);
        middle->finish(QStringLiteral("ok"));
        QCOMPARE(got.toString(), QStringLiteral("ok"));
        QCOMPARE(f.nav()->depth(), 2);
        QCOMPARE(f.nav()->top(), top);
        QCOMPARE(f.nav()->pageAt(0), home);
    }

    // A page deleted directly, without pop, must drop out of the stack by itself. The depth falls
    // to 1 and the remaining page stays on top.
    void pageDeletedBehindTheNavigatorsBack()
    {
        Frame f;
        f.nav()->push(new Page);
        auto *p = new Page;
        f.nav()->push(p);
        delete p;
        QCOMPARE(f.nav()->depth(), 1);
        QVERIFY(f.nav()->top() != nullptr);
    }

    // --- dialogs and sheets ---

    void confirmCancelOnlyCloses()
    {
        Frame f;
        f.nav()->push(new Page);
        int confirmed = 0;
        // confirmDestructive returns the overlay it opened; the host counts it as its one open
        // overlay.
        QPointer<Overlay> o = confirmDestructive(f.overlay(), QStringLiteral("“Ali” kişisi silinsin mi?"),
                                                 QStringLiteral("Bu kişi ve sohbet geçmişi silinir."),
                                                 QStringLiteral("Sil"), [&] { ++confirmed; });
        QVERIFY(o);
        QCOMPARE(f.overlay()->count(), 1);
        // The cancel button is found by its label; clicking it must close the dialog without
        // calling the confirm callback.
        auto *cancel = findByText<TextButton>(o, QStringLiteral("Vazgeç"));
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(confirmed, 0);
        QCOMPARE(f.overlay()->count(), 0);
        // With no overlay left, the host itself hides, so it no longer covers the page.
        QVERIFY(f.overlay()->isHidden());
        flushDeletes();
        QVERIFY(o.isNull());
    }

    void confirmRedActionCallsBackOnce()
    {
        Frame f;
        f.nav()->push(new Page);
        int confirmed = 0;
        Overlay *o = confirmDestructive(f.overlay(), QStringLiteral("Sil?"), QStringLiteral("Emin misin?"),
                                        QStringLiteral("Sil"), [&] { ++confirmed; });
        // The red action is a BusyButton with the Danger tone, found by the label passed to
        // confirmDestructive.
        auto *red = findByText<BusyButton>(o, QStringLiteral("Sil"));
        QVERIFY(red);
        QCOMPARE(red->tone(), BusyButton::Tone::Danger);
        red->click();
        // The overlay is only deleted later, so a second click can still reach the button; the
        // callback must still run once only.
        red->click(); // a second click before the dialog is deleted
        QCOMPARE(confirmed, 1);
        QCOMPARE(f.overlay()->count(), 0);
    }

    // Opening a dialog moves focus into it. Escape there closes the dialog, not the page below it,
    // and the depth of 2 shows no page was popped.
    void escapeAndScrimClose()
    {
        Frame f;
        auto *page = new Page;
        f.nav()->push(page);
        f.nav()->push(new Page);
        Overlay *o = showDialog(f.overlay(), QStringLiteral("Başlık"), QStringLiteral("Metin"),
                                {DialogButton(QStringLiteral("Kapat"))});
        QVERIFY(QApplication::focusWidget() && o->isAncestorOf(QApplication::focusWidget()));
        // Escape closes the dialog, not the page under it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(f.overlay()->count(), 0);
        QCOMPARE(f.nav()->depth(), 2);

        Overlay *s = showSheet(f.overlay(), new PlainLabel(QStringLiteral("Sayfa")));
        // A sheet's panel sits on the frame's bottom edge; QRect::bottom() is inclusive, so for a
        // 760 px tall frame the expected bottom is 759.
        QVERIFY(s->panel()->geometry().bottom() == f.frame.height() - 1);
        // The point (10, 10) lies outside the bottom panel, on the scrim, and a click there
        // dismisses the sheet.
        QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(10, 10)); // on the scrim
        QCOMPARE(f.overlay()->count(), 0);

        Overlay *fixed = showDialog(f.overlay(), QString(), QStringLiteral("Bekle"), {});
        // Once setDismissible(false) is set, neither a scrim click nor Escape closes the dialog,
        // but close() still does.
        fixed->setDismissible(false);
        QTest::mouseClick(fixed, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::keyClick(fixed, Qt::Key_Escape);
        QCOMPARE(f.overlay()->count(), 1);
        fixed->close();
        QCOMPARE(f.overlay()->count(), 0);
    }

    // Enter: the focused button, else the default one; never the red action by default.
    void enterInDialogs_data()
    {
        // Enter presses the focused button if focus is on one, else the button marked asDefault.
        QTest::addColumn<bool>("focusOnOther");
        QTest::addColumn<QString>("pressed");
        QTest::newRow("focus on the text") << false << "Kapat";
        QTest::newRow("focus on another button") << true << "Kopyala";
    }

    // The body is a read-only line edit; the two buttons record which one ran into got. Kapat is
    // the default, so it wins unless focus is on Kopyala.
    void enterInDialogs()
    {
        QFETCH(bool, focusOnOther);
        QFETCH(QString, pressed);
        Frame f;
        f.nav()->push(new Page);
        QString got;
        auto *text = new QLineEdit;
        text->setReadOnly(true);
        text->setText(QStringLiteral("https://t/i/g5"));
        Overlay *o = showDialog(f.overlay(), QStringLiteral("Takip / davet linki"), text,
                                {DialogButton(QStringLiteral("Kopyala"), DialogButton::Role::Text,
                                              [&got] { got = QStringLiteral("Kopyala"); }),
                                 DialogButton(QStringLiteral("Kapat"), DialogButton::Role::Text, [&got] {
                                     got = QStringLiteral("Kapat");
                                 }).asDefault()});
        QVERIFY(o);
        QWidget *focus = text;
        if (focusOnOther)
            focus = findByText<QAbstractButton>(o, QStringLiteral("Kopyala"));
        focus->setFocus();
        // The key goes to whatever holds focus, as a real key press would; either way the dialog
        // must close afterwards.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(got, pressed);
        QCOMPARE(f.overlay()->count(), 0);

        // A red action is never pressed by Enter alone.
        bool deleted = false;
        Overlay *c = confirmDestructive(f.overlay(), QStringLiteral("Silinsin mi?"), QStringLiteral("Metin"),
                                        QStringLiteral("Sil"), [&deleted] { deleted = true; });
        // Focus is put on the body label before Enter, so no button holds it; even so the red
        // action must not run.
        findByText<QLabel>(c, QStringLiteral("Metin"))->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!deleted);
        c->close();
    }

    // A pushed page focuses its first enabled, visible text field. The button, the hidden edit and
    // the disabled edit come first and are passed over, and the TextField wins over the plain edit
    // after it.
    void pageFocusesItsFirstField()
    {
        Frame f;
        auto *first = new Page(QStringLiteral("Form"));
        auto *col = new QVBoxLayout(first->body());
        col->addWidget(new BusyButton(QStringLiteral("Önce düğme")));
        auto *hidden = new QLineEdit;
        hidden->hide();
        col->addWidget(hidden);
        auto *disabled = new QLineEdit;
        disabled->setEnabled(false);
        col->addWidget(disabled);
        auto *field = new TextField(QStringLiteral("Ad"));
        col->addWidget(field);
        col->addWidget(new QLineEdit);
        f.nav()->push(first);
        // QTRY polls because the focus may land after push returns.
        QTRY_COMPARE(QApplication::focusWidget(), field->lineEdit());

        // A page without a field takes the focus itself, so Escape reaches it.
        auto *plain = new Page(QStringLiteral("Bilgi"));
        // The layout is created on the body and then fetched back through body()->layout().
        new QVBoxLayout(plain->body());
        plain->body()->layout()->addWidget(new PlainLabel(QStringLiteral("Metin")));
        f.nav()->push(plain);
        // With no field at all, the page takes the focus itself, which is why the Escape that
        // follows reaches it and pops it.
        QTRY_COMPARE(QApplication::focusWidget(), plain);
        QTest::keyClick(plain, Qt::Key_Escape);
        QCOMPARE(f.nav()->top(), first);
        // Back again: the first field once more.
        QTRY_COMPARE(QApplication::focusWidget(), field->lineEdit());

        // A page may name another field.
        auto *named = new Page(QStringLiteral("Kod"));
        auto *col2 = new QVBoxLayout(named->body());
        col2->addWidget(new QLineEdit);
        auto *code = new TextField(QStringLiteral("Kod"));
        col2->addWidget(code);
        // setInitialFocus names the field to focus and overrides the first-field choice, so the
        // earlier QLineEdit is passed over.
        named->setInitialFocus(code);
        f.nav()->replaceAll(named);
        QTRY_COMPARE(QApplication::focusWidget(), code->lineEdit());
    }

    void dialogTextsArePlain()
    {
        Frame f;
        f.nav()->push(new Page);
        // Title and body are given markup-looking strings; the labels are found by that exact raw
        // text and must use Qt::PlainText, so the tags show literally and are never rendered.
        Overlay *o = showDialog(f.overlay(), QStringLiteral("<b>x</b>"), QStringLiteral("<img src=x>"), {});
        auto *title = findByText<QLabel>(o, QStringLiteral("<b>x</b>"));
        auto *body = findByText<QLabel>(o, QStringLiteral("<img src=x>"));
        QVERIFY(title && body);
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QCOMPARE(body->textFormat(), Qt::PlainText);
        o->close();
    }

    // Each row gives the typed text, whether Enter or the button submits, and the list of texts
    // the callback should receive. The text is trimmed before it is sent, and a blank entry closes
    // the dialog without calling back.
    void textInputDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("useEnter");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("trimmed") << "  Proje  " << false << QStringList{"Proje"};
        QTest::newRow("enter submits") << "Ekip" << true << QStringList{"Ekip"};
        QTest::newRow("blank closes silently") << "   " << false << QStringList{};
    }

    void textInputDialog()
    {
        QFETCH(QString, typed);
        QFETCH(bool, useEnter);
        QFETCH(QStringList, expected);
        Frame f;
        f.nav()->push(new Page);
        QStringList got;
        // Only the title and hint are set; the hint becomes the field's placeholder text.
        TextInputDialog prompt;
        prompt.title = QStringLiteral("Yeni grup");
        prompt.hint = QStringLiteral("Grup adı");
        Overlay *o = showTextInputDialog(f.overlay(), prompt, [&](const QString &t) { got << t; });
        auto *field = o->findChild<TextField *>();
        QVERIFY(field);
        QCOMPARE(field->lineEdit()->placeholderText(), QStringLiteral("Grup adı"));
        // No QTRY here: the field already holds focus as soon as the dialog is shown.
        QCOMPARE(QApplication::focusWidget(), field->lineEdit());
        QTest::keyClicks(field->lineEdit(), typed);
        if (useEnter)
            QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        else
            findByText<BusyButton>(o, QStringLiteral("Oluştur"))->click();
        QCOMPARE(got, expected);
        // The dialog is closed in every row, including the blank one that sends nothing.
        QCOMPARE(f.overlay()->count(), 0);
    }

    // acceptEmpty lets blank text through, okDestructive makes OK the red button, and closeOnOk
    // false keeps the dialog open. The two-argument callback is then given the overlay, so the
    // caller can close it once a reply comes.
    void textInputDialogThatClosesItself()
    {
        Frame f;
        f.nav()->push(new Page);
        TextInputDialog prompt;
        prompt.title = QStringLiteral("2FA kapat");
        prompt.okText = QStringLiteral("Kapat");
        prompt.okDestructive = true;
        prompt.acceptEmpty = true;
        prompt.closeOnOk = false;
        QPointer<Overlay> later;
        QString sent;
        showTextInputDialog(f.overlay(), prompt, [&](const QString &t, Overlay *d) {
            sent = t;
            later = d;
        });
        // The field holds focus, so typing reaches it; the spaces around the digits are trimmed
        // before sending.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" 123456 "));
        findByText<BusyButton>(f.overlay(), QStringLiteral("Kapat"))->click();
        QCOMPARE(sent, QStringLiteral("123456"));
        QCOMPARE(f.overlay()->count(), 1); // open until the reply is in
        // The overlay stays open after OK until the caller closes it through the pointer it was
        // handed.
        later->close();
        QCOMPARE(f.overlay()->count(), 0);
    }

    void actionSheetClosesThenActs()
    {
        Frame f;
        f.nav()->push(new Page);
        int overlaysDuringAction = -1;
        // Only the label and the callback matter here; the callback records how many overlays are
        // open while it runs.
        showActionSheet(
            f.overlay(), nullptr,
            {SheetAction{
                {}, QStringLiteral("Aç"), [&] { overlaysDuringAction = f.overlay()->count(); }, {}, false}});
        auto *row = findByText<QAbstractButton>(f.overlay(), QStringLiteral("Aç"));
        QVERIFY(row);
        row->click();
        // A count of zero shows the sheet is closed before the chosen action runs, so an action
        // that opens a new overlay does not find the sheet still open.
        QCOMPARE(overlaysDuringAction, 0);
    }

    // Tab cycles focus among the dialog's own widgets; five presses with two buttons wrap around
    // at least once, and focus must never leave for the page's line edit.
    void tabStaysInsideDialog()
    {
        Frame f;
        auto *page = new Page;
        auto *pageField = new QLineEdit(page->body());
        f.nav()->push(page);
        Overlay *o = showDialog(f.overlay(), QStringLiteral("T"), QStringLiteral("x"),
                                {DialogButton(QStringLiteral("Bir")), DialogButton(QStringLiteral("İki"))});
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(o->isAncestorOf(QApplication::focusWidget()));
        }
        QVERIFY(!pageField->hasFocus());
    }

    // --- message bars ---

    void snackQueueOrderAndDurations()
    {
        // The frame's host is also the app-wide one. Messages show one at a time in call order,
        // whatever their source: the first shows at once and the other three wait in the queue.
        Frame f;
        SnackHost *h = f.snacks();
        QCOMPARE(SnackHost::appHost(), h);
        h->show(QStringLiteral("“Ali” silindi"));
        showAppSnack(QStringLiteral("Sunucu bilgisi"));
        h->show(QStringLiteral("Yakında"), kSnackSoon);
        h->showError(QStringLiteral("Gönderilemedi"));
        QVERIFY(h->isShowing());
        QCOMPARE(h->currentText(), QStringLiteral("“Ali” silindi"));
        // Each source gets its own duration: show() with no duration gets kSnackDefault,
        // showAppSnack gets kSnackApp, and an explicit kSnackSoon is kept as given.
        QCOMPARE(h->currentDuration(), kSnackDefault);
        QCOMPARE(h->queuedTexts(), (QStringList{QStringLiteral("Sunucu bilgisi"), QStringLiteral("Yakında"),
                                                QStringLiteral("Gönderilemedi")}));
        // dismissCurrent moves to the next queued message; after the fourth, nothing is showing
        // and the host widget hides.
        h->dismissCurrent();
        QCOMPARE(h->currentText(), QStringLiteral("Sunucu bilgisi"));
        QCOMPARE(h->currentDuration(), kSnackApp);
        h->dismissCurrent();
        QCOMPARE(h->currentDuration(), kSnackSoon);
        h->dismissCurrent();
        QVERIFY(h->currentIsError());
        h->dismissCurrent();
        QVERIFY(!h->isShowing());
        QVERIFY(h->isHidden());
    }

    void snackTimersRunInOrder()
    {
        Frame f;
        SnackHost *h = f.snacks();
        // A static factor scales every bar timer, so a 4 s bar lasts 20 ms and the whole queue
        // runs out quickly. It is set back to 1.0 so later tests run at real timing.
        SnackHost::setTimeScale(0.005); // 4 s -> 20 ms
        QSignalSpy shown(h, &SnackHost::barShown);
        QSignalSpy hidden(h, &SnackHost::barHidden);
        h->show(QStringLiteral("bir"));
        h->show(QStringLiteral("iki"), kSnackSoon);
        showAppSnack(QStringLiteral("üç"));
        // Waits up to 20 s for all three bars to hide, which leaves wide room at the scaled
        // timing.
        QTRY_COMPARE_WITH_TIMEOUT(hidden.count(), 3, 20000);
        SnackHost::setTimeScale(1.0);
        QCOMPARE(shown.count(), 3);
        QStringList order;
        QList<int> ms;
        // Each barShown emission carries the text and the duration in ms; the durations compared
        // are the unscaled constants, not the scaled times.
        for (const auto &args : shown) {
            order << args.at(0).toString();
            ms << args.at(1).toInt();
        }
        QCOMPARE(order, (QStringList{"bir", "iki", "üç"}));
        QCOMPARE(ms, (QList<int>{kSnackDefault, kSnackSoon, kSnackApp}));
        QVERIFY(!h->isShowing());
    }

    // The bar's label keeps the raw markup text in Qt::PlainText format, so it is never rendered;
    // clear() empties the bar before the frame is destroyed.
    void snackTextIsPlain()
    {
        Frame f;
        f.snacks()->show(QStringLiteral("<b>x</b>"));
        auto *l = f.snacks()->findChild<QLabel *>();
        QVERIFY(l);
        QCOMPARE(l->text(), QStringLiteral("<b>x</b>"));
        QCOMPARE(l->textFormat(), Qt::PlainText);
        f.snacks()->clear();
    }

    // showSnack can be called with any widget deep inside a page and reaches that frame's host;
    // AppFrame::of and OverlayHost::of find the frame's own objects from a descendant the same
    // way.
    void snackOfFindsTheFrame()
    {
        Frame f;
        auto *page = new Page;
        f.nav()->push(page);
        showSnack(page->body(), QStringLiteral("merhaba"));
        QCOMPARE(f.snacks()->currentText(), QStringLiteral("merhaba"));
        QCOMPARE(AppFrame::of(page->body()), &f.frame);
        QCOMPARE(OverlayHost::of(page), f.overlay());
        f.snacks()->clear();
    }

    // A bar never lies over the tab bar or the field being typed in, also when
    // the page under it changes or the focus moves after it appeared.
    void snackKeepsClearOfTabsAndField_data()
    {
        // Rows: the bar must move when going back to a page with a tab bar at its bottom, or clear
        // a bottom field focused either before or after the bar appears.
        QTest::addColumn<QString>("when");
        QTest::newRow("back to the tabs") << QStringLiteral("tabs");
        QTest::newRow("field focused before") << QStringLiteral("focus before");
        QTest::newRow("field focused after") << QStringLiteral("focus after");
    }
    // Both pages push their widget to the bottom with a stretch, so the tab bar or the field sits
    // just where a bottom bar would go.
    void snackKeepsClearOfTabsAndField()
    {
        QFETCH(QString, when);
        Frame f;
        auto *home = new Page(QStringLiteral("Ana"));
        auto *homeCol = new QVBoxLayout(home->body());
        homeCol->setContentsMargins(0, 0, 0, 0);
        homeCol->addStretch(1);
        auto *tabs = new TabBar(home->body());
        tabs->addTab(QIcon(), QStringLiteral("Sohbetler"));
        homeCol->addWidget(tabs);
        f.nav()->replaceAll(home);
        auto *page = new Page(QStringLiteral("Sayfa"));
        auto *col = new QVBoxLayout(page->body());
        col->setContentsMargins(0, 0, 0, 0);
        col->addStretch(1);
        auto *field = new QLineEdit(page->body());
        col->addWidget(field);
        // Going back moves no focus here: only the page change can move the bar.
        if (when == QStringLiteral("tabs"))
            field->setFocusPolicy(Qt::NoFocus);
        f.nav()->push(page);
        // Lets the events queued by the push be handled before the bar is shown.
        QTest::qWait(0);
        if (when == QStringLiteral("focus before"))
            field->setFocus();
        f.snacks()->show(QStringLiteral("Uzun bir bilgi"), kSnackApp);
        QVERIFY(f.snacks()->isVisible());
        QWidget *clear = field;
        if (when == QStringLiteral("tabs")) {
            f.nav()->pop();
            QTRY_VERIFY(tabs->isVisible());
            clear = tabs;
        } else if (when == QStringLiteral("focus after")) {
            field->setFocus();
        }
        // In the field rows this waits for the field to hold focus; in the tabs row the condition
        // is already true.
        QTRY_VERIFY(QApplication::focusWidget() == field || clear == tabs);
        const QRect bar = f.snacks()->geometry();
        // The protected widget's rect is mapped into frame coordinates to match the bar's
        // geometry, and the message printed on failure gives both rects.
        const QRect kept(clear->mapTo(&f.frame, QPoint(0, 0)), clear->size());
        QVERIFY2(!bar.intersects(kept), qPrintable(QStringLiteral("bar %1,%2 %3x%4 over %5,%6 %7x%8")
                                                       .arg(bar.x())
                                                       .arg(bar.y())
                                                       .arg(bar.width())
                                                       .arg(bar.height())
                                                       .arg(kept.x())
                                                       .arg(kept.y())
                                                       .arg(kept.width())
                                                       .arg(kept.height())));
        f.snacks()->clear();
    }

    // --- lock layer ---

    void lockCoversDialogsAndLaterPages()
    {
        // The field gets a fixed geometry because the home page has no layout to place it.
        Frame f;
        auto *home = new Page(QStringLiteral("Ana"));
        auto *homeField = new QLineEdit(home->body());
        homeField->setGeometry(10, 10, 200, 30);
        f.nav()->push(home);
        Overlay *dialog = showDialog(f.overlay(), QStringLiteral("Açık"), QStringLiteral("diyalog"), {});

        auto *lock = new QWidget;
        lock->setAutoFillBackground(true);
        lock->setFocusPolicy(Qt::StrongFocus);
        // setLockLayer reparents the lock widget to the frame and sizes it to the whole frame
        // rect, and a visible lock makes the frame locked.
        f.frame.setLockLayer(lock);
        QVERIFY(f.frame.isLocked());
        QCOMPARE(lock->parentWidget(), &f.frame);
        QCOMPARE(lock->geometry(), f.frame.rect());

        auto *later = new Page(QStringLiteral("Sonra"));
        // A page pushed after locking must still end up below the lock.
        f.nav()->push(later);

        // Bottom to top: navigator, overlays, lock, message bars.
        const QObjectList kids = f.frame.children();
        const auto at = [&](QObject *o) { return kids.indexOf(o); };
        QVERIFY(at(f.nav()) < at(f.overlay()));
        QVERIFY(at(f.overlay()) < at(lock));
        QVERIFY(at(lock) < at(f.snacks()));

        // What a click would hit at the dialog's centre and on the page is the lock.
        const QPoint dialogCentre = dialog->panel()->mapTo(&f.frame, dialog->panel()->rect().center());
        // childAt shows what a click would reach. Both over the dialog's panel and on the page,
        // the hit is the lock or one of its children.
        QWidget *hit = f.frame.childAt(dialogCentre);
        QVERIFY(hit == lock || lock->isAncestorOf(hit));
        hit = f.frame.childAt(QPoint(20, 200));
        QVERIFY(hit == lock || lock->isAncestorOf(hit));

        // Nothing beneath takes input while locked.
        QVERIFY(!later->isEnabled());
        QVERIFY(!dialog->isEnabled());
        QTest::keyClicks(homeField, QStringLiteral("abc"));
        QCOMPARE(homeField->text(), QString());

        // A dialog opened while locked does not take the keyboard from the lock.
        QCOMPARE(QApplication::focusWidget(), lock);
        // A dialog opened while locked must not take focus from the lock.
        Overlay *late = showDialog(f.overlay(), QStringLiteral("Bilgi"), QStringLiteral("sonra"), {});
        QVERIFY(!late->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(QApplication::focusWidget(), lock);

        // The locked state follows the lock widget's visibility: hiding it unlocks and re-enables
        // everything, and showing it again locks and disables once more.
        lock->hide();
        QVERIFY(!f.frame.isLocked());
        QVERIFY(later->isEnabled());
        QVERIFY(dialog->isEnabled());
        lock->show();
        QVERIFY(f.frame.isLocked());
        QVERIFY(!later->isEnabled());
    }

    // A row under the pointer loses its hover when a page change or a wheel
    // scroll takes it away, though the pointer never moved.
    void hoverLeavesWithThePointer_data()
    {
        // Runs once with the hovered row moved away by a new page and once by a wheel scroll; in
        // neither case does the pointer move.
        QTest::addColumn<bool>("byWheel");
        QTest::newRow("page change") << false;
        QTest::newRow("wheel scroll") << true;
    }
    // Thirty fixed-height hover rows in a scroll area, under a two-row list set up by
    // setUpRowList; the cursor is placed on the third row's centre.
    void hoverLeavesWithThePointer()
    {
        QFETCH(bool, byWheel);
        Frame f;
        auto *page = new Page(QStringLiteral("Liste"));
        auto *area = new QScrollArea;
        auto *rows = new QWidget;
        auto *col = new QVBoxLayout(rows);
        QList<QWidget *> row;
        for (int i = 0; i < 30; ++i) {
            row << new QWidget;
            row.last()->setAttribute(Qt::WA_Hover);
            row.last()->setFixedHeight(60);
            col->addWidget(row.last());
        }
        area->setWidget(rows);
        area->setWidgetResizable(true);
        auto *list = new QListView;
        setUpRowList(list);
        QStringListModel names({QStringLiteral("Ali"), QStringLiteral("Ece")});
        list->setModel(&names);
        auto *pageCol = new QVBoxLayout(page->body());
        pageCol->addWidget(list);
        pageCol->addWidget(area, 1);
        f.nav()->push(page);
        QTRY_VERIFY(row[2]->isVisible() && row[2]->height() == 60);

        QCursor::setPos(row[2]->mapToGlobal(row[2]->rect().center()));
        QTRY_VERIFY(row[2]->underMouse());
        if (byWheel) {
            const QPointF at = area->viewport()->mapFromGlobal(QCursor::pos());
            // An angle delta of -360 scrolls the content down; it is sent straight to the
            // viewport, so the cursor stays where it is.
            QWheelEvent wheel(at, QCursor::pos(), {}, QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(area->viewport(), &wheel);
            QTRY_VERIFY(area->verticalScrollBar()->value() > 0);
            // After the scroll the row no longer lies under the cursor, yet only the hover update
            // can tell the row so.
            QVERIFY(!row[2]->rect().contains(row[2]->mapFromGlobal(QCursor::pos())));
        } else {
            // The row opened is not left marked either; it stays the current row.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(names.index(1)).center());
            QVERIFY(list->selectionModel()->isSelected(names.index(1)));
            QCursor::setPos(row[2]->mapToGlobal(row[2]->rect().center()));
            f.nav()->push(new Page(QStringLiteral("Sonraki")));
            QTRY_VERIFY(page->isHidden());
            QVERIFY(!list->selectionModel()->hasSelection());
            QCOMPARE(list->currentIndex(), names.index(1));
        }
        // Whichever way the row was taken away, it must lose underMouse.
        QTRY_VERIFY(!row[2]->underMouse());
    }

    // A lock widget handed over while hidden must not lock the frame, and the navigator stays
    // enabled.
    void lockKeptHiddenWhenGivenHidden()
    {
        Frame f;
        f.nav()->push(new Page);
        auto *lock = new QWidget;
        lock->hide();
        f.frame.setLockLayer(lock);
        QVERIFY(!f.frame.isLocked());
        QVERIFY(f.nav()->isEnabled());
    }
};

TIVU_TEST_MAIN(KitTest)
#include "tst_kit.moc"
