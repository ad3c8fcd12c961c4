// The settings area: its search, the switches and choices bound to settings
// keys and their readers, the text size, the server field and the cache.
#include "auth/auth_test_util.h"
#include "auth/lock/lock_settings_screen.h"
#include "core/setting_keys.h"
#include "e2e/enc_media.h"
#include "e2e/temp_files.h"
#include "install_routes.h"
#include "messaging/contacts/security_verify_screen.h"
#include "messaging/home/drawer_entries.h"
#include "platform/clipboard.h"
#include "settings/account_screens.h"
#include "settings/settings_screens.h"
#include "settings/storage_usage_screen.h"
#include "support/stuck_private_folder.h"
#include "ui/buttons/toggle_switch.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/overlay_host.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTextEdit>

using namespace tivu;
using namespace tivu::test;

namespace
{
// Searches the whole subtree, not just direct children, and returns the first match that is both
// titled `title` and visible. It returns nullptr when nothing matches. The visibility filter
// matters because rows hidden while searching, or sheets left behind in the overlay, must not be
// found.
template <class T> T *byTitle(QWidget *root, const QString &title)
{
    for (T *w : root->findChildren<T *>()) {
        if (w->titleText() == title && w->isVisible())
            return w;
    }
    return nullptr;
}

// Works the same way as byTitle but matches QAbstractButton::text(). Only visible buttons count,
// so buttons in sheets that are already closed are skipped; returns nullptr when none matches.
QAbstractButton *buttonWithText(QWidget *root, const QString &text)
{
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>()) {
        if (b->text() == text && b->isVisible())
            return b;
    }
    return nullptr;
}

// Collects the titles of visible NavRows in the order findChildren yields them. The search test
// compares this list against an ordered expectation, so a change in row order fails that test.
QStringList navTitles(QWidget *page)
{
    QStringList t;
    for (NavRow *r : page->findChildren<NavRow *>()) {
        if (r->isVisible())
            t.append(r->titleText());
    }
    return t;
}

using Factory = Page *(*)();
} // namespace

// Each test function gets a fresh AppFrame with a base page already pushed, built in init() and
// dropped in cleanup(). Every page a test opens goes on top of that page. Preferences live in env,
// which is reset before each test.
class TestSettings : public QObject
{
    Q_OBJECT
    AuthEnv env;
    // Recreated for every test, so pages, overlays and snack bars never carry over from one test
    // to the next.
    std::unique_ptr<AppFrame> frame;

    Navigator *nav() const { return frame->navigator(); }

    // Processing events after the push lets the page lay out and become visible, which byTitle and
    // the other visibility-based finders depend on. The cast returns nullptr if the page is not a
    // P.
    template <class P = Page> P *open(Page *page)
    {
        nav()->push(page);
        QCoreApplication::processEvents();
        return qobject_cast<P *>(page);
    }

    // Points the service at server and waits until the link is alive.
    static bool connectTo(FakeServer &server)
    {
        if (!server.isListening())
            return false;
        // The host must be set before connect(), or the service would dial whatever host it held
        // before.
        svc().host = server.host();
        svc().connect();
        // One client within 10 s means the socket reached the fake server; the readiness check
        // still follows below.
        if (!server.waitForClients(1, 10000))
            return false;
        // Any frame from the server marks the link alive.
        server.send(nlohmann::json{{"t", "pong"}});
        // Waits up to 10 s for the service's connected flag, which the pong above is meant to set.
        return QTest::qWaitFor([] { return svc().connected; }, 10000);
    }

private Q_SLOTS:
    // Runs once for the whole class, before any init().
    void initTestCase()
    {
        installThemeOnce();
        // Snack timing is scaled to 0.01 for every test in this class.
        SnackHost::setTimeScale(0.01);
    }

    // fontSizeRescalesAtOnce changes the text scale, so it is set back to 1.0 here before the
    // frame is built. That keeps every test's fonts at the middle step.
    void init()
    {
        env.reset();
        settings().setTextScale(1.0);
        frame = std::make_unique<AppFrame>();
        frame->resize(420, 760);
        frame->show();
        // Waiting for exposure makes isVisible() meaningful for the finders above.
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        // A base page that the opened pages stack over; nav()->pop() in the tests returns to what
        // was under the popped page.
        nav()->push(new Page(QStringLiteral("Ana sayfa")));
    }

    // Dropping the frame here forces init() to build a new one for the next test.
    void cleanup() { frame.reset(); }

    // Each row gives a query and the exact, ordered list of page titles expected. An empty list
    // means nothing matches, and the "no matching settings" note must then be the only thing
    // shown.
    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("upper case matches in order") << "TEMA" << QStringList{"Sohbetler", "Görünüm"};
        QTest::newRow("only one keyword list") << "sistem" << QStringList{"Güvenlik"};
        QTest::newRow("short word") << "ses" << QStringList{"Bildirimler"};
        QTest::newRow("invite is not searchable") << "davet" << QStringList{};
        QTest::newRow("Turkish letters") << "kağıdı" << QStringList{"Sohbetler"};
        // Turkish matching: I, İ, ı and i are one letter, however they are typed.
        QTest::newRow("capital I finds a dotless ı") << "KAĞIDI" << QStringList{"Sohbetler"};
        QTest::newRow("capital I finds a dotted i") << "ÇEVIRI" << QStringList{"Çeviri"};
        QTest::newRow("dotted capital İ finds i") << "ÇEVİRİ" << QStringList{"Çeviri"};
        QTest::newRow("plain i finds a dotless ı") << "yardim" << QStringList{"Yardım ve geri bildirim"};
        QTest::newRow("title differs from keywords") << "veriler" << QStringList{"Depolama ve veriler"};
        QTest::newRow("spaces around") << "  yardım " << QStringList{"Yardım ve geri bildirim"};
        QTest::newRow("account pages") << "hesap" << QStringList{"Hesap merkezi", "Hesap"};
        QTest::newRow("version") << "sürüm" << QStringList{"Uygulama güncellemeleri"};
        QTest::newRow("premium") << "PREMIUM" << QStringList{"Abonelikler"};
        // A Turkish keyboard's capitals find their page.
        QTest::newRow("Turkish capitals") << "GİZLİLİK" << QStringList{"Gizlilik"};
    }

    // Drives the settings screen's search field. It checks that the visible results equal the
    // expected titles, and that the note appears exactly when there are none.
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, titles);
        auto *home = open<SettingsScreen>(new SettingsScreen);
        // keys() types into the field, which is how the filter runs in this test, rather than by
        // setting the text directly.
        keys(home->searchField(), query);
        QCOMPARE(navTitles(home), titles);
        // Looks only inside the result list for a visible label with the exact note text.
        const bool noteShown = [&] {
            for (QLabel *l : home->list()->findChildren<QLabel *>())
                if (l->isVisible() && l->text() == QStringLiteral("Eşleşen ayar yok."))
                    return true;
            return false;
        }();
        // Ties the note to the empty case: for "davet" the list is empty, so the note must show;
        // for "TEMA" two titles match, so it must not.
        QCOMPARE(noteShown, titles.isEmpty());
        // The home sections are hidden while searching.
        QVERIFY(!byTitle<NavRow>(home, QStringLiteral("Arkadaşlarını davet")));
        // Only one data row saves a picture, so repeated rows do not overwrite it.
        if (QTest::currentDataTag() == QByteArray("upper case matches in order"))
            shoot(home, QStringLiteral("settings_search"));
        // A result opens its page, and coming back keeps the results.
        if (!titles.isEmpty()) {
            // Opening the first result must push a page over the home screen.
            click(byTitle<NavRow>(home, titles.first()));
            QVERIFY(nav()->top() != home);
            // After popping back, the same query must still show the same results in the same
            // order.
            nav()->pop();
            QCOMPARE(navTitles(home), titles);
        }
    }

    // The profile header shows the display name, and the avatar shows its first letter in upper
    // case. With no name set it falls back to a default. With "ayşe" the avatar reads "A" while
    // the name keeps its lower-case form.
    void homeShowsProfileAndSections()
    {
        // With no display name set, the header must show the fallback name and its initial "T".
        svc().displayName.reset();
        auto *home = open<SettingsScreen>(new SettingsScreen);
        QCOMPARE(home->findChild<QLabel *>(QStringLiteral("settingsAvatar"))->text(), QStringLiteral("T"));
        QCOMPARE(home->findChild<QLabel *>(QStringLiteral("settingsName"))->text(),
                 QStringLiteral("Tivu Kullanıcı"));
        QVERIFY(byTitle<NavRow>(home, QStringLiteral("Arkadaşlarını davet")));
        shoot(home, QStringLiteral("settings_home"));
        // A query of spaces only keeps the home content.
        keys(home->searchField(), QStringLiteral("   "));
        QVERIFY(byTitle<NavRow>(home, QStringLiteral("Arkadaşlarını davet")));

        // The QR button without an own address: no "Kopyala".
        svc().address.reset();
        click(home->findChild<QAbstractButton *>(QStringLiteral("settingsQr")));
        QVERIFY(buttonWithText(frame->overlay(), QStringLiteral("Kapat")));
        QVERIFY(!buttonWithText(frame->overlay(), QStringLiteral("Kopyala")));
        // Closes the QR sheet so the next page opened is not covered by it.
        frame->overlay()->closeAll();

        svc().displayName = QStringLiteral("ayşe");
        auto *again = open<SettingsScreen>(new SettingsScreen);
        QCOMPARE(again->findChild<QLabel *>(QStringLiteral("settingsAvatar"))->text(), QStringLiteral("A"));
        QCOMPARE(again->findChild<QLabel *>(QStringLiteral("settingsName"))->text(), QStringLiteral("ayşe"));
        // svc() is shared across tests, so the name is cleared again here.
        svc().displayName.reset();
    }

    // Installing the settings routes twice must still leave exactly one "Ayarlar" entry in the
    // drawer. Each entry is counted by its label.
    void drawerEntryOpensSettings()
    {
        installSettingsRoutes();
        installSettingsRoutes();
        int found = 0;
        for (const HomeDrawerEntry &e : drawerEntries())
            found += e.label == QStringLiteral("Ayarlar") ? 1 : 0;
        QCOMPARE(found, 1);
    }

    // Each row names a page factory, a switch title on that page, the switch's settings key and
    // that key's default value.
    void switchWritesItsKey_data()
    {
        QTest::addColumn<Factory>("make");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("def");
        QTest::newRow("security") << Factory(makeSecurityScreen) << "Bilinmeyen kişilerden mesajı reddet"
                                  << "sec.rejectUnknown" << false;
        QTest::newRow("privacy, on by default")
            << Factory(makePrivacyScreen) << "Kaybolan mesajlar (varsayılan açık)"
            << "prv.disappearing" << true;
        QTest::newRow("chats") << Factory(makeChatsScreen) << "Enter ile gönder"
                               << "chat.enterSend" << true;
        QTest::newRow("notifications") << Factory(makeNotificationsScreen) << "Grup bildirimleri"
                                       << "ntf.group" << true;
        QTest::newRow("translation") << Factory(makeTranslationScreen) << "Otomatik çeviri"
                                     << "translate.enabled" << true;
        QTest::newRow("storage") << Factory(makeStorageScreen) << "Düşük veri modu"
                                 << "net.lowData" << false;
        QTest::newRow("accessibility") << Factory(makeAccessibilityScreen) << "Ekran okuyucu ipuçları"
                                       << "a11y.screenReader" << true;
    }

    // Checks a switch's full round trip. The default comes from the key table, a click stores the
    // flipped value under the key's stored name, and a page built later reads it back.
    void switchWritesItsKey()
    {
        QFETCH(Factory, make);
        QFETCH(QString, title);
        QFETCH(QString, key);
        QFETCH(bool, def);
        // The key table's default must match the data row, so a table change shows up here first.
        QCOMPARE(settingkeys::find(key)->defaultValue.toBool(), def);
        Page *page = open(make());
        ToggleRow *row = byTitle<ToggleRow>(page, title);
        QVERIFY(row);
        QCOMPARE(row->value(), def);
        // Before the click nothing is stored, so the shown default comes from the table and not
        // from the preference file.
        QVERIFY(!env.prefs->getBool(AppSettings::storedKey(key)).has_value());
        click(row->toggleSwitch());
        QCOMPARE(row->value(), !def);
        // The value is read under AppSettings::storedKey(key), not the bare key. For
        // "ntf.preview", previewSwitchSendsPreference reads it as "set.ntf.preview".
        QCOMPARE(env.prefs->getBool(AppSettings::storedKey(key)), std::optional<bool>(!def));
        // A page built later reads the stored value.
        Page *later = open(make());
        QCOMPARE(byTitle<ToggleRow>(later, title)->value(), !def);
    }

    // A locked switch stays on whether it is clicked or toggled in code, and no preference key is
    // added or removed.
    void lockedSwitchNeverChanges()
    {
        Page *page = open(makeSecurityScreen());
        ToggleRow *row = byTitle<ToggleRow>(page, QStringLiteral("Uçtan uca şifreleme"));
        QVERIFY(row && row->isLocked());
        // The full list of stored keys is compared before and after, so writing any key would fail
        // the test.
        const QStringList stored = env.prefs->keys();
        click(row->toggleSwitch());
        // toggle() is called directly as well as clicking, so both paths into the row are covered.
        row->toggle();
        QVERIFY(row->value());
        QCOMPARE(env.prefs->keys(), stored);
    }

    // A DeviceAndSent key is written to the device and also sent to the server as a setNotifPrefs
    // frame.
    void previewSwitchSendsPreference()
    {
        FakeServer server;
        QVERIFY(connectTo(server));
        Page *page = open(makeNotificationsScreen());
        shoot(page, QStringLiteral("settings_notifications"));
        // Frames from connecting and from opening the page are dropped, so the wait below can only
        // match a frame caused by the click.
        server.clearFrames();
        ToggleRow *row = byTitle<ToggleRow>(page, QStringLiteral("Önizleme göster"));
        QVERIFY(row);
        QVERIFY(!row->value());
        click(row->toggleSwitch());
        // Off by default, so the click stores true.
        QCOMPARE(env.prefs->getBool(QStringLiteral("set.ntf.preview")), std::optional<bool>(true));
        const auto frame = server.waitForFrame(QStringLiteral("setNotifPrefs"), 10000);
        QVERIFY(frame);
        QCOMPARE(frame->json.value("preview", false), true);
        // Ends the session while the FakeServer on the stack still exists; the server goes away
        // when the function returns.
        svc().endSession();
    }

    // The switch the account keeps on the server shows what the last "state"
    // said; a click only asks, and nothing is stored on the device.
    void serverSwitchShowsTheServersValue()
    {
        FakeServer server;
        QVERIFY(connectTo(server));
        Page *page = open(makePrivacyScreen());
        ToggleRow *row = byTitle<ToggleRow>(page, QStringLiteral("Beni kimse eklemesin"));
        QVERIFY(row);
        QVERIFY(!row->value());
        // The key list is snapshotted, so any local write caused by the server switch would change
        // it.
        const QStringList stored = env.prefs->keys();
        server.clearFrames();
        click(row->toggleSwitch());
        const auto asked = server.waitForFrame(QStringLiteral("setPrivacy"), 10000);
        QVERIFY(asked);
        // The request carries the flipped value: the row showed false, so it asks for noAdd true.
        QCOMPARE(asked->json.value("noAdd", false), true);
        // Asked, not answered yet.
        QVERIFY(!row->value());
        // Both the row value and the switch itself stay off until the server answers.
        QVERIFY(!row->toggleSwitch()->isOn());
        QCOMPARE(env.prefs->keys(), stored);

        // A "state" frame carrying noAdd is what sets the row; the UI follows the server, not the
        // click.
        server.send(nlohmann::json{{"t", "state"}, {"noAdd", true}});
        QTRY_VERIFY_WITH_TIMEOUT(row->value(), 10000);
        QVERIFY(row->toggleSwitch()->isOn());
        server.clearFrames();
        click(row->toggleSwitch());
        const auto off = server.waitForFrame(QStringLiteral("setPrivacy"), 10000);
        QVERIFY(off);
        // The row now shows true, so the next click asks for false. The default in value("noAdd",
        // true) makes a missing field fail the check.
        QCOMPARE(off->json.value("noAdd", true), false);
        QCOMPARE(env.prefs->keys(), stored);
        svc().endSession();
    }

    // One key for each of the three store kinds. The enum is carried as int so the data column
    // uses a type QTest already knows.
    void keysSayWhoKeepsThem_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("store");
        QTest::newRow("the device") << "chat.enterSend" << int(settingkeys::Store::Device);
        QTest::newRow("the device, sent") << "ntf.preview" << int(settingkeys::Store::DeviceAndSent);
        QTest::newRow("the server") << "noAdd" << int(settingkeys::Store::Server);
    }

    // find() must know each key, and its store must match the row.
    void keysSayWhoKeepsThem()
    {
        QFETCH(QString, key);
        QFETCH(int, store);
        const settingkeys::Key *k = settingkeys::find(key);
        QVERIFY(k);
        QCOMPARE(int(k->store), store);
    }

    // A key without the reader or writer of where it is kept would quietly go
    // to the preference file; a second entry of a key would never be read.
    void everyKeyFitsItsStore()
    {
        // Records every key already seen, so a second entry for the same key fails on its name.
        QSet<QString> seen;
        for (const settingkeys::Key &k : settingkeys::all()) {
            QVERIFY2(!seen.contains(k.key), qPrintable(k.key));
            seen.insert(k.key);
            // For example, "noAdd" is Server, so it must have both serverValue and askServer and
            // be of type Bool. "chat.enterSend" is Device, so it must have neither and no send.
            const bool server = k.store == settingkeys::Store::Server;
            QVERIFY2((k.serverValue != nullptr) == server, qPrintable(k.key));
            QVERIFY2((k.askServer != nullptr) == server, qPrintable(k.key));
            QVERIFY2(!server || k.type == settingkeys::Type::Bool, qPrintable(k.key));
            // send is present exactly for DeviceAndSent keys, such as "ntf.preview", and absent
            // for all others.
            QVERIFY2((k.send != nullptr) == (k.store == settingkeys::Store::DeviceAndSent),
                     qPrintable(k.key));
        }
    }

    // Moving the text-size slider must store the scale, apply it to the theme, and enlarge text on
    // a page that is already open below.
    void fontSizeRescalesAtOnce()
    {
        auto *home = open<SettingsScreen>(new SettingsScreen);
        QLabel *name = home->findChild<QLabel *>(QStringLiteral("settingsName"));
        // QFont::pixelSize() is -1 when the size was set in points, so the point size is used in
        // that case. The same rule applies to the reading after the change.
        const double before =
            name->font().pixelSize() > 0 ? name->font().pixelSize() : name->font().pointSizeF();
        Page *page = open(makeAppearanceScreen());
        auto *slider = page->findChild<FontSlider *>();
        // The middle step matches the default scale of 1.0 that init() sets.
        QCOMPARE(slider->labelText(), QStringLiteral("Orta"));
        // Step 2 maps to scale 1.15, which is both held in settings() and stored as a double under
        // "set.textScale".
        slider->slider()->setValue(2);
        QCOMPARE(slider->labelText(), QStringLiteral("Büyük"));
        QCOMPARE(settings().textScale, 1.15);
        QCOMPARE(env.prefs->getDouble(QStringLiteral("set.textScale")), std::optional<double>(1.15));
        // The theme's scale may update after the slider signal, so it is polled for up to 10 s.
        QTRY_COMPARE_WITH_TIMEOUT(theme::textScale(), 1.15, 10000);
        // The page below, already open, has grown too.
        const double after =
            name->font().pixelSize() > 0 ? name->font().pixelSize() : name->font().pointSizeF();
        QVERIFY2(after > before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
        shoot(page, QStringLiteral("settings_appearance_large"));
        // Restores the scale for this run, although init() also resets it.
        settings().setTextScale(1.0);
    }

    // Maps a text scale to the nearest slider step. Step 1 is 1.0 and step 2 is 1.15, per
    // fontSizeRescalesAtOnce. Values past either end clamp: 1.3 gives 2 and 0.5 gives 0. The row
    // named as a tie, 0.95, goes to the lower step 0, and NaN falls back to step 1.
    void nearestStep_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("step");
        QTest::newRow("large") << 1.3 << 2;
        QTest::newRow("small") << 0.5 << 0;
        QTest::newRow("middle") << 1.0 << 1;
        QTest::newRow("halfway goes lower") << 0.95 << 0;
        QTest::newRow("not a number") << std::nan("") << 1;
    }

    void nearestStep()
    {
        QFETCH(double, scale);
        QFETCH(int, step);
        QCOMPARE(nearestTextSizeStep(scale), step);
    }

    // Saving a server address trims it, points the service at it and reconnects. The address lasts
    // only for this run.
    void serverFieldReconnects()
    {
        FakeServer server;
        QVERIFY(server.isListening());
        Page *page = open(makeStorageScreen());
        auto *field = page->findChild<ServerField *>();
        const QStringList stored = env.prefs->keys();
        // Spaces around the host check the trimming: svc().host must equal the bare host
        // afterwards.
        field->edit()->setText(QStringLiteral("  ") + server.host() + QStringLiteral("  "));
        click(field->saveButton());
        QCOMPARE(svc().host, server.host());
        // The bar is read before the wait: on a slow machine it may be gone by the time the socket opens.
        QCOMPARE(frame->snacks()->currentText(), QStringLiteral("Sunucuya yeniden bağlanılıyor…"));
        // The reconnect must reach the fake server within 10 s.
        QVERIFY(server.waitForClients(1, 10000));
        // Only for this run: nothing is stored.
        QCOMPARE(env.prefs->keys(), stored);
        // Ends the session before the FakeServer is destroyed at the end of scope.
        svc().endSession();
    }

    // The disappearing-message time starts at "1 hafta". Choosing "Kapalı" from the sheet stores 0
    // under "set.prv.ttl", closes the sheet, shows a snack and is read back by a new page.
    void disappearingTimeIsStored()
    {
        Page *page = open(makePrivacyScreen());
        NavRow *row = byTitle<NavRow>(page, QStringLiteral("Kaybolma süresi"));
        QCOMPARE(row->subtitleText(), QStringLiteral("1 hafta"));
        click(row);
        // The choice sheet lives in the frame's overlay, not on the page, so it is found there by
        // object name.
        QWidget *sheet = frame->overlay()->findChild<QWidget *>(QStringLiteral("ttlSheet"));
        QVERIFY(sheet);
        shoot(page, QStringLiteral("settings_ttl_sheet"));
        NavRow *off = byTitle<NavRow>(sheet, QStringLiteral("Kapalı"));
        QVERIFY(off);
        click(off);
        QCOMPARE(env.prefs->getInt(QStringLiteral("set.prv.ttl")), std::optional<qint64>(0));
        // The sheet closes on its own after the choice; overlay count drops to 0.
        QTRY_COMPARE_WITH_TIMEOUT(frame->overlay()->count(), 0, 10000);
        QCOMPARE(frame->snacks()->currentText(), QStringLiteral("Kaybolma süresi: Kapalı"));
        // A freshly built privacy page reads the stored 0 and shows "Kapalı".
        QCOMPARE(
            byTitle<NavRow>(open(makePrivacyScreen()), QStringLiteral("Kaybolma süresi"))->subtitleText(),
            QStringLiteral("Kapalı"));
    }

    // A file that cannot be removed (one held open) is said, not reported as cleaned.
    void clearCacheEmptiesTempFolder_data()
    {
        // held selects whether the private folder is kept busy during the clear, and said is the
        // snack text expected in each case.
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("said");
        QTest::newRow("all removed") << false << "Önbellek temizlendi";
        QTest::newRow("a file held open")
            << true << "Bu cihazdaki bazı dosyalar silinemedi; uygulama yeniden açılınca tekrar denenecek";
    }
    // Writes a private temp file, clears the cache from the storage page and checks the snack and
    // whether the folder survived. The outbox setting must remain untouched.
    void clearCacheEmptiesTempFolder()
    {
        QFETCH(bool, held);
        QFETCH(QString, said);
        const auto written = tempfiles::writePrivateFile(QStringLiteral("dec_a.txt"), "x");
        QVERIFY(written);
        QVERIFY(QFile::exists(*written));
        // Held in an optional so the test can release it before the retry at the end.
        std::optional<StuckPrivateFolder> stuck;
        if (held) {
            stuck.emplace();
            QVERIFY(stuck->stuck());
        }
        // A non-empty outbox value that the cache clear must leave as it is.
        settings().setStr(QStringLiteral("outbox"), QStringLiteral("[1]"));
        Page *page = open(makeStorageScreen());
        click(byTitle<NavRow>(page, QStringLiteral("Önbelleği temizle")));
        shoot(page, QStringLiteral("settings_clear_cache"));
        // The clear asks for confirmation in the overlay; "Temizle" confirms it.
        QAbstractButton *go = buttonWithText(frame->overlay(), QStringLiteral("Temizle"));
        QVERIFY(go);
        click(go);
        QCOMPARE(settings().getStr(QStringLiteral("outbox")), QStringLiteral("[1]"));
        QCOMPARE(frame->snacks()->currentText(), said);
        // The folder remains exactly when a file in it was held open.
        QCOMPARE(QDir(tempfiles::privateFolderPath()).exists(), held);
        // The next start tries again.
        stuck.reset();
        // With the hold released, cleaning must succeed and remove the folder.
        QVERIFY(EncMedia::cleanTempFolder());
        QVERIFY(!QDir(tempfiles::privateFolderPath()).exists());
    }

    // The reading language starts at the device language. Picking "Almanca" stores "de" under
    // "translate.targetLang" and updates the subtitle of the row already shown, without reopening
    // the page.
    void translationLanguage()
    {
        Page *page = open(makeTranslationScreen());
        NavRow *row = byTitle<NavRow>(page, QStringLiteral("Okuma dilim"));
        QCOMPARE(row->subtitleText(), QStringLiteral("Cihaz dilini kullan"));
        click(row);
        QWidget *sheet = frame->overlay()->findChild<QWidget *>(QStringLiteral("languageSheet"));
        QVERIFY(sheet);
        click(byTitle<NavRow>(sheet, QStringLiteral("Almanca")));
        QCOMPARE(settings().getStr(QStringLiteral("translate.targetLang")), QStringLiteral("de"));
        QCOMPARE(row->subtitleText(), QStringLiteral("Almanca"));
    }

    // The theme choice on the chats page and the first choice list on the appearance page read and
    // write the same "set.app.theme" value.
    void themeChoiceIsShared()
    {
        Page *chats = open(makeChatsScreen());
        RadioList *theme = chats->findChild<RadioList *>();
        // Index 1 is selected by default.
        QCOMPARE(theme->selected(), 1);
        click(theme->option(2));
        QCOMPARE(env.prefs->getInt(QStringLiteral("set.app.theme")), std::optional<qint64>(2));
        Page *appearance = open(makeAppearanceScreen());
        // A page built after the write shows option 2 checked.
        QVERIFY(appearance->findChildren<RadioList *>().first()->option(2)->isChecked());
    }

    // A stored ringtone path is shown by its file name alone, so "C:\Sesler\zil.mp3" appears as
    // "zil.mp3".
    void soundRow()
    {
        settings().setStr(QStringLiteral("ntf.ringtonePath"), QStringLiteral("C:\\Sesler\\zil.mp3"));
        Page *page = open(makeNotificationsScreen());
        SoundRow *ring = nullptr;
        // Finds the row by its label, because the page holds more than one SoundRow.
        for (SoundRow *r : page->findChildren<SoundRow *>())
            if (r->labelText() == QStringLiteral("zil.mp3"))
                ring = r;
        QVERIFY(ring);
        // "reset" empties the stored path and the label falls back to "Varsayılan".
        ring->run(QStringLiteral("reset"));
        QCOMPARE(settings().getStr(QStringLiteral("ntf.ringtonePath")), QString());
        QCOMPARE(ring->labelText(), QStringLiteral("Varsayılan"));
        // In this test, "pick" ends with the failure snack.
        ring->run(QStringLiteral("pick"));
        QCOMPARE(frame->snacks()->currentText(), QStringLiteral("Ses dosyası seçilemedi"));
    }

    // The lock row pushes a LockSettingsScreen. The 2FA row pushes some other page, so the test
    // only checks that the top page changes, with a 10 s wait.
    void securityReachesLockAndTwoStep()
    {
        Page *page = open(makeSecurityScreen());
        click(byTitle<NavRow>(page, QStringLiteral("Ekran kilidi")));
        QVERIFY(waitTop<LockSettingsScreen>(nav()));
        nav()->pop();
        click(byTitle<NavRow>(page, QStringLiteral("İki adımlı doğrulama (2FA)")));
        QTRY_VERIFY_WITH_TIMEOUT(nav()->top() != page, 10000);
    }

    // Feedback with only spaces closes the sheet and shows no snack. Real text is copied to the
    // clipboard and a snack says so.
    void feedbackCopiesTheText()
    {
        auto *clip = new MemoryClipboard;
        // setInstance takes ownership, but clip stays usable until setInstance(nullptr) at the end
        // releases it.
        Clipboard::setInstance(std::unique_ptr<Clipboard>(clip));
        Page *page = open(makeHelpScreen());
        click(byTitle<NavRow>(page, QStringLiteral("Geri bildirim gönder")));
        auto *edit = frame->overlay()->findChild<QTextEdit *>(QStringLiteral("feedbackText"));
        QVERIFY(edit);
        edit->setPlainText(QStringLiteral("   "));
        click(buttonWithText(frame->overlay(), QStringLiteral("Gönder")));
        QTRY_COMPARE_WITH_TIMEOUT(frame->overlay()->count(), 0, 10000);
        // Blank text: the sheet is gone and no snack is showing.
        QVERIFY(!frame->snacks()->isShowing());
        click(byTitle<NavRow>(page, QStringLiteral("Hata bildir")));
        edit = nullptr;
        // The earlier sheet may still be among the overlay's children, so only the visible text
        // box is taken.
        for (QTextEdit *e : frame->overlay()->findChildren<QTextEdit *>(QStringLiteral("feedbackText")))
            if (e->isVisible())
                edit = e;
        QVERIFY(edit);
        edit->setPlainText(QStringLiteral("çöküyor"));
        shoot(page, QStringLiteral("settings_feedback"));
        click(buttonWithText(frame->overlay(), QStringLiteral("Gönder")));
        // Nothing can send it, so it is not thanked for: the user keeps the text.
        QCOMPARE(frame->snacks()->currentText(),
                 QStringLiteral("Metin panoya kopyalandı; bu sürüm geri bildirimi kendisi gönderemiyor."));
        // The exact typed text, including its Turkish letters, reaches the clipboard.
        QCOMPARE(clip->text(), QStringLiteral("çöküyor"));
        // Removes the memory clipboard so later tests do not use it.
        Clipboard::setInstance(nullptr);
    }

    // The security page must carry two exact statements, must contain none of the listed phrases
    // in any label, and must show the metadata row as locked and off.
    void securityTextsClaimOnlyWhatIsTrue()
    {
        Page *page = open(makeSecurityScreen());
        QStringList texts;
        // Every label on the page is collected, including labels nested in rows.
        for (QLabel *l : page->findChildren<QLabel *>())
            texts << l->text();
        QVERIFY(texts.contains(QStringLiteral(
            "Uçtan uca şifreleme (Curve25519, XSalsa20-Poly1305). Anahtarı bilinen her sohbette açık.")));
        QVERIFY(texts.contains(QStringLiteral(
            "Şifreli birebir sohbetlerin içeriğini sunucu göremez; bir kişinin anahtarı değişirse bunu "
            "sohbette görürsün. Bir grupta kimlerin bulunduğunu ise sunucu belirler: sunucunun gruba "
            "eklediği "
            "biri de grup anahtarını alır ve mesajları okuyabilir. Mesajlar sunucuda saklanır; "
            "şifrelenemeyen "
            "bir sohbetin başlığında “uçtan uca şifreli değil” yazar.")));
        // Each forbidden phrase is checked against every label, and the failing label's text is
        // printed.
        for (const QString &t : texts) {
            QVERIFY2(!t.contains(QStringLiteral("kuantum")) && !t.contains(QStringLiteral("Çift-ratchet")),
                     qPrintable(t));
            QVERIFY2(!t.contains(QStringLiteral("e-posta gerekmez")), qPrintable(t));
        }
        // Nothing hides who talks to whom: the row is not shown as on.
        ToggleRow *meta = byTitle<ToggleRow>(page, QStringLiteral("İletişim meta verisi gizliliği"));
        QVERIFY(meta && meta->isLocked());
        QVERIFY(!meta->value());
    }

    // Pages say what this client does: where keys and messages are kept, what is
    // sealed and what is not, what the safety code shows and who decides who is
    // in a group.
    void pagesClaimOnlyWhatIsDone_data()
    {
        QTest::addColumn<Factory>("make");
        QTest::addColumn<QString>("row"); // an info row to open, or none for the page itself
        QTest::addColumn<QStringList>("says");
        QTest::newRow("recovery code")
            << Factory(makeAccountScreen) << "Güvenlik anahtarı / kurtarma kodu"
            << QStringList{QStringLiteral(
                   "Gizli kimliğin bu cihazın korumalı anahtar deposunda tutulur. Kurtarma kodu, yeni cihaza "
                   "taşırken kullanılacak. Bu özellik çok-cihaz fazında açılacak — kodunu kimseyle "
                   "paylaşma.")};
        QTest::newRow("export") << Factory(makeChatsScreen) << "Sohbet geçmişini dışa aktar (şifreli)"
                                << QStringList{
                                       QStringLiteral("Sohbet geçmişin şifreli olarak dışa aktarılacak; "
                                                      "yalnızca senin şifrenle açılacak. Bu özellik "
                                                      "yakında.")};
        QTest::newRow("help")
            << Factory(makeFaqScreen) << QString()
            << QStringList{
                   QStringLiteral("Anahtarı olan gruplar da şifrelidir, ama bir grupta kimlerin bulunduğunu "
                                  "sunucu belirler: sunucunun gruba eklediği biri de grup anahtarını alır ve "
                                  "mesajları okuyabilir."),
                   QStringLiteral("dosyanın adı ise şifrelenmez, sunucu onu görür.")};
        QTest::newRow("storage")
            << Factory(makeStorageUsageScreen) << QString()
            << QStringList{
                   QStringLiteral("Mesajlar ve dosyalar sunucuda saklanır; bu cihaz bir önbellek ve "
                                  "gönderilmeyi bekleyen mesajları (şifreli) tutar. Yer açmak için önbelleği "
                                  "temizleyebilirsin.")};
        QTest::newRow("about") << Factory(makeAboutScreen) << QString()
                               << QStringList{
                                      QStringLiteral("mesajlar sunucuda saklanır, bu cihaz gönderilmeyi "
                                                     "bekleyen mesajları şifreli tutar.")};
        QTest::newRow("terms") << Factory(makeTermsScreen) << QString()
                               << QStringList{
                                      QStringLiteral("Anahtarı bilinen sohbetlerde mesajlar uçtan uca "
                                                     "şifrelenir.")};
        QTest::newRow("security") << Factory(makeSecurityScreen) << QString()
                                  << QStringList{QStringLiteral(
                                         "Bir grupta kimlerin bulunduğunu ise sunucu belirler")};
        // The settings home has no factory function, so a capture-less lambda converts to the
        // Factory pointer type.
        QTest::newRow("settings home") << Factory([]() -> Page * { return new SettingsScreen; }) << QString()
                                       << QStringList{QStringLiteral("Adını kişilerin ve sunucu görür")};
        QTest::newRow("account centre")
            << Factory(makeAccountCenterScreen) << QString() << QStringList{QStringLiteral("Yakında")};
        QTest::newRow("account") << Factory(makeAccountScreen) << QString()
                                 << QStringList{QStringLiteral("Yalnızca bu cihaz gösterilir")};
        QTest::newRow("safety code")
            << Factory([]() -> Page * {
                   return new SecurityVerifyScreen(
                       Chat(QStringLiteral("direct"), 12, QStringLiteral("Zeynep")));
               })
            << QString()
            << QStringList{QStringLiteral("kodu sunucu hesaplar"),
                           QStringLiteral("Var olan bir sohbeti koruyan, anahtar değişikliği uyarısıdır")};
    }
    // Opens the page, or an info row on it, whose sheet then appears in the overlay. It joins
    // every label's text and checks that each expected phrase is present and each phrase in the
    // shared list is absent.
    void pagesClaimOnlyWhatIsDone()
    {
        QFETCH(Factory, make);
        QFETCH(QString, row);
        QFETCH(QStringList, says);
        Page *page = open(make());
        QWidget *shown = page;
        // With a row named, the text checked is the overlay's, not the page's.
        if (!row.isEmpty()) {
            NavRow *r = byTitle<NavRow>(page, row);
            QVERIFY(r);
            click(r);
            // Waits for the overlay's top sheet to appear after the click.
            QTRY_VERIFY(frame->overlay()->top());
            shown = frame->overlay();
        }
        // Labels are joined with newlines, so a phrase can match only within a single label and
        // never across two.
        QString all;
        for (QLabel *l : shown->findChildren<QLabel *>())
            all += l->text() + QLatin1Char('\n');
        for (const QString &t : says)
            QVERIFY2(all.contains(t), qPrintable(all));
        // One list is used for every data row, so each page is checked against all of these
        // phrases.
        const QStringList untrue = {
            QStringLiteral("SQLCipher"),
            QStringLiteral("sunucudan silinir"),
            QStringLiteral("sunucuda tutulmaz"),
            QStringLiteral("sunucuda saklanmaz"),
            QStringLiteral("cihazında şifreli tutulur"),
            QStringLiteral("cihazınızda şifreli tutulur"),
            QStringLiteral("Tüm mesajlar"),
            QStringLiteral("Her zaman açık"),
            // The safety code is the server's: comparing it proves nothing against the server.
            QStringLiteral("bağlantı güvenlidir"),
            QStringLiteral("kimse dinlemiyor"),
            QStringLiteral("MITM"),
            QStringLiteral("TEK yolu"),
            QStringLiteral("bağımsız olarak doğrula"),
            // The profile travels in clear; nothing shuts the server out.
            QStringLiteral("Gizli profil · uçtan uca şifreli"),
            QStringLiteral("Dışarıdan müdahaleye kapalı"),
            // Not built, and nothing counts the other sessions.
            QStringLiteral("Uçtan uca şifreli eşitleme"),
            QStringLiteral("1 cihaz"),
            // The server decides who is in a group, and it sees file names.
            QStringLiteral("gruplar ve bu sohbetlerin dosyaları uçtan uca şifrelidir"),
            QStringLiteral("şifreli sohbetlerin içeriğini göremez"),
            QStringLiteral("sunucuda yalnızca şifreli hâli durur"),
        };
        // Prints the phrase that was found.
        for (const QString &t : untrue)
            QVERIFY2(!all.contains(t), qPrintable(t));
    }

    // Each row names a switch whose row must carry a "Yakında" label.
    void inertSwitchesSaySoon_data()
    {
        QTest::addColumn<Factory>("make");
        QTest::addColumn<QString>("title");
        QTest::newRow("screenshots") << Factory(makeSecurityScreen) << "Ekran görüntüsünü engelle";
        QTest::newRow("relays") << Factory(makeSecurityScreen) << "Dış sunuculara bağlanmayı engelle";
        QTest::newRow("group adds") << Factory(makePrivacyScreen)
                                    << "Bilinmeyenlerden gruba eklenmeyi engelle";
        QTest::newRow("auto update") << Factory(makeUpdatesScreen) << "Otomatik güncelleme bildirimi";
        QTest::newRow("notifications") << Factory(makeNotificationsScreen) << "Bildirim göster";
    }

    // Searches only inside the row, so a "Yakında" elsewhere on the page does not count.
    void inertSwitchesSaySoon()
    {
        QFETCH(Factory, make);
        QFETCH(QString, title);
        Page *page = open(make());
        ToggleRow *row = byTitle<ToggleRow>(page, title);
        QVERIFY(row);
        QStringList texts;
        for (QLabel *l : row->findChildren<QLabel *>())
            texts << l->text();
        QVERIFY2(texts.contains(QStringLiteral("Yakında")), qPrintable(texts.join(u'|')));
    }

    // Writes files of known size into the tile, private temp and recording places. It checks the
    // usage page's figures, then appends to the tile and checks that a later page shows the new
    // total.
    void storageFiguresFollowFiles()
    {
        // Used here only for the folder paths it returns.
        const StorageUsage places = measureStorageUsage();
        QVERIFY(QDir().mkpath(places.tilesPath + QStringLiteral("/3/4")));
        QFile tile(places.tilesPath + QStringLiteral("/3/4/5.png"));
        QVERIFY(tile.open(QIODevice::WriteOnly));
        // 300 × 1024 = 307200 bytes.
        tile.write(QByteArray(300 * 1024, 'x'));
        tile.close();
        const auto attachment =
            tempfiles::writePrivateFile(QStringLiteral("dec_b.bin"), QByteArray(2048, 'y'));
        QVERIFY(attachment);
        QFile rec(places.recordingsPath + QStringLiteral("/qiro_ses_1.wav"));
        QVERIFY(rec.open(QIODevice::WriteOnly));
        rec.write(QByteArray(5000, 'z'));
        rec.close();

        Page *page = open(makeStorageUsageScreen());
        // Figures are read only after the page reports usageMeasured, with a wait of up to 20 s.
        QTRY_VERIFY_WITH_TIMEOUT(page->property("usageMeasured").toBool(), 20000);
        auto sizeOf = [page](const char *name) {
            return page->findChild<QLabel *>(QString::fromLatin1(name))->text();
        };
        // Expected text goes through storageSizeText, so the test does not depend on how sizes are
        // formatted.
        QCOMPARE(sizeOf("usageTiles"), storageSizeText(300 * 1024));
        QCOMPARE(sizeOf("usageAttachments"), storageSizeText(2048));
        QCOMPARE(sizeOf("usageRecordings"), storageSizeText(5000));
        shoot(page, QStringLiteral("settings_storage_usage_measured"));

        // More written, a page opened later shows it.
        QVERIFY(tile.open(QIODevice::Append));
        tile.write(QByteArray(100 * 1024, 'x'));
        tile.close();
        Page *later = open(makeStorageUsageScreen());
        QTRY_VERIFY_WITH_TIMEOUT(later->property("usageMeasured").toBool(), 20000);
        // 300 KiB plus the appended 100 KiB gives 400 × 1024 = 409600 bytes.
        QCOMPARE(later->findChild<QLabel *>(QStringLiteral("usageTiles"))->text(),
                 storageSizeText(400 * 1024));
        // Removes the files written here; the attachment goes with the temp-folder clean below.
        QFile::remove(places.tilesPath + QStringLiteral("/3/4/5.png"));
        QFile::remove(places.recordingsPath + QStringLiteral("/qiro_ses_1.wav"));
        EncMedia::cleanTempFolder();
    }

    // The FAQ has five answers. Opening question 1 shows answer 1 only, which assumes that
    // questions and answers line up in findChildren order.
    void faqRowsOpenIndependently()
    {
        Page *page = open(makeFaqScreen());
        const auto answers = page->findChildren<QLabel *>(QStringLiteral("faqAnswer"));
        QCOMPARE(answers.size(), 5);
        click(page->findChildren<NavRow *>(QStringLiteral("faqQuestion")).at(1));
        for (int i = 0; i < answers.size(); ++i)
            QCOMPARE(answers.at(i)->isVisible(), i == 1);
        shoot(page, QStringLiteral("settings_faq"));
    }

    // One row per settings page; name becomes the suffix of the picture name "settings_<name>".
    void everyPagePicture_data()
    {
        QTest::addColumn<Factory>("make");
        QTest::addColumn<QString>("name");
        QTest::newRow("security") << Factory(makeSecurityScreen) << "security";
        QTest::newRow("privacy") << Factory(makePrivacyScreen) << "privacy";
        QTest::newRow("chats") << Factory(makeChatsScreen) << "chats";
        QTest::newRow("lists") << Factory(makeListsScreen) << "lists";
        QTest::newRow("broadcast") << Factory(makeBroadcastScreen) << "broadcast";
        QTest::newRow("appearance") << Factory(makeAppearanceScreen) << "appearance";
        QTest::newRow("translation") << Factory(makeTranslationScreen) << "translation";
        QTest::newRow("storage") << Factory(makeStorageScreen) << "storage";
        QTest::newRow("usage") << Factory(makeStorageUsageScreen) << "storage_usage";
        QTest::newRow("accessibility") << Factory(makeAccessibilityScreen) << "accessibility";
        QTest::newRow("language") << Factory(makeLanguageScreen) << "language";
        QTest::newRow("help") << Factory(makeHelpScreen) << "help";
        QTest::newRow("terms") << Factory(makeTermsScreen) << "terms";
        QTest::newRow("about") << Factory(makeAboutScreen) << "about";
        QTest::newRow("account centre") << Factory(makeAccountCenterScreen) << "account_center";
        QTest::newRow("devices") << Factory(makeDevicesScreen) << "devices";
        QTest::newRow("subscription") << Factory(makeSubscriptionScreen) << "subscription";
        QTest::newRow("account") << Factory(makeAccountScreen) << "account";
        QTest::newRow("updates") << Factory(makeUpdatesScreen) << "updates";
        QTest::newRow("desktop link") << Factory(makeDesktopLinkScreen) << "desktop_link";
    }

    // Each page must have a title, and no settings key may back two switches on the same page.
    void everyPagePicture()
    {
        QFETCH(Factory, make);
        QFETCH(QString, name);
        Page *page = open(make());
        QVERIFY(!page->title().isEmpty());
        // Each switch once on its page.
        QStringList keys;
        // Switches without a settings key are not counted.
        for (ToggleRow *row : page->findChildren<ToggleRow *>())
            if (!row->settingKey().isEmpty()) {
                QVERIFY2(!keys.contains(row->settingKey()), qPrintable(row->settingKey()));
                keys << row->settingKey();
            }
        shoot(page, QStringLiteral("settings_") + name);
    }
};

// Because TestSettings declares Q_OBJECT inside this .cpp file, the generated moc file is included
// below.
TIVU_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
