// The manual update check against a fake update host on loopback: the
// manifest, the installer's download and its checks, the ready bar. The real
// desktop opener runs; only the system behind it is stood in for: the file
// handler (the toolkit's URL-handler hook) and the signature reader.
#include "auth/auth_test_util.h"
#include "platform/desktop/desktop_url_opener.h"
#include "platform/installer/held_installer.h"
#include "platform/installer/installer_signature.h"
#include "platform/net/http_client.h"
#include "platform/pref_store.h"
#include "settings/account_screens.h"
#include "settings/settings_kit.h"
#include "settings/update_service.h"
#include "support/fake_media.h"
#include "ui/buttons/text_button.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/overlay_host.h"
#include "ui/widgets/received_file.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSemaphore>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>

using namespace tivu;
using namespace tivu::test;
using nlohmann::json;

namespace
{
// Returns the first visible NavRow under root whose title matches exactly, or nullptr when none
// does. A hidden row with the same title is passed over. Callers such as check() use the result
// without testing it, so a missing row ends the test there.
NavRow *navRowTitled(QWidget *root, const QString &title)
{
    for (NavRow *r : root->findChildren<NavRow *>())
        if (r->titleText() == title && r->isVisible())
            return r;
    return nullptr;
}

// The stand-in for the system's signature reader reads the signer from the
// file's first line ("signer:<name>"); a file without one is not signed.
QByteArray installerBytes(int n, const QString &signer = installerPublisher())
{
    // The body cycles through 0..252, so byte 253 is 0 again. With a non-empty signer, a header
    // line "signer:<name>\n" goes in front, so the array is longer than n by that header. Tests
    // that compare handed-over bytes compare against this whole array.
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char(i % 253);
    // An empty signer leaves the header off. readFakeSignature then reports such a file as
    // Untrusted, because its first bytes never spell "signer:".
    if (!signer.isEmpty())
        b.prepend(QByteArray("signer:") + signer.toUtf8() + '\n');
    return b;
}

// Reads only the first 4096 bytes of the held file, so a signer line has to sit at the very start.
// Every installer a test hands over is checked through this reader unless that test installs
// another.
InstallerSignature readFakeSignature(const HeldInstaller &installer)
{
    const QByteArray head = installer.read(0, 4096);
    // When the head has no newline, indexOf gives -1 and left(-1) keeps the whole head. A file
    // without a header is then tested as one line and fails the prefix test.
    const QByteArray line = head.left(head.indexOf('\n')).trimmed();
    if (!line.startsWith("signer:"))
        return {InstallerSignature::State::Untrusted, {}};
    // mid(7) drops the seven characters of "signer:", so a first line "signer:X" yields the signer
    // name "X".
    return {InstallerSignature::State::Trusted, QString::fromUtf8(line.mid(7))};
}

// What the desktop hands to the system's handler of local files.
class FileHandler : public QObject
{
    Q_OBJECT
public:
    // Local paths in the order the desktop opener handed them over. Tests count this list to tell
    // how many openings reached the system.
    QStringList files;
    QList<QByteArray> bytes; // each file's contents when it was handed over
public Q_SLOTS:
    // init() registers this slot by its name "open" as the handler for the file scheme, so
    // QDesktopServices calls it with each local file URL.
    void open(const QUrl &url)
    {
        files << url.toLocalFile();
        QFile f(url.toLocalFile());
        // Reading at hand-over time keeps what the system would have received, even if the file
        // changes later. A file that cannot be opened records an empty array, so files and bytes
        // stay paired by index.
        bytes << (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
};

// Returns the first button anywhere under the dialog whose text matches exactly, or nullptr. The
// tests read its enabled state to see whether leaving is offered.
QAbstractButton *dialogButton(QWidget *dialog, const QString &text)
{
    for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Lists plain files in the download folder whose names begin with "tivu-update-", whatever
// follows, so a partial download under such a name counts too. An empty list means nothing of the
// update is left on disk.
QStringList installerFiles()
{
    return QDir(UpdateService::downloadFolder()).entryList({QStringLiteral("tivu-update-*")}, QDir::Files);
}

// The default is the name that downloads of "/apk/tivu.apk" are stored under, as the stored-path
// key compared in downloadThenReadyThenAgain shows.
QString installerPath(const QString &name = QStringLiteral("tivu-update-65.apk"))
{
    return QDir(UpdateService::downloadFolder()).filePath(name);
}

// A file handed to the system is the installer of that name as it was checked:
// on Windows the downloaded file itself, held; elsewhere a read-only copy in a
// folder of its own inside the download folder.
bool isHandedOver(const QString &file, const QString &name = QStringLiteral("tivu-update-65.apk"))
{
    const QFileInfo f(file);
    // The folder prefix is tested with a trailing slash, so a sibling folder whose name merely
    // starts with the download folder's name does not pass.
    if (f.fileName() != name || !file.startsWith(UpdateService::downloadFolder() + u'/'))
        return false;
#ifdef Q_OS_WIN
    // On Windows the system gets the downloaded file itself, at its stored path.
    return file == installerPath(name);
#else
    // Every group and other bit. The copy's own folder must carry none of them, so only the owner
    // can list or enter it.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Any write bit at all. The handed-over copy has to be read-only even for its owner.
    const QFileDevice::Permissions writable =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // Elsewhere than on Windows, the handed file must be a different path from the stored
    // download: the copy in its own folder, never the original.
    return file != installerPath(name) && !(f.permissions() & writable) &&
           !(QFile::permissions(f.absolutePath()) & others);
#endif
}
} // namespace

// Each test gets a fresh frame, file handler and empty download folder from init(). cleanup()
// waits for any download and verification to end before tearing the frame down, and puts back each
// hook a test may replace.
class TestUpdates : public QObject
{
    Q_OBJECT
    AuthEnv env;
    // Created once in initTestCase() and shared by all tests. Its request log is cleared in
    // init(), so request counts in a test see only that test's requests.
    FakeServer *server = nullptr;
    // Replaced in each init() and deleted in cleanup(), after the file scheme handler is
    // unregistered.
    FileHandler *opener = nullptr;
    std::unique_ptr<AppFrame> frame;
    Page *page = nullptr;
    // 256 KiB signed by the expected publisher: the bytes a good download must hand over
    // unchanged.
    QByteArray installer = installerBytes(256 * 1024);

    Navigator *nav() const { return frame->navigator(); }
    SnackHost *snacks() const { return frame->snacks(); }

    // The manifest and status are captured by value, so the route answers the same reply for every
    // request. A non-200 status still carries the JSON body.
    void serveManifest(const json &manifest, int status = 200)
    {
        server->onHttp(QStringLiteral("/apk/tivu-version.json"), [manifest, status](const HttpRequest &) {
            return HttpResponse::json(manifest, status);
        });
    }

    QString url(const QString &path) const { return server->httpUrl(path); }

    // Code 65 is one above the running version's code 64 (the "same version" row pairs 64 with
    // v1.49.1), so this manifest always names an update.
    json newer(const QString &installerUrl) const
    {
        return {{"versionCode", 65}, {"versionName", "1.50.0"}, {"url", installerUrl.toStdString()}};
    }

    // With trickle 0 the whole installer goes in one reply. Otherwise trickle bytes are sent every
    // intervalMs: 8 KiB every 60 ms spreads roughly 256 KiB over about 32 pieces, near two
    // seconds, long enough to catch the dialog mid-download. The route reads installer when a
    // request arrives, not when it is registered.
    void serveInstaller(int trickle = 0, int intervalMs = 20)
    {
        server->onHttp(QStringLiteral("/apk/tivu.apk"), [this, trickle, intervalMs](const HttpRequest &) {
            HttpResponse r = HttpResponse::text(installer, 200, "application/octet-stream");
            if (trickle > 0) {
                r.trickleBytes = trickle;
                r.trickleIntervalMs = intervalMs;
            }
            return r;
        });
    }

    // Starts a check the way a user does, by clicking the row. The row must be present and visible
    // on the updates page.
    void check() { click(navRowTitled(page, QStringLiteral("Güncellemeleri denetle"))); }

    // The check's outcome: the texts of the bars after "Denetleniyor…", once the
    // check and any download are over and the bars are gone.
    QStringList barsAfterCheck()
    {
        QStringList seen;
        // Connected before anything else, so no bar shown while waiting is missed.
        auto conn = connect(snacks(), &SnackHost::barShown, this, [&seen](const QString &t) { seen << t; });
        // A bar already on screen was shown before the connection and is not emitted again, so its
        // text is read directly.
        if (snacks()->isShowing())
            seen << snacks()->currentText();
        QElapsedTimer t;
        t.start();
        // Waits until the service is neither checking, downloading nor verifying and no bar is
        // shown or queued. It gives up after 20 s, so a stuck check ends the wait rather than the
        // run.
        while ((UpdateService::instance().isChecking() || UpdateService::instance().isDownloading() ||
                UpdateService::instance().isVerifying() || snacks()->isShowing() ||
                snacks()->queuedCount() > 0) &&
               t.elapsed() < 20000)
            QTest::qWait(10);
        disconnect(conn);
        // Only the progress bar is dropped, so an empty result means the check ended without any
        // outcome bar.
        seen.removeAll(QStringLiteral("Denetleniyor…"));
        return seen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        installThemeOnce();
        // Set once for the whole run; the waits that follow checks rely on bars leaving well
        // within their 20 s limits.
        SnackHost::setTimeScale(0.02);
        // Parented to the test object, so one server lives across every test.
        server = new FakeServer(0, this);
        QVERIFY(server->isListening());
        // Both the default host and the update host point at the loopback server, so addresses
        // built with url() pass the host check. installerAddress sets the update host back to this
        // after its row.
        setDefaultHost(server->host());
        setUpdateHost(server->host());
        // Set here and again in cleanup(), because several tests install their own reader.
        UpdateService::setSignatureReader(readFakeSignature);
    }

    void init()
    {
        env.reset();
        // The default stall time is long, so slow trickled replies are not cut off.
        // failedDownloadsKeepWhatWasThere lowers it to make its silent reply fail fast.
        setUpdateStallMs(30000);
        server->clearHttpRequests();
        FakeMedia::install();
        // The real desktop opener is installed and only the file scheme behind it is redirected to
        // the FileHandler, so the opener's own checks still decide what gets through.
        UrlOpener::setInstance(std::make_unique<DesktopUrlOpener>());
        opener = new FileHandler;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), opener, "open");
        // Removing the download folder means no installer or partial file from an earlier test can
        // be offered as already downloaded.
        QDir(UpdateService::downloadFolder()).removeRecursively();
        frame = std::make_unique<AppFrame>();
        frame->resize(420, 760);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        nav()->push(new Page(QStringLiteral("Ayarlar")));
        page = makeUpdatesScreen();
        nav()->push(page);
        // Lets the pushed pages settle, so the update row is visible before a test clicks it.
        QCoreApplication::processEvents();
    }

    void cleanup()
    {
        // Both waits come before the frame goes, so no running download or verification outlives
        // the frame and handler it reports to.
        QTRY_VERIFY_WITH_TIMEOUT(!UpdateService::instance().isDownloading(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!UpdateService::instance().isVerifying(), 20000);
        frame.reset();
        // Unregistered before the handler is deleted, so QDesktopServices is not left pointing at
        // a destroyed receiver.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        delete opener;
        opener = nullptr;
        UpdateService::setSignatureReader(readFakeSignature);
        // Clears the version reader and the size limit that olderInstallerIsRefused and
        // lyingDownloadIsBounded set. Restores the reply limit that installerReachesTheSystem
        // lowers.
        UpdateService::setVersionReader({});
        UpdateService::setSizeLimit(0);
        HttpClient::instance().setMaxBodyBytes(kHttpMaxBodyBytes);
    }

    void pageTexts()
    {
        // The current-version row shows the running version and the page carries its note. The
        // screenshot records the idle page.
        QCOMPARE(navRowTitled(page, QStringLiteral("Mevcut sürüm"))->subtitleText(),
                 QStringLiteral("v1.49.1"));
        bool note = false;
        for (QLabel *l : page->findChildren<QLabel *>())
            note = note || l->text() == QStringLiteral("Güncellemeleri buradan denetleyebilirsin.");
        QVERIFY(note);
        shoot(page, QStringLiteral("updates_page"));
    }

    // Rows cover what a manifest can say. An equal or lower code, or none at all, gives the
    // up-to-date bar. A code that is not a usable number gives no bar beyond the progress one. An
    // error status or a non-object reply gives the unreachable-server bar.
    void manifestOutcomes_data()
    {
        QTest::addColumn<json>("manifest");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("bars");
        QTest::newRow("same version") << json{{"versionCode", 64}, {"versionName", "1.49.1"}} << 200
                                      << QStringList{"En güncel sürümdesin (v1.49.1)"};
        QTest::newRow("older") << json{{"versionCode", 12}} << 200
                               << QStringList{"En güncel sürümdesin (v1.49.1)"};
        QTest::newRow("no code at all")
            << json::object() << 200 << QStringList{"En güncel sürümdesin (v1.49.1)"};
        QTest::newRow("code not a number") << json{{"versionCode", "65"}} << 200 << QStringList{};
        // 1e300 is far outside the qint64 range, so it cannot be taken as a code.
        QTest::newRow("code out of range") << json{{"versionCode", 1e300}} << 200 << QStringList{};
        QTest::newRow("server error")
            << json{{"versionCode", 65}} << 500 << QStringList{"Güncelleme sunucusuna ulaşılamadı"};
        QTest::newRow("not an object")
            << json::array({65}) << 200 << QStringList{"Güncelleme sunucusuna ulaşılamadı"};
    }

    void manifestOutcomes()
    {
        QFETCH(json, manifest);
        QFETCH(int, status);
        QFETCH(QStringList, bars);
        serveManifest(manifest, status);
        check();
        // The progress bar is up as soon as the click returns, before the manifest reply arrives.
        QCOMPARE(snacks()->currentText(), QStringLiteral("Denetleniyor…"));
        QCOMPARE(barsAfterCheck(), bars);
        const auto asked = server->httpRequestsTo(QStringLiteral("/apk/tivu-version.json"));
        // Exactly one manifest request per check, and it carries a non-empty "t" query of the kind
        // withTimeQuery adds.
        QCOMPARE(asked.size(), 1);
        QVERIFY(!asked.first().queryValue(QStringLiteral("t")).isEmpty());
        // None of these outcomes leaves a dialog open.
        QCOMPARE(frame->overlay()->count(), 0);
    }

    // Three rounds in one test. The first downloads and hands over, the second finds the stored
    // file and offers the ready bar, and the third finds it deleted and downloads again.
    void downloadThenReadyThenAgain()
    {
        serveManifest(newer(url(QStringLiteral("/apk/tivu.apk"))));
        serveInstaller(8 * 1024, 60);
        check();
        QTRY_VERIFY_WITH_TIMEOUT(UpdateService::instance().dialog(), 20000);
        Overlay *dialog = UpdateService::instance().dialog();
        bool titled = false;
        for (QLabel *l : dialog->findChildren<QLabel *>())
            titled = titled || l->text() == QStringLiteral("🚀 v1.50.0 indiriliyor…");
        QVERIFY(titled);
        // The download dialog cannot be dismissed while it runs.
        QVERIFY(!dialog->isDismissible());
        // Mid-download: a part of the bar and its percentage.
        QTRY_VERIFY_WITH_TIMEOUT(UpdateService::instance().progress() > 0.2, 20000);
        QVERIFY(UpdateService::instance().progress() < 1.0);
        auto *text = dialog->findChild<QLabel *>(QStringLiteral("updateProgressText"));
        // Mid-download the label shows a percentage, the form updateProgressText gives 0.42 as
        // "%42".
        QVERIFY(text->text().startsWith(u'%'));
        shoot(page, QStringLiteral("updates_downloading"));

        // Once the download is checked, the installer reaches the handler one time, as the checked
        // copy with exactly the served bytes.
        QTRY_COMPARE_WITH_TIMEOUT(opener->files.size(), 1, 20000);
        QVERIFY(isHandedOver(opener->files.first()));
        QCOMPARE(opener->bytes.first(), installer);
        // Kept in the application's own folder, which only this user can enter.
        const QString folder = UpdateService::downloadFolder();
        // The download folder is not under the system temp folder, and its permissions give group
        // and others nothing.
        QVERIFY(!folder.startsWith(QDir::tempPath()));
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFile::permissions(folder) & others, QFileDevice::Permissions());
        // A finished download stores its code and its path. The keys read back with a "set."
        // prefix, the prefix settings() writes them under.
        QCOMPARE(env.prefs->getInt(QStringLiteral("set.update.code")), std::optional<qint64>(65));
        QCOMPARE(env.prefs->getString(QStringLiteral("set.update.path")),
                 std::optional<QString>(installerPath()));
        // No ".part" file is left next to the finished one.
        QVERIFY(!QFile::exists(installerPath() + QStringLiteral(".part")));
        QTRY_COMPARE_WITH_TIMEOUT(frame->overlay()->count(), 0, 20000);
        // The dialog closes and the check ends with no outcome bar.
        QVERIFY(barsAfterCheck().isEmpty());

        // The same version again: no download, the ready bar with "KUR".
        server->clearHttpRequests();
        // The stored code and file now match the manifest, so the ready bar with a KUR action
        // shows for 12000 ms and the installer is not requested again.
        check();
        QTRY_VERIFY_WITH_TIMEOUT(snacks()->actionButton(), 20000);
        QCOMPARE(snacks()->currentText(), QStringLiteral("🚀 v1.50.0 indirildi, kurmaya hazır"));
        QCOMPARE(snacks()->currentDuration(), 12000);
        QCOMPARE(snacks()->actionButton()->text(), QStringLiteral("KUR"));
        shoot(page, QStringLiteral("updates_ready_bar"));
        QVERIFY(server->httpRequestsTo(QStringLiteral("/apk/tivu.apk")).isEmpty());
        // Clicking KUR hands the stored installer over a second time.
        click(snacks()->actionButton());
        QTRY_COMPARE_WITH_TIMEOUT(opener->files.size(), 2, 20000);

        // The file gone: downloaded again.
        QVERIFY(QFile::remove(installerPath()));
        // With the file gone, the stored keys no longer lead to a usable file, so this check
        // downloads again. One request is counted because the log was cleared before the second
        // round.
        check();
        QTRY_COMPARE_WITH_TIMEOUT(opener->files.size(), 3, 20000);
        QCOMPARE(server->httpRequestsTo(QStringLiteral("/apk/tivu.apk")).size(), 1);
        QVERIFY(QFile::exists(installerPath()));
    }

    // Every row must end in the same download error, while what was stored before stays exactly as
    // it was.
    void failedDownloadsKeepWhatWasThere_data()
    {
        QTest::addColumn<QString>("path");
        // 0: 404, 1: stalls, 2: cut off, 3: no address, 4: foreign host, 5: cut off
        // without a stated length, 6: chunked and cut off before its last chunk
        QTest::addColumn<int>("kind");
        QTest::newRow("not found") << "/apk/tivu.apk" << 0;
        QTest::newRow("stalls") << "/apk/tivu.apk" << 1;
        QTest::newRow("cut off") << "/apk/tivu.apk" << 2;
        QTest::newRow("no address") << "" << 3;
        QTest::newRow("another host") << "/apk/tivu.apk" << 4;
        QTest::newRow("cut off, no length") << "/apk/tivu.apk" << 5;
        QTest::newRow("cut off, chunked") << "/apk/tivu.apk" << 6;
    }

    void failedDownloadsKeepWhatWasThere()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);
        // A short stall time makes the row that goes silent after its first 32 KiB fail in well
        // under a second, rather than waiting out the 60 s pause.
        setUpdateStallMs(400);
        // An earlier good file and keys of another version.
        QVERIFY(QDir().mkpath(UpdateService::downloadFolder()));
        // An older file under the same name with other content, plus a stored code of 63, stand
        // for an earlier download that a failure must not touch.
        QFile earlier(installerPath());
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("eski kurulum");
        earlier.close();
        // settings() writes "update.code", which the checks below read as "set.update.code".
        settings().setInt(QStringLiteral("update.code"), 63);
        QString address = path.isEmpty() ? QString() : url(path);
        // Another loopback address on the same port and path, so only the host differs and the
        // address is refused before any request.
        if (kind == 4)
            address.replace(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"));
        serveManifest(newer(address));
        server->onHttp(QStringLiteral("/apk/tivu.apk"), [this, kind](const HttpRequest &) {
            HttpResponse r = HttpResponse::text(installer, 200, "application/octet-stream");
            if (kind == 0)
                r = HttpResponse::text("yok", 404);
            if (kind == 1) {
                r.trickleBytes = 32 * 1024;
                r.trickleIntervalMs = 60000; // the first piece, then silence
            }
            // Rows 2, 5 and 6 stop the reply after 50 KiB of the roughly 256 KiB: with a stated
            // length, without one, or before the last chunk.
            if (kind == 2 || kind == 5 || kind == 6)
                r.abortAfterBytes = 50 * 1024;
            r.omitContentLength = kind == 5;
            r.chunked = kind == 6;
            return r;
        });
        check();
        // The only bar after the progress one is the download error, and no dialog stays open.
        QCOMPARE(barsAfterCheck(), QStringList{QStringLiteral("İndirme hatası")});
        QCOMPARE(frame->overlay()->count(), 0);
        QVERIFY(opener->files.isEmpty());
        // The stored code stays 63, no path is ever written, and the earlier file keeps its
        // content.
        QCOMPARE(env.prefs->getInt(QStringLiteral("set.update.code")), std::optional<qint64>(63));
        QVERIFY(!env.prefs->contains(QStringLiteral("set.update.path")));
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("eski kurulum"));
        earlier.close();
        QVERIFY(!QFile::exists(installerPath() + QStringLiteral(".part")));
        const int fetched = int(server->httpRequestsTo(QStringLiteral("/apk/tivu.apk")).size());
        // An empty address and a foreign host are refused before the installer route is asked.
        // Every other row reaches it exactly once.
        QCOMPARE(fetched, kind == 3 || kind == 4 ? 0 : 1);
    }

    // Two checks close together and a third during the download must share one manifest request
    // and one download.
    void quickChecksStartOneDownload()
    {
        server->onHttp(QStringLiteral("/apk/tivu-version.json"), [this](const HttpRequest &) {
            HttpResponse r = HttpResponse::json(newer(url(QStringLiteral("/apk/tivu.apk"))));
            // The 300 ms delay keeps the first check running when the second click arrives.
            r.delayMs = 300;
            return r;
        });
        serveInstaller(32 * 1024);
        check();
        check();
        QTRY_VERIFY_WITH_TIMEOUT(UpdateService::instance().isDownloading(), 20000);
        // A check while the download runs shows the running one.
        check();
        QCOMPARE(frame->overlay()->count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(opener->files.size(), 1, 20000);
        QCOMPARE(server->httpRequestsTo(QStringLiteral("/apk/tivu-version.json")).size(), 1);
        QCOMPARE(server->httpRequestsTo(QStringLiteral("/apk/tivu.apk")).size(), 1);
    }

    // When the download ends, its dialog must remove only itself from the stack, leaving the page
    // pushed over it on top.
    void dialogClosesOnlyItself()
    {
        serveManifest(newer(url(QStringLiteral("/apk/tivu.apk"))));
        serveInstaller(8 * 1024, 60);
        check();
        QTRY_VERIFY_WITH_TIMEOUT(UpdateService::instance().dialog(), 20000);
        // Something opens above the dialog meanwhile (an incoming call would).
        auto *above = new Page(QStringLiteral("Gelen arama"));
        // Pushed while the download runs, so something covers the updates page when it finishes.
        nav()->push(above);
        QTRY_VERIFY_WITH_TIMEOUT(!UpdateService::instance().isDownloading(), 20000);
        // After the download the pushed page is still the top page, so finishing did not pop it.
        QCOMPARE(nav()->top(), above);
        QTRY_COMPARE_WITH_TIMEOUT(frame->overlay()->count(), 0, 20000);
        // The updates page was covered: the keys are kept, nothing is opened.
        QCOMPARE(env.prefs->getInt(QStringLiteral("set.update.code")), std::optional<qint64>(65));
        QVERIFY(opener->files.isEmpty());
    }

    // With the real opener: the verified installer, a program, reaches the
    // system's handler; a received program still never does.
    void installerReachesTheSystem()
    {
        // Streamed to disk, the installer is not bound by the limit on replies
        // held in memory.
        HttpClient::instance().setMaxBodyBytes(64 * 1024);
        // The URL ends in ".exe", so the download is stored as tivu-update-65.exe.
        server->onHttp(QStringLiteral("/apk/Tivu-Setup.exe"), [this](const HttpRequest &) {
            return HttpResponse::text(installer, 200, "application/octet-stream");
        });
        serveManifest(newer(url(QStringLiteral("/apk/Tivu-Setup.exe"))));
        check();
        QTRY_COMPARE_WITH_TIMEOUT(opener->files.size(), 1, 20000);
        const QString exe = installerPath(QStringLiteral("tivu-update-65.exe"));
        QVERIFY(isHandedOver(opener->files.first(), QStringLiteral("tivu-update-65.exe")));
        // The handed bytes are the full installer, four times the 64 KiB reply limit set above.
        QCOMPARE(opener->bytes.first(), installer);
        QVERIFY(barsAfterCheck().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(frame->overlay()->count(), 0, 20000);

        // The same file as a received one: refused, with the warning instead.
        const QString received = QDir(UpdateService::downloadFolder()).filePath(QStringLiteral("ek.exe"));
        // The same bytes copied under another name in the same folder stand as a received file,
        // not the checked installer.
        QVERIFY(QFile::copy(exe, received));
        // The opener refuses to open it directly.
        QVERIFY(!UrlOpener::instance().openLocalFile(received));
        // Opening it as a received file puts up one warning overlay and never reaches the handler,
        // whose count stays at the one installer.
        openReceivedFile(page, received);
        QCOMPARE(frame->overlay()->count(), 1);
        QCOMPARE(opener->files.size(), 1);
    }

    // The check runs off the UI thread, the dialog reading "Doğrulanıyor…" and
    // no longer offering to leave meanwhile.
    void verifiesOffTheUiThread()
    {
        // Statics, because the reader is a lambda without captures. The semaphore holds the reader
        // until the test has looked at the dialog.
        static QSemaphore release;
        static std::atomic<bool> onUiThread{false};
        // Reset each run, since the static keeps its value between runs.
        onUiThread = false;
        UpdateService::setSignatureReader([](const HeldInstaller &held) {
            // Records whether the reader runs on the application's main thread.
            onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            // Bounded: a check on the UI thread fails the test instead of hanging it.
            release.tryAcquire(1, 20000);
            return readFakeSignature(held);
        });
        serveManifest(newer(url(QStringLiteral("/apk/tivu.apk"))));
        serveInstaller();
        check();
        // The reader is blocked on the semaphore, so the service stays verifying while the dialog
        // is inspected.
        QTRY_VERIFY_WITH_TIMEOUT(UpdateService::instance().isVerifying(), 20000);
        Overlay *dialog = UpdateService::instance().dialog();
        QVERIFY(dialog);
        auto *text = dialog->findChild<QLabel *>(QStringLiteral("updateProgressText"));
        QCOMPARE(text->text(), QStringLiteral("Doğrulanıyor…"));
        // The cancel button is there but disabled during verification.
        QVERIFY(!dialogButton(dialog, QStringLiteral("Vazgeç"))->isEnabled());
        shoot(page, QStringLiteral("updates_verifying"));
        // Nothing is handed over until the check finishes.
        QVERIFY(opener->files.isEmpty());
        // Releasing the reader lets the check finish and the installer go to the handler.
        release.release();
        QTRY_COMPARE_WITH_TIMEOUT(opener->files.size(), 1, 20000);
        // The reader ran on another thread, and the dialog is gone once the installer is handed
        // over.
        QVERIFY(!onUiThread);
        QCOMPARE(frame->overlay()->count(), 0);
    }

    // A file that fails its checks is deleted and forgotten: the next check
    // downloads it again instead of offering "KUR" for it.
    void failedCheckIsReplaced_data()
    {
        QTest::addColumn<QString>("signer"); // empty: not signed
        // No signer, a foreign name, the publisher's name with extra text, and its upper-case form
        // all fail, so acceptance needs the exact name, case included.
        QTest::newRow("not signed") << QString();
        QTest::newRow("another publisher") << QStringLiteral("Başka Yazılım Ltd.");
        QTest::newRow("the name inside another") << installerPublisher() + QStringLiteral(" Sahte");
        QTest::newRow("the name in capitals") << installerPublisher().toUpper();
    }
    void failedCheckIsReplaced()
    {
        QFETCH(QString, signer);
        // Shared by the route and the test, so replacing its content changes what the next request
        // gets without registering the route again.
        auto served = std::make_shared<QByteArray>(installerBytes(64 * 1024, signer));
        server->onHttp(QStringLiteral("/apk/tivu.apk"), [served](const HttpRequest &) {
            return HttpResponse::text(*served, 200, "application/octet-stream");
        });
        serveManifest(newer(url(QStringLiteral("/apk/tivu.apk"))));
        check();
        // A failed signature gives the file error bar, not the download error.
        QCOMPARE(barsAfterCheck(), QStringList{QStringLiteral("Kurulum dosyası açılamadı")});
        QVERIFY(opener->files.isEmpty());
        // The failed file is deleted and neither the code nor the path is stored, so nothing is
        // left to offer.
        QVERIFY(installerFiles().isEmpty());
        QVERIFY(!env.prefs->contains(QStringLiteral("set.update.code")));
        QVERIFY(!env.prefs->contains(QStringLiteral("set.update.path")));

        // Fixed on the server: the next check fetches it again and opens it.
        *served = installer;
        check();
        QTRY_COMPARE_WITH_TIMEOUT(opener->files.size(), 1, 20000);
        // Two requests in all: the failed file was not kept, so the second check downloaded
        // afresh.
        QCOMPARE(server->httpRequestsTo(QStringLiteral("/apk/tivu.apk")).size(), 2);
        QCOMPARE(opener->bytes.first(), installer);
    }

    // A stored file is checked before it is offered: one changed since its
    // download is replaced, not offered.
    void storedFileIsCheckedBeforeTheOffer()
    {
        serveManifest(newer(url(QStringLiteral("/apk/tivu.apk"))));
        serveInstaller();
        check();
        QTRY_COMPARE_WITH_TIMEOUT(opener->files.size(), 1, 20000);
        QVERIFY(barsAfterCheck().isEmpty());
        // Overwritten with a few bytes that carry no signer line, so the fake reader finds the
        // file untrusted.
        QFile stored(installerPath());
        QVERIFY(stored.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stored.write("bozuk");
        stored.close();

        // Held by a shared pointer because the connection lasts as long as the test object, longer
        // than this function.
        auto seen = std::make_shared<QStringList>();
        connect(snacks(), &SnackHost::barShown, this, [seen](const QString &t) { *seen << t; });
        check();
        QTRY_COMPARE_WITH_TIMEOUT(opener->files.size(), 2, 20000);
        // The changed file was not offered. A second download replaced it, and its bytes were
        // handed over.
        QCOMPARE(server->httpRequestsTo(QStringLiteral("/apk/tivu.apk")).size(), 2);
        QCOMPARE(opener->bytes.last(), installer);
        // The ready bar never appeared during that check.
        QVERIFY(!seen->contains(QStringLiteral("🚀 v1.50.0 indirildi, kurmaya hazır")));
        QCOMPARE(env.prefs->getInt(QStringLiteral("set.update.code")), std::optional<qint64>(65));
    }

    // The file is opened once, and what the system's handler gets is what was
    // checked through that opening: a file put in its place after the check is
    // never handed over.
    void swapAfterTheCheckIsNeverOpened_data()
    {
        QTest::addColumn<int>("atCheck");  // 1: the download's check; 3: the one at "KUR"
        QTest::addColumn<bool>("inPlace"); // rewritten, or another file renamed over it
        QTest::newRow("after the download's check, rewritten") << 1 << true;
        QTest::newRow("after the download's check, replaced") << 1 << false;
        QTest::newRow("after the check at KUR, rewritten") << 3 << true;
        QTest::newRow("after the check at KUR, replaced") << 3 << false;
    }
    void swapAfterTheCheckIsNeverOpened()
    {
        QFETCH(int, atCheck);
        QFETCH(bool, inPlace);
        // Statics for the capture-free reader. checks counts every reader call, swapAt picks the
        // call that swaps the file, and swapInPlace picks how.
        static std::atomic<int> checks{0};
        static std::atomic<bool> swapped{false};
        static int swapAt = 0;
        static bool swapInPlace = false;
        // Reset each run, since statics keep their values from the previous row.
        checks = 0;
        swapped = false;
        swapAt = atCheck;
        swapInPlace = inPlace;
        UpdateService::setSignatureReader([](const HeldInstaller &held) {
            const InstallerSignature read = readFakeSignature(held);
            // Every call except the chosen one returns the reading unchanged and touches nothing.
            if (++checks != swapAt)
                return read;
            // Signed too, so only the opening itself can tell the two apart.
            const QByteArray other = installerBytes(1000) + "başka";
            if (swapInPlace) {
                // In place: the same file is truncated and rewritten, keeping its directory entry.
                QFile f(installerPath());
                swapped =
                    f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(other) == other.size();
            } else {
                // Replaced: a new file is written beside the stored one and renamed over the
                // stored path, so the path names a different file.
                QFile f(installerPath() + QStringLiteral(".swap"));
                swapped = f.open(QIODevice::WriteOnly) && f.write(other) == other.size();
                f.close();
                // On POSIX systems rename replaces an existing target. swapped records whether
                // every step succeeded.
                swapped = swapped && ::rename(QFile::encodeName(f.fileName()).constData(),
                                              QFile::encodeName(installerPath()).constData()) == 0;
            }
            return read;
        });
        serveManifest(newer(url(QStringLiteral("/apk/tivu.apk"))));
        serveInstaller();
        check();
        QTRY_COMPARE_WITH_TIMEOUT(opener->files.size(), 1, 20000);
        // Check 1 runs after the download. The next check verifies the stored file before offering
        // it (check 2), and KUR verifies it again (check 3).
        if (atCheck == 3) {
            QVERIFY(barsAfterCheck().isEmpty());
            check();
            QTRY_VERIFY_WITH_TIMEOUT(snacks()->actionButton(), 20000);
            click(snacks()->actionButton());
            QTRY_COMPARE_WITH_TIMEOUT(opener->files.size(), 2, 20000);
        }
        // The reader ran exactly as many times as the row expects, so the swap happened at the
        // check under test.
        QCOMPARE(checks.load(), atCheck);
#ifndef Q_OS_WIN
        QVERIFY(swapped); // Windows denies it while the file is held
#endif
        // The handed file is still the checked copy, and its bytes are the original installer, not
        // the swapped content.
        QVERIFY(isHandedOver(opener->files.last()));
        QCOMPARE(opener->bytes.last(), installer);
    }

    // "KUR" checks the stored file again: one changed while the bar waited is
    // not opened.
    void checkedAgainAtKur()
    {
        serveManifest(newer(url(QStringLiteral("/apk/tivu.apk"))));
        serveInstaller();
        check();
        QTRY_COMPARE_WITH_TIMEOUT(opener->files.size(), 1, 20000);
        QVERIFY(barsAfterCheck().isEmpty());
        // The second check finds the stored file good and shows the ready bar.
        check();
        QTRY_VERIFY_WITH_TIMEOUT(snacks()->actionButton(), 20000);
        QCOMPARE(snacks()->currentText(), QStringLiteral("🚀 v1.50.0 indirildi, kurmaya hazır"));
        QFile stored(installerPath());
        QVERIFY(stored.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 1000 bytes with no signer line replace the file while the bar waits.
        stored.write(installerBytes(1000, QString()));
        stored.close();
        auto seen = std::make_shared<QStringList>();
        connect(snacks(), &SnackHost::barShown, this, [seen](const QString &t) { *seen << t; });
        click(snacks()->actionButton());
        QTRY_VERIFY_WITH_TIMEOUT(seen->contains(QStringLiteral("Kurulum dosyası açılamadı")), 20000);
        // The first bar after the click is the verification progress bar; the file error follows
        // it.
        QCOMPARE(seen->first(), QStringLiteral("Doğrulanıyor…"));
        // The handler still has only the first hand-over, and the changed file is deleted and its
        // path forgotten.
        QCOMPARE(opener->files.size(), 1);
        QVERIFY(installerFiles().isEmpty());
        QVERIFY(!env.prefs->contains(QStringLiteral("set.update.path")));
    }

    // An installer older than the version the manifest names fails its check
    // like a bad signature: deleted and forgotten, never opened.
    void olderInstallerIsRefused()
    {
        // Shared with the version reader so the test can raise the version between checks. 64 is
        // one below the manifest's 65.
        auto carried = std::make_shared<std::atomic<int>>(64);
        // The reader always reports a readable version, so only its value decides.
        UpdateService::setVersionReader([carried](const HeldInstaller &) {
            return InstallerVersion{true, carried->load()};
        });
        serveManifest(newer(url(QStringLiteral("/apk/tivu.apk"))));
        serveInstaller();
        check();
        QCOMPARE(barsAfterCheck(), QStringList{QStringLiteral("Kurulum dosyası açılamadı")});
        QVERIFY(opener->files.isEmpty());
        QVERIFY(installerFiles().isEmpty());
        // Refused like a bad signature: file error bar, file deleted, code not stored.
        QVERIFY(!env.prefs->contains(QStringLiteral("set.update.code")));

        *carried = 65;
        // With the version now equal to the manifest's 65, this check accepts the installer and
        // hands it over.
        check();
        QTRY_COMPARE_WITH_TIMEOUT(opener->files.size(), 1, 20000);
        QCOMPARE(opener->bytes.first(), installer);
    }

    // A download that states more than the update may take or the disk can
    // hold is refused at once; a body is stopped at its limit, and nothing past
    // its stated length is ever written (the rest is not read at all).
    void lyingDownloadIsBounded_data()
    {
        // 0: a length above the limit, 1: stated above the free space, 2: no
        // length and a body past the limit, 3: a body past its stated length
        QTest::addColumn<int>("kind");
        // The expected bar text. An empty one means the download succeeds.
        QTest::addColumn<QString>("bar");
        QTest::newRow("stated above the limit") << 0 << "İndirme hatası";
        QTest::newRow("stated above the free space") << 1 << "Yeterli boş alan yok";
        QTest::newRow("no length, past the limit") << 2 << "İndirme hatası";
        QTest::newRow("past its stated length") << 3 << "";
    }
    void lyingDownloadIsBounded()
    {
        QFETCH(int, kind);
        QFETCH(QString, bar);
        QVERIFY(QDir().mkpath(UpdateService::downloadFolder()));
        // Free space on the download folder's volume, used to state a length the disk cannot hold.
        const qint64 free = QStorageInfo(UpdateService::downloadFolder()).bytesAvailable();
        QVERIFY(free > 0);
        // The limit is 128 KiB except in the free-space row, where it is lifted so only the free
        // space can refuse.
        UpdateService::setSizeLimit(kind == 1 ? std::numeric_limits<qint64>::max() : 128 * 1024);
        // A body that would go on far past any limit if it were let.
        const QByteArray body = installerBytes(1024 * 1024);
        server->onHttp(QStringLiteral("/apk/tivu.apk"), [kind, body, free](const HttpRequest &) {
            HttpResponse r = HttpResponse::text(body, 200, "application/octet-stream");
            // 16 KiB every 5 ms.
            r.trickleBytes = 16 * 1024;
            r.trickleIntervalMs = 5;
            if (kind == 1)
                r.statedLength = free + 64LL * 1024 * 1024 * 1024;
            // Chunked leaves no stated length, so only the 128 KiB limit can stop the body.
            r.chunked = kind == 2;
            // Stated as 16 KiB while the body runs to about 1 MiB.
            if (kind == 3)
                r.statedLength = 16 * 1024;
            return r;
        });
        serveManifest(newer(url(QStringLiteral("/apk/tivu.apk"))));
        check();
        if (bar.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(opener->files.size(), 1, 20000);
            // Exactly the first 16 KiB are handed over and stored. They begin with the signer
            // line, so the fake reader still accepts the truncated file.
            QCOMPARE(opener->bytes.first(), body.left(16 * 1024));
            QCOMPARE(QFileInfo(installerPath()).size(), 16 * 1024);
            return;
        }
        QCOMPARE(barsAfterCheck(), QStringList{bar});
        // Refused on the stated length: not one byte of the body was taken.
        if (kind < 2)
            QCOMPARE(UpdateService::instance().progress(), 0.0);
        QVERIFY(opener->files.isEmpty());
        // After a refusal nothing of the update stays on disk and no path is stored.
        QVERIFY(installerFiles().isEmpty());
        QVERIFY(!env.prefs->contains(QStringLiteral("set.update.path")));
    }

    // "Vazgeç" stops a slow download and leaves no partial file.
    void cancelLeavesNothing()
    {
        // A stored code of 63 must survive the cancel.
        settings().setInt(QStringLiteral("update.code"), 63);
        serveManifest(newer(url(QStringLiteral("/apk/tivu.apk"))));
        // 8 KiB every 200 ms, about 32 pieces over six seconds, leaving time to press cancel.
        serveInstaller(8 * 1024, 200);
        check();
        // Waits until some of the body has arrived, so the partial file exists.
        QTRY_VERIFY_WITH_TIMEOUT(
            UpdateService::instance().isDownloading() && UpdateService::instance().progress() > 0, 20000);
        QCOMPARE(installerFiles().size(), 1); // the partial file
        shoot(page, QStringLiteral("updates_cancel"));
        // The cancel button is enabled during the download, unlike during verification.
        QAbstractButton *cancel = dialogButton(UpdateService::instance().dialog(), QStringLiteral("Vazgeç"));
        QVERIFY(cancel && cancel->isEnabled());
        click(cancel);
        // The download has stopped by the time the click returns.
        QVERIFY(!UpdateService::instance().isDownloading());
        // A cancelled download ends with the same download error bar as a failed one.
        QCOMPARE(barsAfterCheck(), QStringList{QStringLiteral("İndirme hatası")});
        // The folder is checked only after the HTTP client has no pending request and queued
        // events have run.
        QTRY_COMPARE_WITH_TIMEOUT(HttpClient::instance().pendingCount(), 0, 20000);
        QCoreApplication::processEvents();
        QVERIFY(installerFiles().isEmpty());
        QVERIFY(opener->files.isEmpty());
        QCOMPARE(frame->overlay()->count(), 0);
        // The earlier stored code is untouched.
        QCOMPARE(env.prefs->getInt(QStringLiteral("set.update.code")), std::optional<qint64>(63));
    }

    // Without a stated length the dialog moves without a value, and a body
    // whose last chunk came is whole.
    void chunkedReplyIsWhole()
    {
        serveManifest(newer(url(QStringLiteral("/apk/tivu.apk"))));
        server->onHttp(QStringLiteral("/apk/tivu.apk"), [this](const HttpRequest &) {
            HttpResponse r = HttpResponse::text(installer, 200, "application/octet-stream");
            // Chunked, with no stated length, so progress stays at zero and the label keeps the
            // text updateProgressText gives for 0.
            r.chunked = true;
            r.trickleBytes = 32 * 1024;
            r.trickleIntervalMs = 40;
            return r;
        });
        check();
        QTRY_VERIFY_WITH_TIMEOUT(UpdateService::instance().dialog(), 20000);
        auto *text =
            UpdateService::instance().dialog()->findChild<QLabel *>(QStringLiteral("updateProgressText"));
        QCOMPARE(text->text(), QStringLiteral("başlıyor…"));
        // The whole installer is handed over once its last chunk is sent.
        QTRY_COMPARE_WITH_TIMEOUT(opener->files.size(), 1, 20000);
        QCOMPARE(opener->bytes.first(), installer);
    }

    // The decision on what the system read of a signature and a version, made
    // on a held file.
    void installerDecision_data()
    {
        using S = InstallerSignature::State;
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("signer");
        QTest::addColumn<int>("version"); // -1: cannot be read
        QTest::addColumn<bool>("accepted");
        const QString p = installerPublisher();
        // A Trusted signature is accepted only with exactly the publisher's name, and Untrusted
        // never. NotChecked passes unless a version refuses it, and a readable version must be at
        // least the manifest's 65.
        QTest::newRow("the publisher") << int(S::Trusted) << p << -1 << true;
        QTest::newRow("another signer")
            << int(S::Trusted) << QStringLiteral("Başka Yazılım Ltd.") << -1 << false;
        QTest::newRow("a longer name") << int(S::Trusted) << p + QStringLiteral(" Sahte") << -1 << false;
        QTest::newRow("a part of it") << int(S::Trusted) << p.left(4) << -1 << false;
        QTest::newRow("no name") << int(S::Trusted) << QString() << -1 << false;
        QTest::newRow("not trusted, right name") << int(S::Untrusted) << p << -1 << false;
        QTest::newRow("nothing to check here") << int(S::NotChecked) << QString() << -1 << true;
        QTest::newRow("the version named") << int(S::Trusted) << p << 65 << true;
        QTest::newRow("a newer version") << int(S::Trusted) << p << 66 << true;
        QTest::newRow("an older version") << int(S::Trusted) << p << 64 << false;
        QTest::newRow("older, nothing to check") << int(S::NotChecked) << QString() << 12 << false;
        QTest::newRow("signed by another, newer") << int(S::Untrusted) << p << 66 << false;
    }
    void installerDecision()
    {
        QFETCH(int, state);
        QFETCH(QString, signer);
        QFETCH(int, version);
        QFETCH(bool, accepted);
        QVERIFY(!installerPublisher().isEmpty());
        const InstallerSignature sig{InstallerSignature::State(state), signer};
        // A version of -1 becomes an unreadable version with value 0.
        const InstallerVersion ver{version >= 0, qMax(version, 0)};
        // Only rows without a version test the signature rule alone, since a readable older
        // version can refuse a signature that passes.
        if (version < 0)
            QCOMPARE(installerSignatureAccepted(sig, installerPublisher()), accepted);
        QTemporaryDir dir;
        // A real two-byte file, so installerAccepted runs on a held installer. The injected
        // readers return the row's values.
        QFile f(dir.filePath(QStringLiteral("tivu-update-65.exe")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("MZ");
        f.close();
        const std::unique_ptr<HeldInstaller> held = HeldInstaller::open(f.fileName(), dir.path());
        QVERIFY(held);
        // Reading past the end returns only what the file holds.
        QCOMPARE(held->read(0, 10), QByteArray("MZ"));
        QCOMPARE(installerAccepted(
                     *held, 65, [sig](const HeldInstaller &) { return sig; },
                     [ver](const HeldInstaller &) { return ver; }),
                 accepted);
        // The platform's own readers: nothing to check here, no version to read.
#ifndef Q_OS_WIN
        QCOMPARE(int(readInstallerSignature(*held).state), int(InstallerSignature::State::NotChecked));
        QVERIFY(!readInstallerVersion(*held).readable);
#endif
    }

    // Only a regular file is held, never through a link; elsewhere than on
    // Windows the copy that is checked lives as long as it is held, or, once
    // handed over, until the next opening.
    void heldInstallerTakesOnlyARegularFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("tivu-update-65.exe"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(installer);
        f.close();
        const QString link = dir.filePath(QStringLiteral("link.exe"));
        QVERIFY(QFile::link(file, link));
        // A symbolic link, a folder and a missing file are all refused.
        QVERIFY(!HeldInstaller::open(link, dir.path()));
        QVERIFY(!HeldInstaller::open(dir.path(), dir.path()));
        QVERIFY(!HeldInstaller::open(dir.filePath(QStringLiteral("yok.exe")), dir.path()));

        std::unique_ptr<HeldInstaller> held = HeldInstaller::open(file, dir.path());
        QVERIFY(held);
        QCOMPARE(held->size(), qint64(installer.size()));
        // A read running past the end returns only what is there. One starting three bytes before
        // the end returns those three bytes.
        QCOMPARE(held->read(0, installer.size() + 10), installer);
        QCOMPARE(held->read(installer.size() - 3, 10), installer.right(3));
#ifndef Q_OS_WIN
        // The held path is a copy, not the given file.
        const QString copy = held->path();
        QVERIFY(copy != file && QFile::exists(copy));
        // Releasing the held installer removes the copy and its folder.
        held.reset();
        QVERIFY(!QFile::exists(copy));
        QVERIFY(!QFileInfo::exists(QFileInfo(copy).absolutePath()));

        held = HeldInstaller::open(file, dir.path());
        const QString handed = held->path();
        // Once handed over, the copy outlives its holder until the next opening removes it and
        // makes a new copy. The given file is kept throughout.
        held->handedOver();
        held.reset();
        QVERIFY(QFile::exists(handed));
        held = HeldInstaller::open(file, dir.path());
        QVERIFY(!QFile::exists(handed));
        QVERIFY(QFile::exists(held->path()));
        QVERIFY(QFile::exists(file));
#endif
    }

    void installerAddress_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        const QString h = QStringLiteral("indir.tivu.app");
        // Only https on exactly the update host at its default port is allowed, with the host's
        // case ignored. A loopback update host with a port allows plain http on that port only.
        QTest::newRow("https on the host") << h << "https://indir.tivu.app/apk/t.exe?t=1" << true;
        QTest::newRow("host in capitals") << h << "https://INDIR.tivu.app/apk/t.exe" << true;
        QTest::newRow("plain http") << h << "http://indir.tivu.app/apk/t.exe" << false;
        QTest::newRow("another host") << h << "https://cdn.example.com/t.exe" << false;
        QTest::newRow("host as a prefix") << h << "https://indir.tivu.app.example.com/t.exe" << false;
        QTest::newRow("user info") << h << "https://x@indir.tivu.app/t.exe" << false;
        QTest::newRow("another port") << h << "https://indir.tivu.app:8443/t.exe" << false;
        QTest::newRow("file") << h << "file:///C:/t.exe" << false;
        QTest::newRow("local server, http") << "127.0.0.1:9000"
                                            << "http://127.0.0.1:9000/t.exe" << true;
        QTest::newRow("local server, other port") << "127.0.0.1:9000"
                                                  << "http://127.0.0.1:9001/t.exe" << false;
    }

    void installerAddress()
    {
        QFETCH(QString, host);
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        // Sets the row's update host, then points it back at the fake server for later tests.
        setUpdateHost(host);
        QCOMPARE(UpdateService::installerUrlAllowed(QUrl(address)), allowed);
        setUpdateHost(server->host());
    }

    void namesCodesAndQueries()
    {
        // The stored name is tivu-update-<code> plus the URL path's extension in lower case, with
        // the query ignored. A path without an extension gets ".apk".
        QCOMPARE(UpdateService::installerName(65, QStringLiteral("https://h/a/Tivu-Setup.EXE?x=1")),
                 QStringLiteral("tivu-update-65.exe"));
        QCOMPARE(UpdateService::installerName(65, QStringLiteral("https://h/a/t.msi")),
                 QStringLiteral("tivu-update-65.msi"));
        QCOMPARE(UpdateService::installerName(65, QStringLiteral("https://h/a/t.msix")),
                 QStringLiteral("tivu-update-65.msix"));
        QCOMPARE(UpdateService::installerName(65, QStringLiteral("https://h/a/download")),
                 QStringLiteral("tivu-update-65.apk"));
        // "t" is added as the only query, or after an existing one.
        QCOMPARE(UpdateService::withTimeQuery(QStringLiteral("https://h/t.exe"), 5).toString(),
                 QStringLiteral("https://h/t.exe?t=5"));
        QCOMPARE(UpdateService::withTimeQuery(QStringLiteral("https://h/t.exe?k=v"), 5).toString(),
                 QStringLiteral("https://h/t.exe?k=v&t=5"));
        // Fractional codes are cut toward zero: 65.9 to 65 and -3.5 to -3. 2^64-1 does not fit a
        // qint64 and null is not a number, so both give no code.
        QCOMPARE(UpdateService::_code(json{{"versionCode", 65.9}}), std::optional<qint64>(65));
        QCOMPARE(UpdateService::_code(json{{"versionCode", -3.5}}), std::optional<qint64>(-3));
        QVERIFY(!UpdateService::_code(json{{"versionCode", 18446744073709551615ull}}));
        QVERIFY(!UpdateService::_code(json{{"versionCode", nullptr}}));
        // Zero gives the starting text, 0.42 gives "%42", and 1.3 is held at "%100".
        QCOMPARE(updateProgressText(0), QStringLiteral("başlıyor…"));
        QCOMPARE(updateProgressText(0.42), QStringLiteral("%42"));
        QCOMPARE(updateProgressText(1.3), QStringLiteral("%100"));
        // A stored path is offered again only as the file expected for the code.
        QVERIFY(QDir().mkpath(UpdateService::downloadFolder()));
        // An empty file under the name for code 66.
        QFile f(installerPath(QStringLiteral("tivu-update-66.exe")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // A stored path is usable only when its name matches the code and its extension matches
        // the URL's. The wrong code, an ".msi" URL and the folder itself are all refused.
        QVERIFY(UpdateService::storedInstallerUsable(f.fileName(), 66, QStringLiteral("https://h/x.exe")));
        QVERIFY(!UpdateService::storedInstallerUsable(f.fileName(), 65, QStringLiteral("https://h/x.exe")));
        QVERIFY(!UpdateService::storedInstallerUsable(f.fileName(), 66, QStringLiteral("https://h/x.msi")));
        QVERIFY(!UpdateService::storedInstallerUsable(UpdateService::downloadFolder(), 66,
                                                      QStringLiteral("https://h/x.exe")));
        f.remove();
    }
};

TIVU_TEST_MAIN(TestUpdates)
#include "tst_updates.moc"
