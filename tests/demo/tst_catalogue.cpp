// The demo answers the whole client: every command the client's sources can
// send and every HTTP address they build reaches an answer of the demo server,
// so a new command cannot land without its demo answer. The names are read
// from the client's sources, not listed here.
#include "demo/demo_account.h"
#include "support/fake_server.h"
#include "support/test_main.h"

#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QWebSocket>

using namespace tivu::test;
using nlohmann::json;

namespace
{

struct Source {
    QString path; // relative to app/
    QString text;
};

QList<Source> clientSources()
{
    QList<Source> out;
    const QString root = QStringLiteral(TIVU_SOURCE_DIR "/app");
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            out.append({f.fileName().mid(root.size() + 1), QString::fromUtf8(f.readAll())});
    }
    return out;
}

QStringList literalsIn(const QString &expression)
{
    static const QRegularExpression literal(QStringLiteral("\"(\\w+)\""));
    QStringList out;
    for (const QRegularExpressionMatch &m : literal.globalMatch(expression))
        out << m.captured(1);
    return out;
}

// Commands whose name is not written where the command is built, and where
// their names come from instead. A new such place fails the scan below until
// it is named here.
const QHash<QString, QStringList> &namedElsewhere()
{
    static const QHash<QString, QStringList> map = {
        // shareLink(command, chatId): the caller names "groupLink" or "channelLink".
        {QStringLiteral("core/service/tivu_commands_chats.cpp|t.c_str()"),
         {QStringLiteral("groupLink"), QStringLiteral("channelLink")}},
        // The builder's own start.
        {QStringLiteral("records/wire.h|t"), {}},
    };
    return map;
}

struct Catalogue {
    QSet<QString> commands;
    QStringList unnamed; // places that build a command from a name this scan cannot see
    QSet<QString> httpPaths;
    QSet<QString> uploadKinds;
};

Catalogue scanClient()
{
    static const QRegularExpression site(
        QStringLiteral("\\b(CmdBuilder(?:\\s+\\w+)?|command)\\(([^()]*(\\([^()]*\\))?[^()]*)\\)"));
    static const QRegularExpression path(QStringLiteral("setPath\\(QStringLiteral\\(\"(/[^\"]*)\"\\)"));
    static const QRegularExpression authPost(
        QStringLiteral("\\b_post\\(\\s*QStringLiteral\\(\"([\\w/]+)\"\\)"));
    static const QRegularExpression kind(QStringLiteral("\\buploadUrl\\(QStringLiteral\\(\"(\\w+)\"\\)"));
    static const QRegularExpression chatKind(QStringLiteral("\\buploadUrl\\(\\w+\\.chatKind\\b"));
    Catalogue c;
    for (const Source &s : clientSources()) {
        for (const QRegularExpressionMatch &m : site.globalMatch(s.text)) {
            const QString arg = m.captured(2).trimmed();
            if (arg.startsWith(QLatin1String("const char")) || arg.isEmpty())
                continue; // the declaration and definition of the builder itself
            const QStringList names = literalsIn(arg);
            if (!names.isEmpty()) {
                for (const QString &n : names)
                    c.commands.insert(n);
                continue;
            }
            const auto known = namedElsewhere().constFind(s.path + u'|' + arg);
            if (known == namedElsewhere().cend())
                c.unnamed << s.path + QStringLiteral(": ") + m.captured(0);
            else
                for (const QString &n : *known)
                    c.commands.insert(n);
        }
        for (const QRegularExpressionMatch &m : path.globalMatch(s.text)) {
            // An address of another host (the web map) sets its host just before.
            const QString before = s.text.mid(std::max<qsizetype>(0, m.capturedStart() - 200), 200);
            if (!before.contains(QLatin1String("setHost(")))
                c.httpPaths.insert(m.captured(1));
        }
        for (const QRegularExpressionMatch &m : authPost.globalMatch(s.text))
            c.httpPaths.insert(QStringLiteral("/auth/") + m.captured(1));
        for (const QRegularExpressionMatch &m : kind.globalMatch(s.text))
            c.uploadKinds.insert(m.captured(1));
        if (s.text.contains(chatKind))
            c.uploadKinds << QStringLiteral("direct") << QStringLiteral("group");
        if (s.text.contains(QLatin1String("statusUploadUrl(")))
            c.uploadKinds.insert(QStringLiteral("status"));
        if (s.text.contains(QLatin1String("noteUploadUrl(")))
            c.uploadKinds.insert(QStringLiteral("note"));
    }
    c.httpPaths.remove(QStringLiteral("/auth/")); // the prefix of the account calls
    return c;
}

} // namespace

class TestDemoCatalogue : public QObject
{
    Q_OBJECT

    FakeServer *server = nullptr;
    std::unique_ptr<DemoAccount> demo;
    Catalogue catalogue;

private Q_SLOTS:
    void initTestCase()
    {
        server = new FakeServer(0, this);
        QVERIFY(server->isListening());
        demo = std::make_unique<DemoAccount>();
        demo->setShowcase(true);
        demo->setAssistantDelayMs(10);
        demo->setCallAnswerDelayMs(60000);
        demo->install(*server);
        catalogue = scanClient();
    }

    // The scan sees the catalogue: a broken pattern must not pass by finding nothing.
    void scanFindsTheCatalogue()
    {
        QVERIFY2(catalogue.unnamed.isEmpty(), qPrintable(catalogue.unnamed.join(u'\n')));
        for (const char *t :
             {"init", "ping", "send", "history", "react", "deleteMsg", "star", "groupKeyPut",
              "groupKeyRotate", "groupLink", "channelLink", "callOffer", "telsizGet", "noteAdd", "noteUpdate",
              "qiroSummarize", "orgMembers", "setPubkey", "registerMe"})
            QVERIFY2(catalogue.commands.contains(QString::fromLatin1(t)), t);
        QVERIFY(catalogue.commands.size() >= 80);
        for (const char *p : {"/upload", "/plugins/list", "/plugins/launch", "/auth/login",
                              "/auth/2fa/enable", "/apk/tivu-version.json"})
            QVERIFY2(catalogue.httpPaths.contains(QString::fromLatin1(p)), p);
        QCOMPARE(catalogue.uploadKinds,
                 (QSet<QString>{QStringLiteral("direct"), QStringLiteral("group"), QStringLiteral("ai"),
                                QStringLiteral("status"), QStringLiteral("note")}));
    }

    void everyCommandIsAnswered()
    {
        // The check can fail: a name the demo does not know is not answered.
        QVERIFY(!server->answersFrame(QStringLiteral("noSuchCommand")));
        QVERIFY(!server->answersHttp(QStringLiteral("/no/such/address")));
        QStringList missing;
        for (const QString &t : std::as_const(catalogue.commands))
            if (!server->answersFrame(t))
                missing << t;
        missing.sort();
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no demo answer for: ") + missing.join(u' ')));
    }

    void everyHttpAddressIsAnswered()
    {
        QStringList missing;
        for (const QString &p : std::as_const(catalogue.httpPaths))
            if (!server->answersHttp(p))
                missing << p;
        missing.sort();
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no demo answer for: ") + missing.join(u' ')));
    }

    // Each kind of upload the client makes is taken, with the account's token.
    void everyUploadKindIsTaken()
    {
        const QHash<QString, QString> ids = {{QStringLiteral("direct"), QStringLiteral("2")},
                                             {QStringLiteral("group"), QStringLiteral("10")},
                                             {QStringLiteral("ai"), QStringLiteral("0")},
                                             {QStringLiteral("status"), QStringLiteral("0")},
                                             {QStringLiteral("note"), QStringLiteral("1")}};
        QNetworkAccessManager nam;
        for (const QString &k : std::as_const(catalogue.uploadKinds)) {
            QVERIFY2(ids.contains(k), qPrintable(k));
            const QUrl url(server->httpUrl(QStringLiteral("/upload?kind=%1&id=%2&name=a.png&token=%3")
                                               .arg(k, ids.value(k), demo->user().token)));
            QNetworkRequest request(url);
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
            QNetworkReply *reply = nam.post(request, QByteArray("\x89PNG demo bytes", 15));
            QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
            QVERIFY2(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200,
                     qPrintable(k + u' ' + QString::fromUtf8(reply->readAll())));
            reply->deleteLater();
        }
    }

    // The bare form of every command (no members at all) leaves the demo
    // standing: it still answers the next ping.
    void bareCommandsDoNotBreakTheDemo()
    {
        QWebSocket ws;
        QStringList got;
        connect(&ws, &QWebSocket::textMessageReceived, this, [&got](const QString &m) { got << m; });
        ws.open(QUrl(QStringLiteral("ws://%1/ws?token=%2").arg(server->host(), demo->user().token)));
        QTRY_COMPARE_WITH_TIMEOUT(ws.state(), QAbstractSocket::ConnectedState, 20000);
        for (const QString &t : std::as_const(catalogue.commands))
            if (t != u"ping")
                ws.sendTextMessage(QString::fromStdString(json{{"t", t.toStdString()}}.dump()));
        ws.sendTextMessage(QStringLiteral(R"({"t":"ping"})"));
        QTRY_VERIFY_WITH_TIMEOUT(got.contains(QStringLiteral(R"({"t":"pong"})")), 20000);
        QCOMPARE(server->handlerErrors(), 0);
        ws.close();
    }
};

TIVU_TEST_MAIN(TestDemoCatalogue)
#include "tst_catalogue.moc"
