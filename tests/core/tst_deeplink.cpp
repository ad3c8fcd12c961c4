/*
 * Checks how invitation links become addContact requests. It covers taking an id from tivu: and
 * web links, keeping only the newest useful id, and acting on it once the service has a non-empty
 * token and a connection. It then sends one addContact frame and shows one snack. FakeService
 * records each command as JSON text and emits changed on notifyListeners. start() connects that
 * signal to DeepLinkService::tryConsume, so each sign-in change retries the waiting id. FakeLinks
 * supplies the launch link or emits links arriving later. DeepLinkService is used through static
 * calls, so init and cleanup reset it around every test. It also covers DesktopAppLinks argument
 * scanning and the desktop entry it writes.
 */
#include "support/test_main.h"

#include <QFile>

#include "config.h"
#include "core/app_snack.h"
#include "core/deep_link.h"
#include "core/service/tivu_commands.h"
#include "platform/app_links.h"

using namespace tivu;

namespace
{

// The service as tryConsume sees it: its fields, addContact, and changed().
class FakeService : public QObject, public TivuCommands
{
    Q_OBJECT
public:
    QStringList frames;
    // Stores the dumped command as text, so tests compare the exact JSON sent, key order included.
    void _send(const Cmd &command) override { frames << QString::fromUtf8(dump(command)); }
    // Through the connection made in start(), every notify reruns tryConsume against the current
    // token, connection and id fields.
    void notifyListeners() override { Q_EMIT changed(); }
Q_SIGNALS:
    void changed();
};

class FakeLinks : public AppLinks
{
    Q_OBJECT
public:
    std::optional<QUrl> initial;
    // An empty optional means the app was started without a link.
    std::optional<QUrl> initialLink() const override { return initial; }
    // Simulates a link arriving while the app runs.
    void deliver(const QString &link) { Q_EMIT linkReceived(QUrl(link)); }
};

QString addContactFrame(const QString &id)
{
    // The exact text expected from FakeService::_send, with the "t" key first and then "query".
    return QStringLiteral(R"({"t":"addContact","query":")") + id + QStringLiteral("\"}");
}

QString snackFor(const QString &id)
{
    // The exact snack text expected for the given id.
    return QStringLiteral("Davet edenin (Tivu No ") + id + QStringLiteral(") ekleniyor…");
}

} // namespace

class DeepLinkTest : public QObject
{
    Q_OBJECT

private:
    FakeService *m_service = nullptr;
    FakeLinks *m_links = nullptr;
    QStringList m_snacks;

    void start()
    {
        // The callback wires changed to tryConsume with m_service as the context, so the
        // connection ends when the fake is deleted.
        DeepLinkService::_startWith(*m_service, m_links, [this] {
            QObject::connect(m_service, &FakeService::changed, m_service, &DeepLinkService::tryConsume);
        });
    }
    // Sets a non-empty token and the given connection state, then notifies as the service would.
    void signIn(bool connected = true)
    {
        m_service->token = QStringLiteral("T");
        m_service->connected = connected;
        m_service->notifyListeners();
    }

private Q_SLOTS:
    void init()
    {
        // The reset comes before the new fakes are made, so an id left waiting by an earlier test
        // cannot be consumed here.
        DeepLinkService::_reset();
        m_service = new FakeService;
        m_links = new FakeLinks;
        m_snacks.clear();
        // Captures the snack texts so tests can count them instead of showing them.
        setSnackSink([this](const QString &text, int) { m_snacks << text; });
    }
    void cleanup()
    {
        // The sink and the service state are reset before the fakes are deleted, the reverse of
        // the order in init.
        setSnackSink({});
        DeepLinkService::_reset();
        delete m_links;
        delete m_service;
    }

    void extractId_data();
    void extractId();
    void linkBeforeSignInIsUsedAfterConnection();
    void initialLinkConsumedAtOnceWhenConnected();
    void ownInvitationSendsNothing();
    void newerLinkReplacesAndUselessLinkKeeps();
    void initRunsOnce();

    void linkFromArguments_data();
    void linkFromArguments();
    void registersSchemeForUser();
};

void DeepLinkTest::extractId_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<std::optional<QString>>("id");
    const QString host = QString::fromUtf8(config::kDefaultHost);
    const std::optional<QString> none;

    // For tivu links, a query id wins over the path and otherwise the last path segment is used. A
    // host alone or a trailing slash gives none. A present but empty id stays distinct from none.
    QTest::newRow("tivu query id wins over path") << "tivu://x/a/b?id=42" << std::optional<QString>("42");
    QTest::newRow("tivu last segment") << "tivu://invite/77" << std::optional<QString>("77");
    QTest::newRow("tivu without authority") << "tivu:77" << std::optional<QString>("77");
    QTest::newRow("tivu empty id is present but empty")
        << "tivu://x/a?id=" << std::optional<QString>(QString());
    QTest::newRow("tivu host only") << "tivu://77" << none;
    QTest::newRow("tivu root path") << "tivu://invite/" << none;
    // Segments are split before decoding, so an encoded slash stays inside the id.
    QTest::newRow("tivu encoded slash stays in segment") << "tivu://x/a%2Fb" << std::optional<QString>("a/b");
    QTest::newRow("tivu id decoded") << "tivu://x?id=%31%32" << std::optional<QString>("12");
    // Web links must use the default host, or a subdomain of it, in any case. The first segment
    // must be "i" and the second is the id. The query and any further segments are ignored.
    QTest::newRow("web form") << "https://" + host + "/i/55" << std::optional<QString>("55");
    QTest::newRow("web form upper case")
        << "HTTPS://" + host.toUpper() + "/i/55" << std::optional<QString>("55");
    QTest::newRow("web form subdomain") << "https://www." + host + "/i/55" << std::optional<QString>("55");
    QTest::newRow("web form ignores query id")
        << "https://" + host + "/i/55?id=9" << std::optional<QString>("55");
    QTest::newRow("web form extra segments") << "https://" + host + "/i/55/x" << std::optional<QString>("55");
    QTest::newRow("web form segments decoded one by one")
        << "https://" + host + "/%69/a%2Fb/c" << std::optional<QString>("a/b");
    QTest::newRow("web form empty id") << "https://" + host + "/i/" << std::optional<QString>(QString());
    QTest::newRow("web only /i") << "https://" + host + "/i" << none;
    QTest::newRow("web other first segment") << "https://" + host + "/x/55" << none;
    QTest::newRow("web other host") << "https://other.example/i/55" << none;
    QTest::newRow("web other host with query id") << "https://other.example/i/55?id=9" << none;
    // A local server address is not the default host, so the link gives no id.
    QTest::newRow("web local server is not the default host") << "http://127.0.0.1:8080/i/55" << none;
    QTest::newRow("garbage") << "not a link" << none;
}

void DeepLinkTest::extractId()
{
    QFETCH(QString, link);
    QFETCH(std::optional<QString>, id);
    // Comparing optionals keeps "no id" apart from "empty id".
    QCOMPARE(DeepLinkService::_extractId(QUrl(link)), id);
}

void DeepLinkTest::linkBeforeSignInIsUsedAfterConnection()
{
    start();
    m_links->deliver(QStringLiteral("tivu://invite/55"));
    // Not signed in, so the id is only kept.
    QCOMPARE(DeepLinkService::pendingId(), std::optional<QString>(QStringLiteral("55")));

    // Signed in but not yet connected: still waiting.
    signIn(false);
    QVERIFY(m_service->frames.isEmpty());
    // An empty token is no sign-in.
    m_service->token = QString();
    m_service->connected = true;
    m_service->notifyListeners();
    QVERIFY(m_service->frames.isEmpty());
    QVERIFY(m_snacks.isEmpty());

    signIn(true);
    // The first notify with a token and a connection sends one frame, shows one snack and clears
    // the waiting id.
    QCOMPARE(m_service->frames, QStringList{addContactFrame(QStringLiteral("55"))});
    QCOMPARE(m_snacks, QStringList{snackFor(QStringLiteral("55"))});
    QVERIFY(!DeepLinkService::pendingId());

    // Consumed once.
    m_service->notifyListeners();
    QCOMPARE(m_service->frames.size(), 1);
    QCOMPARE(m_snacks.size(), 1);
}

void DeepLinkTest::initialLinkConsumedAtOnceWhenConnected()
{
    // Already connected before start, so the launch link is used during start itself, with no
    // notify needed.
    m_service->token = QStringLiteral("T");
    m_service->connected = true;
    m_links->initial =
        QUrl(QStringLiteral("https://") + QString::fromUtf8(config::kDefaultHost) + QStringLiteral("/i/66"));
    start();
    QCOMPARE(m_service->frames, QStringList{addContactFrame(QStringLiteral("66"))});
    QCOMPARE(m_snacks, QStringList{snackFor(QStringLiteral("66"))});
}

void DeepLinkTest::ownInvitationSendsNothing()
{
    start();
    // The link carries the user's own id, so it is dropped with no frame and no snack.
    m_service->tivuId = QStringLiteral("55");
    signIn(true);
    m_links->deliver(QStringLiteral("tivu://invite/55"));
    QVERIFY(m_service->frames.isEmpty());
    QVERIFY(m_snacks.isEmpty());
    QVERIFY(!DeepLinkService::pendingId());
}

void DeepLinkTest::newerLinkReplacesAndUselessLinkKeeps()
{
    start();
    m_links->deliver(QStringLiteral("tivu://invite/1"));
    // A second link with an id replaces the first one that is waiting.
    m_links->deliver(QStringLiteral("tivu://x?id=2"));
    // No id, or an empty one: ignored, the waiting id stays.
    m_links->deliver(QStringLiteral("https://other.example/i/3"));
    m_links->deliver(QStringLiteral("tivu://x/4?id="));
    QCOMPARE(DeepLinkService::pendingId(), std::optional<QString>(QStringLiteral("2")));
    signIn(true);
    QCOMPARE(m_service->frames, QStringList{addContactFrame(QStringLiteral("2"))});
}

void DeepLinkTest::initRunsOnce()
{
    start();
    // Already started: init neither replaces the service nor the link source.
    DeepLinkService::init();
    signIn(true);
    m_links->deliver(QStringLiteral("tivu://invite/9"));
    // The frame reaches the first fake, which shows that the second init call changed nothing.
    QCOMPARE(m_service->frames, QStringList{addContactFrame(QStringLiteral("9"))});
}

void DeepLinkTest::linkFromArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("link"); // empty: none
    // The first argument that parses as a tivu link, or an http(s) link with a host, is returned.
    // Program paths, flags and other schemes are skipped.
    QTest::newRow("program path and flag skipped")
        << QStringList{"/usr/bin/tivu", "--flag", "tivu://invite/1"} << "tivu://invite/1";
    QTest::newRow("web link") << QStringList{"https://tivu.app/i/5"} << "https://tivu.app/i/5";
    QTest::newRow("first link wins") << QStringList{"http://a.example/i/1", "tivu://invite/2"}
                                     << "http://a.example/i/1";
    QTest::newRow("none") << QStringList{"/usr/bin/tivu", "C:\\Program Files\\tivu.exe"} << "";
    QTest::newRow("other schemes") << QStringList{"mailto:a@b.c", "ftp://tivu.app/i/1", "file:///tmp/x"}
                                   << "";
    QTest::newRow("http without host") << QStringList{"http:/i/5"} << "";
    QTest::newRow("empty") << QStringList{} << "";
}

void DeepLinkTest::linkFromArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, link);
    const std::optional<QUrl> got = DesktopAppLinks::linkFromArguments(args);
    // No link is shown as an empty string, to match the "empty: none" column.
    QCOMPARE(got ? got->toString() : QString(), link);
}

void DeepLinkTest::registersSchemeForUser()
{
#if defined(_WIN32) || defined(__APPLE__)
    QSKIP("desktop entry only");
#else
    // The space in the path makes registerScheme quote the Exec value.
    const QString program = QStringLiteral("/opt/My Apps/tivu");
    QVERIFY(DesktopAppLinks::registerScheme(program));
    QFile f(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications/tivu-url-handler.desktop"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray entry = f.readAll();
    QVERIFY(entry.startsWith("[Desktop Entry]\n"));
    QVERIFY(entry.contains("\nMimeType=x-scheme-handler/tivu;\n"));
    // The quoted program is followed by the %u field code, which receives the link.
    QVERIFY(entry.contains("\nExec=\"/opt/My Apps/tivu\" %u\n"));
    // A second registration with the same program leaves the file as it is.
    QVERIFY(DesktopAppLinks::registerScheme(program));
    // A path without special characters is written unquoted.
    QCOMPARE(
        DesktopAppLinks::desktopEntry(QStringLiteral("/usr/bin/tivu")).contains("\nExec=/usr/bin/tivu %u\n"),
        true);
    // Inside quotes, % is doubled, and $ gets a backslash that the desktop entry string escaping
    // then doubles.
    QVERIFY(
        DesktopAppLinks::desktopEntry(QStringLiteral("/a/50%$x")).contains("\nExec=\"/a/50%%\\\\$x\" %u\n"));
#endif
}

TIVU_TEST_MAIN(DeepLinkTest)
#include "tst_deeplink.moc"
