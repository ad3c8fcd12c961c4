// Pictures of the widget kit as a user sees it, saved to look at (never compared).
#include "support/test_main.h"

#include "ui/frame/app_frame.h"
#include "ui/frame/drawer.h"
#include "ui/frame/navigator.h"
#include "ui/frame/overlay_host.h"
#include "ui/frame/page.h"
#include "ui/frame/snack_host.h"
#include "ui/frame/tab_bar.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/empty_state.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/theme.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/brand_title.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/chat_row_delegate.h"
#include "ui/widgets/floating_button.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/pin_pad.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/qr_view.h"
#include "ui/widgets/text_button.h"
#include "ui/widgets/text_field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QToolTip>
#include <QVBoxLayout>

using namespace tivu;

namespace
{

// Flushes pending events first so layouts, shows and repaints queued by the caller are done before
// grab() renders the widget. The file name's extension picks the image format, and the picture
// goes to test::outDir(). If saving fails, QVERIFY2 records the failure with the path and returns
// only from this helper, so the calling test goes on to its next step.
void save(QWidget *w, const QString &name)
{
    QApplication::processEvents();
    const QString path = test::outDir() + QLatin1Char('/') + name;
    QVERIFY2(w->grab().save(path), qPrintable(path));
}

// Builds one chat-list item: the title is the display text, and every other value goes into a
// ChatRowDelegate custom role. Once appendRow is called, the model owns the item.
QStandardItem *row(const QString &title, const QString &sub, const QString &time, int unread,
                   const QColor &color, const QIcon &icon = {})
{
    auto *it = new QStandardItem(title);
    it->setData(sub, ChatRowDelegate::SubtitleRole);
    it->setData(time, ChatRowDelegate::TrailingRole);
    it->setData(unread, ChatRowDelegate::BadgeCountRole);
    it->setData(color, ChatRowDelegate::AvatarColorRole);
    // The icon role is only set for a non-null icon, so rows without one carry no AvatarIconRole
    // data at all.
    if (!icon.isNull())
        it->setData(icon, ChatRowDelegate::AvatarIconRole);
    // ShowMoreRole is true for every row built here; the assistant row below overrides it to false
    // afterwards.
    it->setData(true, ChatRowDelegate::ShowMoreRole);
    return it;
}

// A home-like page: drawer button, brand title, actions, a chat list, tabs and the floating button.
Page *homePage(Drawer **drawerOut, QStandardItemModel *model)
{
    // The drawer is returned through drawerOut so the test can open and close it. The caller owns
    // the model, and the list view here only points at it.
    auto *page = new Page;
    auto *menu =
        new IconButton(kit::icon(QStringLiteral("menu"), palette::onSurface), QStringLiteral("Menü"));
    menu->setSide(44);
    page->setLeadingWidget(menu);
    // The title slot holds a small composite: brand title, muted handle, then a stretch that keeps
    // both pushed to the left. Zero margins keep the row from adding padding inside the page
    // header.
    auto *title = new QWidget;
    auto *tl = new QHBoxLayout(title);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(10);
    tl->addWidget(brandTitle(20));
    auto *name = new PlainLabel(QStringLiteral("@ayşe"));
    name->setPixelSize(12.5);
    name->setColor(kit::muted());
    tl->addWidget(name);
    tl->addStretch(1);
    page->setTitleWidget(title);
    // Both header actions get an empty third argument, because only their look is captured.
    page->addAction(kit::icon(QStringLiteral("search"), palette::onSurface), QStringLiteral("Ara"), {});
    page->addAction(kit::icon(QStringLiteral("qr_code"), palette::onSurface), QStringLiteral("Adresim"), {});

    auto *col = new QVBoxLayout(page->body());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The first row has no time and no unread count. It gets a second avatar colour in
    // AvatarColorEndRole and, unlike all the other rows, has ShowMoreRole turned off.
    auto *assistant = row(QStringLiteral("QIRO Asistan"), QStringLiteral("Yapay zekâ · her şeyi sor"), {}, 0,
                          palette::primary, kit::icon(QStringLiteral("auto_awesome"), Qt::white));
    assistant->setData(palette::secondary, ChatRowDelegate::AvatarColorEndRole);
    assistant->setData(false, ChatRowDelegate::ShowMoreRole);
    model->appendRow(assistant);
    // The rows cover distinct cases: a 7 unread count, a 150 count, markup-like text in title and
    // subtitle, an over-long preview, a channel with a title chip, and a row with an empty title.
    model->appendRow(row(QStringLiteral("Ayşe Yılmaz"), QStringLiteral("Yarın görüşürüz 👋"),
                         QStringLiteral("14:32"), 7, palette::primary));
    model->appendRow(row(QStringLiteral("Proje Ekibi 🚀"), QStringLiteral("Mehmet: Sunum dosyasını yükledim"),
                         QStringLiteral("13:05"), 150, palette::groupAvatar,
                         kit::icon(QStringLiteral("groups"), Qt::white)));
    // The title and subtitle hold tag-like text, so the picture shows whether the delegate renders
    // markup or draws it literally.
    model->appendRow(row(QStringLiteral("<b>Mehmet</b>"),
                         QStringLiteral("<img src=x> düz metin olarak görünür"), QStringLiteral("Dün"), 0,
                         palette::primary));
    // This preview is much longer than a 420-pixel-wide row, which exercises how the delegate
    // handles overflowing subtitle text.
    auto *chip =
        row(QStringLiteral("Çağla Öztürk"),
            QStringLiteral("Çok uzun bir son mesaj önizlemesi, satıra sığmadığı için üç noktayla kesilir"),
            QStringLiteral("Pzt"), 1, palette::primary);
    model->appendRow(chip);
    auto *channel = row(QStringLiteral("Şirket Duyuruları"), QStringLiteral("yayın kanalı"), {}, 0,
                        palette::secondary, kit::icon(QStringLiteral("campaign"), Qt::white));
    channel->setData(QStringLiteral("Acme"), ChatRowDelegate::TitleChipRole);
    model->appendRow(channel);
    // An empty QString title is the edge case here, with only a subtitle present.
    model->appendRow(row(QString(), QStringLiteral("uçtan uca şifreli"), {}, 0, palette::primary));
    // The delegate is parented to the list, so it is deleted with the view. Mouse tracking
    // delivers move events without a pressed button, which hover feedback needs. Uniform item
    // sizes let the view take every row's height from the first one.
    auto *list = new QListView(page->body());
    list->setItemDelegate(new ChatRowDelegate(list));
    list->setModel(model);
    list->setMouseTracking(true);
    list->setUniformItemSizes(true);
    col->addWidget(list, 1);

    // Tab badges mirror the row counts: 7 on the first tab, 150 on the second, and an explicit 0
    // on the last to show the zero case.
    auto *tabs = new TabBar(page->body());
    tabs->addTab(kit::icon(QStringLiteral("chat_bubble"), Qt::white), QStringLiteral("Sohbetler"));
    tabs->addTab(kit::icon(QStringLiteral("groups"), Qt::white), QStringLiteral("Gruplar"));
    tabs->addTab(kit::icon(QStringLiteral("auto_awesome"), Qt::white), QStringLiteral("Durum"));
    tabs->addTab(kit::icon(QStringLiteral("radio"), Qt::white), QStringLiteral("Telsiz"));
    tabs->addTab(kit::icon(QStringLiteral("phone"), Qt::white), QStringLiteral("Aramalar"));
    tabs->setBadge(0, 7);
    tabs->setBadge(1, 150);
    tabs->setBadge(4, 0);
    col->addWidget(tabs);

    // The button floats over the list, above the tab bar.
    auto *fab = new FloatingButton(kit::icon(QStringLiteral("person_add"), Qt::white), list,
                                   QStringLiteral("Kişi ekle"));
    // The pointer is not needed after construction; Q_UNUSED only silences the unused-variable
    // warning.
    Q_UNUSED(fab);

    // The drawer is parented to the page, and its header repeats the brand title and handle at a
    // larger size than the title bar.
    auto *drawer = new Drawer(page);
    drawer->headerLayout()->addWidget(brandTitle(26));
    auto *who = new PlainLabel(QStringLiteral("@ayşe"));
    who->setPixelSize(13);
    who->setColor(kit::muted());
    drawer->headerLayout()->addWidget(who);
    QList<Drawer::Entry> entries;
    // Icon names are plain ASCII and read with fromLatin1. The labels contain Turkish characters
    // and are read with fromUtf8, which relies on the source being UTF-8.
    const QList<QPair<const char *, const char *>> table = {
        {"dashboard", "Pano"},
        {"travel_explore", "Evrensel Arama"},
        {"group_add", "Yeni grup"},
        {"hub", "Topluluk oluştur"},
        {"campaign", "Kanal oluştur"},
        {"forward_to_inbox", "Toplu mesaj"},
        {"contacts", "Kişiler"},
        {"share", "Arkadaş davet et"},
        {"qr_code_scanner", "Adres/QR ile ekle"},
        {"computer", "Bilgisayara bağlan"},
        {"radio", "Telsiz"},
        {"map", "Harita"},
    };
    for (const auto &[ic, text] : table)
        entries.append({kit::icon(QString::fromLatin1(ic), Qt::white), QString::fromUtf8(text), {}});
    // Entry::line() inserts a separator between the feature entries and the settings/logout pair.
    entries.append(Drawer::Entry::line());
    entries.append({kit::icon(QStringLiteral("settings"), Qt::white), QStringLiteral("Ayarlar"), {}});
    entries.append({kit::icon(QStringLiteral("logout"), Qt::white), QStringLiteral("Çıkış yap"), {}, false});
    drawer->setEntries(entries);
    // With the drawer as receiver, the connection goes away when the drawer is destroyed.
    QObject::connect(menu, &QAbstractButton::clicked, drawer, &Drawer::open);
    *drawerOut = drawer;
    return page;
}

Page *formPage()
{
    // Each text field shows a different state: filled with an icon, a password with an error, a
    // code style limited to 6 characters and filled with exactly 6, and an empty one showing only
    // its hint.
    auto *page = new Page(QStringLiteral("İki Adımlı Doğrulama"));
    auto *scroll = new QScrollArea;
    // A resizable scroll widget stretches the inner widget to the viewport width. Turning off auto
    // fill lets the page background show through.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(20, 16, 20, 24);
    col->setSpacing(14);
    auto *mail = new TextField(QStringLiteral("E-posta"));
    mail->setLeadingIcon(kit::icon(QStringLiteral("mail"), Qt::white));
    mail->setText(QStringLiteral("ayşe@örnek.com"));
    col->addWidget(mail);
    auto *pass = new TextField(QStringLiteral("Şifre"));
    pass->setLeadingIcon(kit::icon(QStringLiteral("lock"), Qt::white));
    pass->setPasswordMode(true);
    pass->setText(QStringLiteral("gizli123"));
    pass->setError(QStringLiteral("Giriş başarısız"));
    col->addWidget(pass);
    auto *code = new TextField(QStringLiteral("Kod"));
    code->setLeadingIcon(kit::icon(QStringLiteral("pin"), Qt::white));
    code->setCodeStyle(true);
    code->setMaxLength(6);
    code->setText(QStringLiteral("123456"));
    col->addWidget(code);
    auto *hint = new TextField(QStringLiteral("Sunucu"));
    hint->setHint(QStringLiteral("tivu.app"));
    col->addWidget(hint);
    auto *buttons = new QHBoxLayout;
    // The buttons show three states: busy, idle, and a danger tone with an icon.
    auto *busy = new BusyButton(QStringLiteral("Giriş yap"));
    busy->setBusy(true);
    buttons->addWidget(busy, 1);
    auto *go = new BusyButton(QStringLiteral("Etkinleştir"));
    buttons->addWidget(go, 1);
    col->addLayout(buttons);
    auto *red = new BusyButton(QStringLiteral("İki adımlı doğrulamayı kapat"));
    red->setTone(BusyButton::Tone::Danger);
    red->setIcon(kit::icon(QStringLiteral("lock_open"), Qt::white));
    col->addWidget(red);
    col->addWidget(new TextButton(QStringLiteral("Hesabın yok mu? Kayıt ol")), 0, Qt::AlignHCenter);
    // The second text button passes kit::muted() as an extra argument, next to the default-styled
    // one above.
    col->addWidget(new TextButton(QStringLiteral("Şifreni mi unuttun?"), kit::muted()), 0, Qt::AlignHCenter);
    auto *step = new PlainLabel(QStringLiteral("1) Doğrulama uygulamanla bu QR'ı tara:"));
    step->setColor(palette::onSurface);
    col->addWidget(step);
    col->addWidget(
        new QrView(QStringLiteral("otpauth://totp/Tivu:ay%C5%9Fe?secret=JBFHX9CSUMMI2IFV&issuer=Tivu"), 200),
        0, Qt::AlignHCenter);
    col->addWidget(new EmptyState(kit::icon(QStringLiteral("groups"), Qt::white),
                                  QStringLiteral("Henüz grup yok"),
                                  QStringLiteral("Sağ alttaki + ile grup, ya da menüden topluluk oluştur.")));
    scroll->setWidget(inner);
    // setBody swaps in the scroll area as the page body. homePage instead puts its layout on the
    // existing body().
    page->setBody(scroll);
    return page;
}

// Every standard control the kit styles, in its states.
Page *controlsPage(QComboBox **comboOut, QCheckBox **focusedOut)
{
    // The combo and the unfocused checkbox are handed out because the test opens the combo's popup
    // and gives keyboard focus to the checkbox after the page is pushed.
    auto *page = new Page(QStringLiteral("Denetimler"));
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The vertical bar is forced on, and the 400-pixel spacing at the end makes the content taller
    // than the viewport, so the scroll bar has a real range to draw.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(20, 16, 20, 24);
    col->setSpacing(12);
    auto *combo = new QComboBox;
    combo->addItems({QStringLiteral("Kişisel"), QStringLiteral("Acme A.Ş."), QStringLiteral("Gönüllüler")});
    col->addWidget(combo);
    auto *off = new QComboBox;
    off->addItem(QStringLiteral("Kapalı seçim"));
    off->setEnabled(false);
    col->addWidget(off);
    auto *on = new QCheckBox(QStringLiteral("Okundu bilgisi"));
    on->setChecked(true);
    col->addWidget(on);
    auto *focused = new QCheckBox(QStringLiteral("Önizleme göster (klavye odağında)"));
    col->addWidget(focused);
    auto *partial = new QCheckBox(QStringLiteral("Bazı gruplar"));
    // Tristate mode plus PartiallyChecked gives the third check-box state, next to checked,
    // unchecked and disabled-checked.
    partial->setTristate(true);
    partial->setCheckState(Qt::PartiallyChecked);
    col->addWidget(partial);
    auto *dis = new QCheckBox(QStringLiteral("Kapalı seçenek"));
    dis->setChecked(true);
    dis->setEnabled(false);
    col->addWidget(dis);
    // The three radio buttons share a parent, so Qt's auto-exclusivity keeps "Herkes" as the only
    // checked one.
    auto *r1 = new QRadioButton(QStringLiteral("Herkes"));
    r1->setChecked(true);
    col->addWidget(r1);
    col->addWidget(new QRadioButton(QStringLiteral("Kişilerim")));
    auto *r3 = new QRadioButton(QStringLiteral("Hiç kimse (kapalı)"));
    r3->setEnabled(false);
    col->addWidget(r3);
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setValue(60);
    col->addWidget(slider);
    // Inside this function, this local layout named row hides the row() helper.
    auto *row = new QHBoxLayout;
    auto *spin = new QSpinBox;
    spin->setRange(0, 60);
    spin->setValue(15);
    spin->setSuffix(QStringLiteral(" dk"));
    row->addWidget(spin);
    // The double spin box keeps Qt's default range of 0 to 99.99 with two decimals, so 1.25
    // displays as is.
    auto *dspin = new QDoubleSpinBox;
    dspin->setValue(1.25);
    row->addWidget(dspin);
    // The vertical slider uses the default 0–99 range, so 30 places the handle about a third of
    // the way up. The fixed 90-pixel height keeps it short inside the row.
    auto *vslider = new QSlider(Qt::Vertical);
    vslider->setValue(30);
    vslider->setFixedHeight(90);
    row->addWidget(vslider);
    col->addLayout(row);
    col->addSpacing(400); // room to scroll
    scroll->setWidget(inner);
    page->setBody(scroll);
    *comboOut = combo;
    *focusedOut = focused;
    return page;
}

// Finds the first visible top-level widget whose meta-object inherits the given class name.
// Matching by name reaches Qt-internal classes such as the tooltip label, which have no public
// header. Returns nullptr when none is visible, so QTRY_VERIFY keeps polling.
QWidget *topLevelOfClass(const char *name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits(name))
            return w;
    return nullptr;
}

} // namespace

// Each test builds its own AppFrame on the stack, pushes pages and opens overlays, then saves PNG
// pictures. Nothing is compared against a reference.
class KitGallery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs initTestCase before any other slot, so every frame below is created with the kit
    // theme already installed.
    void initTestCase() { installTheme(*qApp); }

    void home()
    {
        // Waiting for exposure before pushing pages means every grab below renders a mapped,
        // laid-out window.
        AppFrame frame;
        frame.resize(420, 760);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QStandardItemModel model;
        Drawer *drawer = nullptr;
        frame.navigator()->push(homePage(&drawer, &model));
        // The snack is cleared right after the first picture so it does not show up in the drawer
        // picture.
        frame.snacks()->show(
            QStringLiteral("“Proje Ekibi” oluşturuldu. Üye davet etmek için gruba dokun → Kişi davet et."),
            kSnackSoon);
        save(&frame, QStringLiteral("kit_home.png"));
        frame.snacks()->clear();

        // Each overlay is opened, captured, then closed before the next one, so every picture
        // holds exactly one overlay.
        drawer->open();
        save(&frame, QStringLiteral("kit_drawer.png"));
        drawer->close();

        auto *header = new QWidget;
        auto *hl = new QHBoxLayout(header);
        hl->setContentsMargins(18, 14, 18, 6);
        hl->setSpacing(12);
        hl->addWidget(new Avatar(QStringLiteral("Ayşe Yılmaz"), palette::primary));
        auto *hn = new PlainLabel(QStringLiteral("Ayşe Yılmaz"));
        hn->setPixelSize(16, QFont::Bold);
        hn->setColor(palette::onSurface);
        hl->addWidget(hn, 1);
        // All three sheet entries pass an icon, a label and an empty third field. Only the two
        // lower ones give an explicit colour, and they differ from the first in the last flag.
        showActionSheet(frame.overlay(), header,
                        {{kit::icon(QStringLiteral("chat"), Qt::white), QStringLiteral("Aç"), {}, {}, false},
                         {kit::icon(QStringLiteral("block"), Qt::white),
                          QStringLiteral("Engelle"),
                          {},
                          QColor(0xFF, 0xAB, 0x40),
                          true},
                         {kit::icon(QStringLiteral("delete"), Qt::white),
                          QStringLiteral("Kişiyi sil"),
                          {},
                          QColor(0xFF, 0x52, 0x52),
                          true}});
        save(&frame, QStringLiteral("kit_sheet.png"));
        frame.overlay()->closeAll();

        confirmDestructive(frame.overlay(), QStringLiteral("“Ayşe Yılmaz” kişisi silinsin mi?"),
                           QStringLiteral("Bu kişi ve sohbet geçmişi silinir. Karşı taraf haberdar olmaz."),
                           QStringLiteral("Sil"), {});
        save(&frame, QStringLiteral("kit_dialog.png"));
        frame.overlay()->closeAll();

        TextInputDialog prompt;
        prompt.title = QStringLiteral("Yeni kanal");
        prompt.hint = QStringLiteral("Kanal adı (ör. Şirket Duyuruları)");
        // The callback is empty because the entered text is never used.
        showTextInputDialog(frame.overlay(), prompt, [](const QString &) {});
        save(&frame, QStringLiteral("kit_prompt.png"));
        frame.overlay()->closeAll();
    }

    void controls()
    {
        AppFrame frame;
        frame.resize(420, 760);
        frame.show();
        // Activating the window lets setFocus below actually move focus into this frame.
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QComboBox *combo = nullptr;
        QCheckBox *focused = nullptr;
        frame.navigator()->push(controlsPage(&combo, &focused));
        // The focus mark shows for focus that came from the keyboard.
        frame.setAttribute(Qt::WA_KeyboardFocusChange);
        focused->setFocus(Qt::TabFocusReason);
        save(&frame, QStringLiteral("kit_controls.png"));

        // A combo popup lives in its own top-level window, so the picture is taken of the view's
        // window, not of the frame. QTRY_VERIFY polls until the window is shown.
        combo->showPopup();
        QWidget *popup = combo->view()->window();
        QTRY_VERIFY(popup->isVisible());
        save(popup, QStringLiteral("kit_combo_popup.png"));
        combo->hidePopup();

        QMenu menu;
        menu.addAction(QStringLiteral("Kopyala"));
        menu.addAction(QStringLiteral("Yıldızla"));
        menu.addSeparator();
        menu.addAction(QStringLiteral("Sil"))->setEnabled(false);
        // The menu pops up 40 pixels into the frame, in global coordinates. Making the first
        // action active captures the highlighted-item look, next to the separator and the disabled
        // last entry.
        menu.popup(frame.mapToGlobal(QPoint(40, 40)));
        QTRY_VERIFY(menu.isVisible());
        menu.setActiveAction(menu.actions().first());
        save(&menu, QStringLiteral("kit_menu.png"));
        menu.hide();

        // The tooltip label is a separate top-level widget. The assignment inside QTRY_VERIFY is
        // re-run on every poll until a visible QTipLabel turns up.
        QToolTip::showText(frame.mapToGlobal(QPoint(60, 60)), QStringLiteral("Adresim"), &frame);
        QWidget *tip = nullptr;
        QTRY_VERIFY((tip = topLevelOfClass("QTipLabel")));
        save(tip, QStringLiteral("kit_tooltip.png"));
        QToolTip::hideText();

        // The community dialog's drop-down on the dialog surface.
        auto *body = new QWidget;
        auto *bl = new QVBoxLayout(body);
        bl->setContentsMargins(0, 0, 0, 0);
        auto *field = new TextField;
        field->setHint(QStringLiteral("Topluluk adı"));
        // The field fill is set to palette::cardAlt so it is drawn against the dialog surface
        // instead of the page.
        field->setFillColor(palette::cardAlt);
        bl->addWidget(field);
        auto *org = new QComboBox;
        org->addItems({QStringLiteral("Kişisel"), QStringLiteral("Acme A.Ş.")});
        bl->addWidget(org);
        showDialog(frame.overlay(), QStringLiteral("Yeni topluluk"), body,
                   {DialogButton(QStringLiteral("Vazgeç")),
                    DialogButton(QStringLiteral("Oluştur"), DialogButton::Role::Filled)});
        // WA_KeyboardFocusChange is still set on the frame from earlier in this test, so
        // tab-reason focus on the combo inside the dialog also shows its focus mark.
        org->setFocus(Qt::TabFocusReason);
        save(&frame, QStringLiteral("kit_combo_dialog.png"));
        frame.overlay()->closeAll();
    }

    void formAndQr()
    {
        AppFrame frame;
        // The frame is 1180 pixels tall, much taller than the other 760-pixel frames, so the long
        // form page gets far more vertical room.
        frame.resize(420, 1180);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // A plain page is pushed first, so the form is second on the navigator stack rather than
        // the root.
        frame.navigator()->push(new Page(QStringLiteral("Ayarlar")));
        frame.navigator()->push(formPage());
        // An error snack is shown at the same time as the form, so both appear in one picture.
        frame.snacks()->showError(QStringLiteral("Gönderilemedi: HTTP 413"));
        save(&frame, QStringLiteral("kit_form.png"));
    }

    void lockOverDialog()
    {
        AppFrame frame;
        frame.resize(420, 760);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.navigator()->push(new Page(QStringLiteral("Sohbet")));
        // A dialog is opened before the lock layer is set. The picture shows whether the lock
        // covers an overlay that is already open.
        showDialog(frame.overlay(), QStringLiteral("Açık diyalog"), QStringLiteral("Kilit bunu da örtmeli"),
                   {});
        auto *lock = new QWidget;
        // Auto fill with the background colour as the Window role makes the lock widget paint
        // itself opaque.
        lock->setAutoFillBackground(true);
        QPalette pal = lock->palette();
        pal.setColor(QPalette::Window, palette::background);
        lock->setPalette(pal);
        auto *col = new QVBoxLayout(lock);
        // Stretches above and below center the brand title and PIN pad vertically.
        col->addStretch(1);
        col->addWidget(brandTitle(34), 0, Qt::AlignHCenter);
        col->addSpacing(24);
        auto *pad = new PinPad;
        pad->setTitle(QStringLiteral("PIN gir"));
        pad->setSubtitle(QStringLiteral("Kilidi açmak için"));
        pad->setError(QStringLiteral("Yanlış PIN"));
        // Two digits are pressed so the pad shows partial input together with its error text.
        pad->pressDigit(4);
        pad->pressDigit(2);
        col->addWidget(pad, 0, Qt::AlignHCenter);
        col->addStretch(1);
        frame.setLockLayer(lock);
        save(&frame, QStringLiteral("kit_lock.png"));
    }

    void wideWindow()
    {
        AppFrame frame;
        // At 1280 by 720, the same home page, a second page, a confirm dialog and an app snack are
        // all shown at once and captured in one picture.
        frame.resize(1280, 720);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QStandardItemModel model;
        Drawer *drawer = nullptr;
        frame.navigator()->push(homePage(&drawer, &model));
        auto *p = new Page(QStringLiteral("Grup bilgisi"));
        auto *col = new QVBoxLayout(p->body());
        col->addWidget(new EmptyState(kit::icon(QStringLiteral("star"), Qt::white),
                                      QStringLiteral("Yıldızlı mesaj yok"),
                                      QStringLiteral("Bir mesaja uzun basıp yıldızla.")));
        p->addAction(kit::icon(QStringLiteral("more_vert"), palette::onSurface), QStringLiteral("Daha fazla"),
                     {});
        frame.navigator()->push(p);
        confirmDestructive(frame.overlay(), QStringLiteral("“Proje Ekibi 🚀” silinsin mi?"),
                           QStringLiteral("Bu grup/kanal listenden kaldırılır ve geçmişi silinir."),
                           QStringLiteral("Sil"), {});
        frame.snacks()->show(QStringLiteral("Sunucu: bağlantı yenilendi"), kSnackApp);
        save(&frame, QStringLiteral("kit_wide.png"));
    }
};

// The moc include is needed because a Q_OBJECT class is defined in this .cpp file.
TIVU_TEST_MAIN(KitGallery)
#include "tst_kit_gallery.moc"
