// Attachment fetching against a local HTTP server: one download per address in
// flight, decryption by chat kind, failures that are not cached, the bounded
// cache, addresses that would leave the host, and the private folder for
// decrypted copies.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtTest>

#include <memory>

#include "core/service/tivu_service.h"
#include "e2e/e2e.h"
#include "e2e/enc_media.h"
#include "platform/secrets/secret_store.h"
#include "records/records.h"
#include "support/fake_server.h"
#include "support/test_main.h"

using namespace tivu;
using tivu::test::FakeServer;
using tivu::test::HttpRequest;
using tivu::test::HttpResponse;

namespace
{

// kContact is the chat id for direct files. kGroup only seeds nextGroup, so the first group id any
// test uses is 10.
constexpr qint64 kContact = 5;
constexpr qint64 kGroup = 9;

// Records what the callback delivered. calls counts the deliveries, so a callback that ran twice
// shows up as 2 and not just as done.
struct Fetch {
    bool done = false;
    int calls = 0;
    std::optional<QByteArray> bytes;
};

// Builds a received message with a file address. enc and nonce tell EncMedia whether and how to
// decrypt, and name becomes the base of the decrypted copy's file name.
Msg fileMsg(const QString &url, bool enc = false, const std::optional<QString> &nonce = std::nullopt,
            const std::optional<QString> &name = std::nullopt)
{
    Msg m;
    m.dir = QStringLiteral("rcv");
    m.setFileUrl(url);
    m.enc = enc;
    m.nonce = nonce;
    m.setFileName(name);
    return m;
}

// Deterministic bytes: byte i is seed + 7*i, wrapping as a char. With seed 'a' (97) the bytes are
// 97, 104, 111, and so on. Different seeds give different files, so a file served from the wrong
// path fails the comparison.
QByteArray payload(int size, char seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(seed + i * 7);
    return b;
}

} // namespace

// One fake server serves every test. Its /files handler answers from responses, so each test sets
// up only the paths it needs. bob plays the sender who seals files for this device.
class TestEncMedia : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeServer> server;
    // bobStore is declared before bob, so it is destroyed after the engine that holds a pointer to
    // it.
    std::unique_ptr<MemorySecretStore> bobStore;
    std::unique_ptr<E2EEngine> bob; // the contact on the other side
    // Looked up by request path. A path that is missing gets a 404 with body "nope". init clears
    // it for each test.
    QHash<QString, HttpResponse> responses;
    // Each use increments it first, so every row and test gets a group id that holds no keys from
    // earlier rows.
    qint64 nextGroup = kGroup;

    // The callback captures f by reference, so f must outlive the request unless the context
    // object goes away first. Passing a separate context lets a test destroy it and check that the
    // callback is then never run.
    void fetch(Fetch &f, const Msg &m, const QString &kind, qint64 id, QObject *context = nullptr)
    {
        EncMedia::bytes(m, kind, id, context ? context : this, [&f](const std::optional<QByteArray> &b) {
            f.done = true;
            ++f.calls;
            f.bytes = b;
        });
    }

    // Fetches and waits for the answer.
    std::optional<QByteArray> fetchNow(const Msg &m, const QString &kind = QStringLiteral("direct"),
                                       qint64 id = kContact)
    {
        // The value returned on timeout is a non-empty byte array, never none. A hang therefore
        // fails a test that expects none, instead of passing it.
        Fetch f;
        fetch(f, m, kind, id);
        if (!QTest::qWaitFor([&] { return f.done; }, 20000))
            return QByteArray("no answer");
        return f.bytes;
    }

    // Same as fetchNow but for decrypted copies. The timeout answer is a bogus path, not none, for
    // the same reason.
    std::optional<QString> tempFileNow(const Msg &m)
    {
        bool done = false;
        std::optional<QString> path;
        EncMedia::toTempFile(m, QStringLiteral("direct"), kContact, this,
                             [&](const std::optional<QString> &p) {
                                 done = true;
                                 path = p;
                             });
        if (!QTest::qWaitFor([&] { return done; }, 20000))
            return QStringLiteral("no answer");
        return path;
    }

    // Counts the GETs the server recorded for this path since init last cleared them.
    qsizetype requestsTo(const QString &path) const { return server->httpRequestsTo(path).size(); }

private Q_SLOTS:
    void initTestCase()
    {
        // The handler must be registered before any fetch. Paths it does not know get 404 "nope".
        server = std::make_unique<FakeServer>();
        server->onHttp(QStringLiteral("/files/*"), [this](const HttpRequest &r) {
            return responses.value(r.path, HttpResponse::text("nope", 404));
        });
        // EncMedia addresses starting with "/" go to this host. The token is sent as a query
        // value, which the first test checks.
        tivu::tivu().host = server->host();
        tivu::tivu().token = QStringLiteral("tok");
        // This device uses a fresh in-memory store. bob has his own store and engine, so the two
        // sides have different key pairs.
        SecretStore::setInstance(std::make_unique<MemorySecretStore>());
        E2E::reset();
        E2E::init();
        bobStore = std::make_unique<MemorySecretStore>();
        bob = std::make_unique<E2EEngine>(bobStore.get());
        bob->init();
    }

    void init()
    {
        // Per-test reset: in-flight downloads, cache, timeout, budget and temp folder all start
        // fresh. The timeout row lowers the timeout to 200 ms and cacheIsBounded lowers the budget
        // to 250 bytes, so both must be restored here.
        EncMedia::_reset();
        EncMedia::setTimeoutMs(40'000);
        EncMedia::setCacheBudget(EncMedia::kCacheBudgetBytes);
        EncMedia::cleanTempFolder();
        // Request counts in each test start from zero.
        server->clearHttpRequests();
        responses.clear();
        // The wrongkey row replaces the contact's key, so bob's key is put back before every test.
        tivu::tivu().pubkeys.clear();
        tivu::tivu().pubkeys.insert(kContact, bob->myPublicKeyB64());
    }

    void cleanupTestCase() { EncMedia::cleanTempFolder(); }

    // Three views asking at once share one GET; a view that went away is not
    // called; later requests come from the cache.
    void oneDownloadForSimultaneousRequests()
    {
        const QByteArray file = payload(5000, 'a');
        const E2EBytes sealed = *bob->encryptBytes(file, E2E::myPublicKeyB64());
        HttpResponse r = HttpResponse::text(sealed.cipher, 200, "application/octet-stream");
        // The delay keeps the GET open while all four fetches are made, so they all join the one
        // download in flight.
        r.delayMs = 100;
        responses.insert(QStringLiteral("/files/a.bin"), r);
        const Msg m = fileMsg(QStringLiteral("/files/a.bin"), true, sealed.nonce);

        Fetch f1, f2, f3, gone;
        fetch(f1, m, QStringLiteral("direct"), kContact);
        fetch(f2, m, QStringLiteral("direct"), kContact);
        // A context that is deleted before the response arrives, so its callback must not run.
        auto *view = new QObject;
        fetch(gone, m, QStringLiteral("direct"), kContact, view);
        fetch(f3, m, QStringLiteral("direct"), kContact);
        QVERIFY(EncMedia::isInFlight(m.fileUrl().value()));
        delete view;

        QTRY_VERIFY(f1.done && f2.done && f3.done);
        for (const Fetch *f : {&f1, &f2, &f3}) {
            QCOMPARE(f->calls, 1);
            QCOMPARE(f->bytes, std::optional<QByteArray>(file));
        }
        QVERIFY(!gone.done);
        QCOMPARE(requestsTo(QStringLiteral("/files/a.bin")), 1);
        // The single request carried the session token as its "token" query value.
        QCOMPARE(server->httpRequestsTo(QStringLiteral("/files/a.bin"))
                     .front()
                     .queryValue(QStringLiteral("token")),
                 QStringLiteral("tok"));
        QVERIFY(!EncMedia::isInFlight(m.fileUrl().value()));

        // Served from the cache: the request count stays at 1.
        QCOMPARE(fetchNow(m), std::optional<QByteArray>(file));
        QCOMPARE(requestsTo(QStringLiteral("/files/a.bin")), 1);
    }

    // Each failure ends in none, leaves nothing cached or in flight, and the
    // next request downloads again and succeeds once the cause is gone.
    void failuresAreNotCached_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("404") << "404";
        QTest::newRow("time limit") << "timeout";
        QTest::newRow("cut off") << "cutoff";
        QTest::newRow("group key not there yet") << "nogroupkey";
        QTest::newRow("wrong contact key") << "wrongkey";
        QTest::newRow("tampered body") << "tampered";
    }
    void failuresAreNotCached()
    {
        QFETCH(QString, failure);
        // A path per row, so rows never share a cache entry or an in-flight download.
        const QString path = QStringLiteral("/files/f-") + failure;
        const QByteArray file = payload(3000, 'f');
        const bool group = failure == QLatin1String("nogroupkey");
        const qint64 groupId = ++nextGroup;
        QByteArray groupKey;
        E2EBytes sealed;
        // bob holds the group key, but this device gets it only before the second fetch.
        if (group) {
            // Sealed by a member whose key this device does not hold yet.
            groupKey = bob->newGroupKey();
            bob->addGroupKey(groupId, groupKey, 1);
            sealed = *bob->encGroupBytes(groupId, file);
        } else {
            sealed = *bob->encryptBytes(file, E2E::myPublicKeyB64());
        }
        const HttpResponse good = HttpResponse::text(sealed.cipher, 200, "application/octet-stream");
        // bad starts as a copy of good. The rows that fail through key state (nogroupkey,
        // wrongkey) serve the correct body.
        HttpResponse bad = good;
        if (failure == QLatin1String("404")) {
            bad = HttpResponse::text("missing", 404);
        } else if (failure == QLatin1String("timeout")) {
            // A 200 ms limit with a response that is held open, so only the time limit can end the
            // fetch.
            EncMedia::setTimeoutMs(200);
            bad.hold = true;
        } else if (failure == QLatin1String("cutoff")) {
            // The connection closes after 100 of the 3016 body bytes (3000 of file plus 16 of
            // authentication).
            bad.abortAfterBytes = 100;
        } else if (failure == QLatin1String("wrongkey")) {
            // Decrypting with this device's own key as the sender's key makes the box fail to
            // open.
            tivu::tivu().pubkeys.insert(kContact, E2E::myPublicKeyB64()); // not the sender's key
        } else if (failure == QLatin1String("tampered")) {
            // Flipping one bit inside the sealed body makes authentication fail.
            bad.body[20] = char(bad.body[20] ^ 1);
        }
        responses.insert(path, bad);
        const Msg m = fileMsg(path, true, sealed.nonce);
        const QString kind = group ? QStringLiteral("group") : QStringLiteral("direct");
        const qint64 id = group ? groupId : kContact;

        // Checks that the failure ends in none and leaves nothing in flight and nothing cached.
        QCOMPARE(fetchNow(m, kind, id), std::optional<QByteArray>());
        QVERIFY(!EncMedia::isInFlight(path));
        QVERIFY(!EncMedia::cached(path));

        // The cause of the failure is removed before trying again.
        responses.insert(path, good);
        if (group)
            E2E::addGroupKey(groupId, groupKey, 1);
        if (failure == QLatin1String("wrongkey"))
            tivu::tivu().pubkeys.insert(kContact, bob->myPublicKeyB64());
        QCOMPARE(fetchNow(m, kind, id), std::optional<QByteArray>(file));
        // Two GETs prove the failure was not cached and the second fetch went back to the server.
        QCOMPARE(requestsTo(path), 2);
        QCOMPARE(EncMedia::cached(path), std::optional<QByteArray>(file));
    }

    // Direct files open with the contact's key, group files with any key of
    // the group, plain files come back as downloaded.
    void decryptsByChatKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sealing");
        QTest::newRow("direct") << "direct"
                                << "box";
        QTest::newRow("group, newest key") << "group"
                                           << "newest";
        QTest::newRow("group, key before a rotation") << "group"
                                                      << "older";
        QTest::newRow("plain file in a direct chat") << "direct"
                                                     << "plain";
        QTest::newRow("plain file in a group without key") << "group"
                                                           << "plain";
    }
    void decryptsByChatKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, sealing);
        const QByteArray file = payload(777, 'k');
        const qint64 groupId = ++nextGroup;
        // The body defaults to the plain file, which is what the plain rows serve.
        QByteArray body = file;
        std::optional<QString> nonce;
        bool enc = true;
        if (sealing == QLatin1String("box")) {
            const E2EBytes s = *bob->encryptBytes(file, E2E::myPublicKeyB64());
            body = s.cipher;
            nonce = s.nonce;
            // A direct box adds 16 bytes: 777 becomes 793.
            QCOMPARE(body.size(), file.size() + 16);
        } else if (sealing == QLatin1String("plain")) {
            enc = false;
        } else {
            // The group rows seal with a key this device holds, at version 1.
            E2E::addGroupKey(groupId, E2E::newGroupKey(), 1);
            const E2EBytes s = *E2E::encGroupBytes(groupId, file);
            body = s.cipher;
            nonce = s.nonce;
            // Rotating to version 2 after sealing means the file needs the older key, which is
            // still kept in the group's list.
            if (sealing == QLatin1String("older"))
                E2E::addGroupKey(groupId, E2E::newGroupKey(), 2);
        }
        const QString path = QStringLiteral("/files/k-") + QString::number(groupId);
        responses.insert(path, HttpResponse::text(body, 200, "application/octet-stream"));
        const Msg m = fileMsg(path, enc, nonce);
        // Group rows pass the group id. In the plain group row that group holds no key and the
        // bytes still come back unchanged.
        const qint64 id = kind == QLatin1String("group") ? groupId : kContact;
        QCOMPARE(fetchNow(m, kind, id), std::optional<QByteArray>(file));
        QCOMPARE(EncMedia::cached(path), std::optional<QByteArray>(file));
    }

    // Addresses fileFull refuses end as failed downloads: nothing reaches the
    // server (even a full address that names it), nothing is cached.
    void addressesLeavingTheHostAreRefused_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("protocol-relative") << "//SERVER/files/ok";
        QTest::newRow("full address") << "http://SERVER/files/ok";
        QTest::newRow("relative path") << "files/ok";
        QTest::newRow("backslashes") << "/\\SERVER/files/ok";
        QTest::newRow("empty") << "";
    }
    void addressesLeavingTheHostAreRefused()
    {
        QFETCH(QString, url);
        // Puts the fake server's real host into the full-address rows, so a refused row cannot be
        // blamed on a wrong host.
        url.replace(QStringLiteral("SERVER"), server->host());
        // The target exists, so the refused rows fail by refusal and not by a 404.
        responses.insert(QStringLiteral("/files/ok"), HttpResponse::text("data"));
        QCOMPARE(fetchNow(fileMsg(url)), std::optional<QByteArray>());
        QVERIFY(!EncMedia::isInFlight(url));
        QVERIFY(!EncMedia::cached(url));
        // The same file through its server path works.
        QCOMPARE(fetchNow(fileMsg(QStringLiteral("/files/ok"))), std::optional<QByteArray>("data"));
        // Only one request reached the server in total: the one for "/files/ok". No refused row
        // sent anything.
        QCOMPARE(server->httpRequests().size(), 1);
    }

    void messageWithoutFileGivesNone()
    {
        // A default Msg has no file address. It yields none without any request.
        Msg m;
        QCOMPARE(fetchNow(m), std::optional<QByteArray>());
        QVERIFY(server->httpRequests().isEmpty());
    }

    // The least recently used file leaves the cache first and is fetched
    // again; a file larger than the budget is handed out, not kept.
    void cacheIsBounded()
    {
        // 250 bytes hold two of the 100-byte files but not three.
        EncMedia::setCacheBudget(250);
        for (const char *name : {"a", "b", "c", "big"}) {
            const QString p = QStringLiteral("/files/c-") + QLatin1String(name);
            // "big" is 300 bytes; the others are 100 bytes, seeded with their first letter.
            responses.insert(p, HttpResponse::text(payload(qstrcmp(name, "big") == 0 ? 300 : 100, name[0])));
        }
        const Msg a = fileMsg(QStringLiteral("/files/c-a"));
        const Msg b = fileMsg(QStringLiteral("/files/c-b"));
        const Msg c = fileMsg(QStringLiteral("/files/c-c"));
        QVERIFY(fetchNow(a));
        QVERIFY(fetchNow(b));
        QVERIFY(fetchNow(a)); // a is now the most recent
        // a, b and c would total 300 bytes, over 250. b is the least recently used, because a was
        // read again, so b is evicted and a plus c total 200.
        QVERIFY(fetchNow(c)); // b goes
        QVERIFY(EncMedia::cached(QStringLiteral("/files/c-a")));
        QVERIFY(!EncMedia::cached(QStringLiteral("/files/c-b")));
        QVERIFY(EncMedia::cached(QStringLiteral("/files/c-c")));
        QVERIFY(EncMedia::cacheBytes() <= 250);
        QCOMPARE(requestsTo(QStringLiteral("/files/c-a")), 1);

        // b comes back correct, but only through a second GET.
        QCOMPARE(fetchNow(b), std::optional<QByteArray>(payload(100, 'b')));
        QCOMPARE(requestsTo(QStringLiteral("/files/c-b")), 2);

        // 300 bytes exceed the 250-byte budget, so the file is returned whole but never enters the
        // cache.
        QCOMPARE(fetchNow(fileMsg(QStringLiteral("/files/c-big")))->size(), 300);
        QVERIFY(!EncMedia::cached(QStringLiteral("/files/c-big")));
        QVERIFY(EncMedia::cacheBytes() <= 250);
    }

    // The files of the account go with its session (sign-out, deletion): the
    // cache and the decrypted copies in the private folder.
    void sessionEndDropsTheFiles()
    {
        responses.insert(QStringLiteral("/files/s-a"), HttpResponse::text(payload(100, 'a')));
        QVERIFY(fetchNow(fileMsg(QStringLiteral("/files/s-a"))));
        QVERIFY(EncMedia::cached(QStringLiteral("/files/s-a")));
        const std::optional<QString> copy = tempFileNow(fileMsg(QStringLiteral("/files/s-a")));
        QVERIFY(copy && QFile::exists(*copy));
        // Ending the session must empty the cache and delete the decrypted copy and its folder.
        tivu::tivu().endSession();
        QVERIFY(!EncMedia::cached(QStringLiteral("/files/s-a")));
        QCOMPARE(EncMedia::cacheBytes(), qint64(0));
        QVERIFY(!QFile::exists(*copy));
        QVERIFY(!QFileInfo::exists(EncMedia::tempFolder()));
        // Sets the token back to the value initTestCase gave it, for the tests that follow.
        tivu::tivu().token = QStringLiteral("tok");
    }

    // A download still running when the session ends hands its bytes to no
    // one: nothing is cached and no decrypted copy is written afterwards.
    void downloadRunningAtSessionEndIsDropped_data()
    {
        QTest::addColumn<bool>("toFile");
        QTest::newRow("bytes") << false;
        QTest::newRow("decrypted copy") << true;
    }
    void downloadRunningAtSessionEndIsDropped()
    {
        QFETCH(bool, toFile);
        const QString path = QStringLiteral("/files/s-late");
        HttpResponse slow = HttpResponse::text(payload(100, 'l'));
        // The 300 ms delay keeps the download running when the session ends.
        slow.delayMs = 300;
        responses.insert(path, slow);
        bool done = false;
        std::optional<QByteArray> bytes;
        std::optional<QString> copy;
        if (toFile)
            EncMedia::toTempFile(fileMsg(path, false, std::nullopt, QStringLiteral("ek.pdf")),
                                 QStringLiteral("direct"), kContact, this,
                                 [&](const std::optional<QString> &p) {
                                     done = true;
                                     copy = p;
                                 });
        else
            EncMedia::bytes(fileMsg(path), QStringLiteral("direct"), kContact, this,
                            [&](const std::optional<QByteArray> &b) {
                                done = true;
                                bytes = b;
                            });
        // Ending the session only after the server has seen the GET makes sure the download is in
        // flight at that moment.
        QVERIFY(server->waitForHttp(path, 10000));
        tivu::tivu().endSession();
        // The callback still runs, once, and delivers none.
        QVERIFY(QTest::qWaitFor([&] { return done; }, 20000));
        QCOMPARE(bytes, std::nullopt);
        QCOMPARE(copy, std::nullopt);
        QVERIFY(!EncMedia::cached(path));
        QVERIFY(!EncMedia::isInFlight(path));
        QVERIFY(!QFileInfo::exists(EncMedia::tempFolder()));
        tivu::tivu().token = QStringLiteral("tok");
        // The next session fetches it afresh.
        QCOMPARE(fetchNow(fileMsg(path)), std::optional<QByteArray>(payload(100, 'l')));
    }

    // Decrypted copies land in the private folder under cleaned names that
    // cannot leave it.
    void tempFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("hasName");
        QTest::addColumn<QString>("written");
        // Rows show the name cleaning: a run of characters outside the kept set (such as space and
        // "(") becomes a single "_", dots stay, and "dec_" is put in front.
        QTest::newRow("spaces and brackets") << "Rapor (son).pdf" << true << "dec_Rapor_son_.pdf";
        QTest::newRow("Turkish letter") << QStringLiteral("çizim.png") << true << "dec__izim.png";
        // With no name, the copy is called "dec_dosya".
        QTest::newRow("no name") << "" << false << "dec_dosya";
        QTest::newRow("parent folders") << "../../x" << true << "dec_.._.._x";
        QTest::newRow("just dots") << ".." << true << "dec_..";
        QTest::newRow("separators") << "a/b\\c.txt" << true << "dec_a_b_c.txt";
        QTest::newRow("control characters") << "x\n\t\x01.txt" << true << "dec_x_.txt";
        QTest::newRow("emoji") << QStringLiteral("foto 😀.jpg") << true << "dec_foto_.jpg";
        // 304 characters are cut to 176 letters plus ".pdf", which is 180 characters after the
        // "dec_" prefix. The stem is shortened and the extension kept.
        QTest::newRow("very long name keeps its extension")
            << QString(300, QLatin1Char('a')) + QStringLiteral(".pdf") << true
            << QStringLiteral("dec_") + QString(176, QLatin1Char('a')) + QStringLiteral(".pdf");
    }
    void tempFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, hasName);
        QFETCH(QString, written);
        const QByteArray file = payload(64, 'n');
        const E2EBytes sealed = *bob->encryptBytes(file, E2E::myPublicKeyB64());
        responses.insert(QStringLiteral("/files/n"), HttpResponse::text(sealed.cipher));
        const std::optional<QString> path = tempFileNow(fileMsg(
            QStringLiteral("/files/n"), true, sealed.nonce, hasName ? std::optional(name) : std::nullopt));
        QVERIFY(path);
        const QFileInfo info(*path);
        QCOMPARE(info.fileName(), written);
        // Comparing canonical paths shows the copy sits directly in the temp folder, even for the
        // ".." rows.
        QCOMPARE(info.absoluteDir().canonicalPath(), QDir(EncMedia::tempFolder()).canonicalPath());
        QFile f(*path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), file);
        // The copy is neither readable nor writable by group or others.
        QCOMPARE(info.permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
    }

    // The folder is owner-only, a copy with the same name replaces the older
    // one, and cleaning removes everything.
    void tempFolderIsPrivateAndCleaned()
    {
        const QString folder = EncMedia::tempFolder();
        // The private folder lies directly under the system temp path.
        QVERIFY(folder.startsWith(QDir::tempPath() + QLatin1Char('/')));
        // A folder left behind with loose permissions and an old copy inside.
        QVERIFY(QDir().mkpath(folder));
        // Leaves behind a folder that group and others can read and enter, so the test can show it
        // is tightened.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::ExeOther);
        // An old copy that cleaning must remove along with the new ones.
        QFile stale(folder + QStringLiteral("/dec_old.txt"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();

        responses.insert(QStringLiteral("/files/t1"), HttpResponse::text("first"));
        responses.insert(QStringLiteral("/files/t2"), HttpResponse::text("second"));
        const auto p1 =
            tempFileNow(fileMsg(QStringLiteral("/files/t1"), false, std::nullopt, QStringLiteral("a.txt")));
        const auto p2 =
            tempFileNow(fileMsg(QStringLiteral("/files/t2"), false, std::nullopt, QStringLiteral("a.txt")));
        QVERIFY(p1 && p2);
        // The same name maps to the same path, and the later download replaces the earlier
        // contents.
        QCOMPARE(*p1, *p2);
        QFile f(*p2);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("second"));
        f.close();
#ifdef Q_OS_UNIX
        // After the current-user bits are masked out, only the owner's read, write and enter bits
        // may remain.
        QCOMPARE(QFileInfo(folder).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif

        EncMedia::cleanTempFolder();
        QVERIFY(!QFileInfo::exists(*p2));
        QVERIFY(!QFileInfo::exists(stale.fileName()));
        // Cleaning removes the folder itself, not just its files.
        QVERIFY(!QFileInfo::exists(folder));
        // The next copy makes the folder again.
        QVERIFY(
            tempFileNow(fileMsg(QStringLiteral("/files/t1"), false, std::nullopt, QStringLiteral("a.txt"))));
        QVERIFY(QFileInfo(folder).isDir());
    }

#ifdef Q_OS_UNIX
    // Somebody else's link in place of the folder is neither written into nor
    // followed when cleaning.
    void linkInPlaceOfTheFolderIsNotUsed()
    {
        const QString folder = EncMedia::tempFolder();
        // A folder outside the private one, which QTemporaryDir deletes when it goes out of scope.
        QTemporaryDir elsewhere;
        QFile keep(elsewhere.path() + QStringLiteral("/keep.txt"));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        // A symbolic link at the private folder's path pointing to the other folder.
        QVERIFY(QFile::link(elsewhere.path(), folder));

        responses.insert(QStringLiteral("/files/l"), HttpResponse::text("x"));
        // Writing into the linked folder is refused, so the call answers none.
        QCOMPARE(
            tempFileNow(fileMsg(QStringLiteral("/files/l"), false, std::nullopt, QStringLiteral("l.txt"))),
            std::optional<QString>());
        EncMedia::cleanTempFolder();
        // Cleaning did not follow the link into the other folder.
        QVERIFY(QFileInfo::exists(keep.fileName()));
        QVERIFY(!QFileInfo::exists(elsewhere.path() + QStringLiteral("/dec_l.txt")));
        // Removes the link, so later tests find no link at the folder's path.
        QVERIFY(QFile::remove(folder));
    }
#endif

    void failedDownloadWritesNoFile()
    {
        // "/files/missing" has no response set up, so the server answers 404 and no copy may be
        // written.
        QCOMPARE(tempFileNow(
                     fileMsg(QStringLiteral("/files/missing"), false, std::nullopt, QStringLiteral("m.txt"))),
                 std::optional<QString>());
        QVERIFY(!QFileInfo::exists(EncMedia::tempFolder() + QStringLiteral("/dec_m.txt")));
    }
};

TIVU_TEST_MAIN(TestEncMedia)
#include "tst_enc_media.moc"
