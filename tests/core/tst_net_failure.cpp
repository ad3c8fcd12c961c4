// What a user reads when a request gets no reply: the kind of the failure and
// its Turkish text after the prefix, with the toolkit's words only as a fallback.
#include "support/test_main.h"

#include "auth/auth.h"
#include "core/network_failure.h"
#include "core/service/tivu_service.h"
#include "platform/net/http_client.h"

#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>

using namespace tivu;

// Declaring HttpFailure as a metatype lets it serve as a QTest data column and be read back with
// QFETCH in both data-driven tests below.
Q_DECLARE_METATYPE(tivu::HttpFailure)

namespace
{

// A loopback port nobody listens on.
quint16 closedPort()
{
    QTcpServer s;
    // Port 0 lets the system pick a free loopback port; 0 is returned when listening fails, which
    // refusedAccountCall checks before using the port.
    if (!s.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = s.serverPort();
    // Closing right after reading the port leaves a port with no listener, so a connection to it
    // is refused rather than left waiting.
    s.close();
    return port;
}

} // namespace

class NetFailureTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The kind is not decided by the error code alone: both UnknownNetworkError rows share a code,
    // and "Network unreachable" gives NoNetwork while "Connection closed" gives Other. A canceled
    // operation counts as TimedOut, the kind silentServerTimesOut sees when its limit runs out.
    void kindOfQtErrors_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        QTest::addColumn<HttpFailure>("kind");
        QTest::newRow("host not found")
            << int(QNetworkReply::HostNotFoundError) << "Host x not found" << HttpFailure::HostNotFound;
        QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError) << "Connection refused"
                                 << HttpFailure::ConnectionRefused;
        QTest::newRow("socket time-out")
            << int(QNetworkReply::TimeoutError) << "Socket operation timed out" << HttpFailure::TimedOut;
        QTest::newRow("silence limit")
            << int(QNetworkReply::OperationCanceledError) << "Operation canceled" << HttpFailure::TimedOut;
        QTest::newRow("tls") << int(QNetworkReply::SslHandshakeFailedError) << "SSL handshake failed"
                             << HttpFailure::Tls;
        QTest::newRow("network down")
            << int(QNetworkReply::TemporaryNetworkFailureError) << "" << HttpFailure::NoNetwork;
        QTest::newRow("session failed")
            << int(QNetworkReply::NetworkSessionFailedError) << "" << HttpFailure::NoNetwork;
        QTest::newRow("no route out")
            << int(QNetworkReply::UnknownNetworkError) << "Network unreachable" << HttpFailure::NoNetwork;
        QTest::newRow("other socket error")
            << int(QNetworkReply::UnknownNetworkError) << "Connection closed" << HttpFailure::Other;
        QTest::newRow("closed by the host")
            << int(QNetworkReply::RemoteHostClosedError) << "Connection closed" << HttpFailure::Other;
        QTest::newRow("no error") << int(QNetworkReply::NoError) << "" << HttpFailure::None;
    }

    void kindOfQtErrors()
    {
        QFETCH(int, error);
        QFETCH(QString, text);
        QFETCH(HttpFailure, kind);
        // httpFailureOf takes the code as a plain int together with the toolkit's text, which is
        // why the column holds an int and not the enum.
        QCOMPARE(httpFailureOf(error, text), kind);
    }

    // Each known kind shows a fixed Turkish text whatever the toolkit said; only Other passes the
    // toolkit's text through, falling back to "yanıt gelmedi" when that text is empty.
    void turkishTexts_data()
    {
        QTest::addColumn<HttpFailure>("kind");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shown");
        QTest::newRow("host not found") << HttpFailure::HostNotFound << "Host example.com not found"
                                        << "sunucu adresi bulunamadı";
        QTest::newRow("refused") << HttpFailure::ConnectionRefused << "Connection refused"
                                 << "sunucu bağlantıyı reddetti";
        QTest::newRow("timed out") << HttpFailure::TimedOut << "timed out"
                                   << "bağlantı zaman aşımına uğradı";
        QTest::newRow("tls") << HttpFailure::Tls << "SSL handshake failed"
                             << "güvenli bağlantı kurulamadı";
        QTest::newRow("no network") << HttpFailure::NoNetwork << "Network unreachable"
                                    << "ağ bağlantısı yok";
        QTest::newRow("other keeps the toolkit text") << HttpFailure::Other << "reply too large"
                                                      << "reply too large";
        QTest::newRow("other without a text") << HttpFailure::Other << ""
                                              << "yanıt gelmedi";
    }

    void turkishTexts()
    {
        QFETCH(HttpFailure, kind);
        QFETCH(QString, error);
        QFETCH(QString, shown);
        // Only error and failure are set, so networkFailureText has nothing else in the result to
        // go by.
        HttpResult r;
        r.error = error;
        r.failure = kind;
        QCOMPARE(networkFailureText(r), shown);
    }

    // A real refused connection reaches the account call's error in Turkish.
    void refusedAccountCall()
    {
        const quint16 port = closedPort();
        QVERIFY(port != 0);
        // The login call is expected to reach the closed port through the global service's host,
        // so the refusal is a real one from the socket layer.
        tivu::tivu().host = QStringLiteral("127.0.0.1:%1").arg(port);
        QObject context;
        std::optional<AuthResult> out;
        _post(QStringLiteral("login"), nlohmann::ordered_json::object(), &context,
              [&out](const AuthResult &r) { out = r; });
        QTRY_VERIFY_WITH_TIMEOUT(out.has_value(), 10000);
        // No reply means a status of 0, not an empty optional.
        QCOMPARE(out->status(), std::optional<qint64>(0));
        // error({}) puts "Sunucuya ulaşılamadı: " in front of the same text turkishTexts expects
        // for ConnectionRefused.
        QCOMPARE(out->error({}), QStringLiteral("Sunucuya ulaşılamadı: sunucu bağlantıyı reddetti"));
    }

    // A server that takes the connection and never answers runs into the limit.
    void silentServerTimesOut()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        QList<QTcpSocket *> held;
        // Taking every pending connection and keeping it open means the request is accepted but
        // never answered; a null from nextPendingConnection ends the loop.
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *s = silent.nextPendingConnection())
                held << s;
        });
        QObject context;
        std::optional<HttpResult> out;
        // The final argument 300 sets the limit this request runs into, well under the 10000 the
        // wait below allows, so the failure comes from that limit and not from the test's timeout.
        HttpClient::instance().get(
            QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(silent.serverPort())), &context,
            [&out](const HttpResult &r) { out = r; }, 300);
        QTRY_VERIFY_WITH_TIMEOUT(out.has_value(), 10000);
        QCOMPARE(out->status, 0);
        QCOMPARE(out->failure, HttpFailure::TimedOut);
        QCOMPARE(networkFailureText(*out), QStringLiteral("bağlantı zaman aşımına uğradı"));
        // The held sockets are deleted before the listening server goes out of scope.
        qDeleteAll(held);
    }
};

TIVU_TEST_MAIN(NetFailureTest)
#include "tst_net_failure.moc"
