// What the client gets from the demo, group by group: the service signed in
// to the showcase account over a real loopback socket, doing what the screens
// do, and checking the state the screens then show.
#include "auth/auth_test_util.h"

#include "e2e/e2e.h"
#include "e2e/enc_media.h"
#include "support/call_media.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>

using namespace tivu;
using namespace tivu::test;
using nlohmann::json;

namespace
{

// Each chat is kind, id and display name. The key() built from these indexes svc().history.
const Chat kMehmet{QStringLiteral("direct"), 2, QStringLiteral("Mehmet Demir")};
const Chat kIsEkibi{QStringLiteral("group"), 11, QStringLiteral("İş Ekibi")};
const Chat kQiro{QStringLiteral("ai"), 0, QStringLiteral("QIRO")};

// Newest message of a chat, or null when the chat has no loaded history.
MsgPtr last(const QString &key)
{
    const QList<MsgPtr> list = svc().history.value(key);
    return list.isEmpty() ? nullptr : list.last();
}

// Linear search of the loaded history. Tests treat null as deleted or not yet loaded.
MsgPtr byId(const QString &key, qint64 id)
{
    for (const MsgPtr &m : svc().history.value(key))
        if (m && m->id == id)
            return m;
    return nullptr;
}

// status stays 0 when no HTTP response arrived.
struct Fetched {
    int status = 0;
    QByteArray body;
};

// QTRY_VERIFY returns from the function it sits in, which must return void. The lambda gives it
// such a function inside this one, which returns Fetched. On a timeout the failure is recorded and
// the unfinished reply is still read.
Fetched get(const QUrl &url)
{
    QNetworkAccessManager nam;
    QNetworkReply *reply = nam.get(QNetworkRequest(url));
    [&] { QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000); }();
    Fetched out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return out;
}

// The same as get, sending raw bytes with the octet-stream content type.
Fetched post(const QUrl &url, const QByteArray &body)
{
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    QNetworkReply *reply = nam.post(request, body);
    [&] { QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000); }();
    Fetched out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return out;
}

// The "type" of an assistant reply's text, as the assistant reads it.
QString blockType(const MsgPtr &m)
{
    // Parsing with exceptions off turns text that isn't JSON into a discarded value. A null
    // message parses an empty string the same way, so any non-object text gives an empty type.
    const json j = json::parse(m ? m->text.toStdString() : std::string(), nullptr, false);
    return j.is_object() ? QString::fromStdString(j.value("type", std::string())) : QString();
}

// The user's side of a call with a demo contact: generated sound, and the
// candidates of one call id exchanged through the service.
struct CallSide {
    GstRtcFactory factory{testRtcDevices()};
    std::unique_ptr<RtcMediaSource> media;
    std::unique_ptr<RtcPeerConnection> pc;
    QList<RtcIceServer> ice;
    // Every connection of the call ends with it.
    QObject scope;

    explicit CallSide(QList<RtcIceServer> servers) : ice(std::move(servers))
    {
        media = factory.openMedia(true, false);
    }
    ~CallSide()
    {
        // pc stays null if ready() timed out.
        if (pc)
            pc->close();
        media->stop();
    }
    // The microphone is open and the connection made.
    bool ready()
    {
        // The spy is made before waiting so a ready signal isn't missed. On timeout pc is never
        // created, so callers check ready() before follow().
        QSignalSpy spy(media.get(), &RtcMediaSource::ready);
        if (!spy.wait(20000))
            return false;
        pc = factory.createPeerConnection(ice, media.get());
        return true;
    }
    // Sends this side's candidates for the call and applies the contact's;
    // other events of the call go to onEvent.
    void follow(qint64 chatId, const QString &callId, std::function<void(const json &)> onEvent)
    {
        // Each local ICE candidate goes to the service as a JSON object with its candidate, mid
        // and line index.
        QObject::connect(pc.get(), &RtcPeerConnection::localCandidate, &scope,
                         [chatId, callId](const QString &mid, int line, const QString &c) {
                             svc().callIceCandidate(chatId, callId,
                                                    json{{"candidate", c.toStdString()},
                                                         {"sdpMid", mid.toStdString()},
                                                         {"sdpMLineIndex", line}});
                         });
        QObject::connect(&svc(), &TivuService::callEvent, &scope,
                         [this, callId, onEvent = std::move(onEvent)](const json &e) {
                             // Events of other call ids are ignored. Candidates are applied to pc,
                             // with -1 as the index when none is given. The remaining events go to
                             // onEvent, which may be empty.
                             if (e.value("callId", std::string()) != callId.toStdString())
                                 return;
                             if (e.value("t", std::string()) == "callIceCandidate") {
                                 const json c = e.value("candidate", json::object());
                                 pc->addIceCandidate(
                                     QString::fromStdString(c.value("sdpMid", std::string())),
                                     c.value("sdpMLineIndex", -1),
                                     QString::fromStdString(c.value("candidate", std::string())));
                             } else if (onEvent) {
                                 onEvent(e);
                             }
                         });
    }
};

} // namespace

// One FakeServer serves the whole test object; each test gets a new demo account installed on it.
class TestDemoAnswers : public QObject
{
    Q_OBJECT

    FakeServer *server = nullptr;
    std::unique_ptr<DemoAccount> demo;
    AuthEnv env;

private Q_SLOTS:
    void initTestCase()
    {
        // Parented to the test object, so it lives until the object is destroyed. Its host becomes
        // the default for later connections.
        server = new FakeServer(0, this);
        QVERIFY(server->isListening());
        setDefaultHost(server->host());
    }

    // A fresh demo and a signed-in, connected service for every test.
    void init()
    {
        // Resets the auth and E2E state, then builds the demo with short reply, assistant and call
        // delays, and only then installs it and connects. init waits for the first state and the
        // direct chat's three messages, and the tests use those messages by index.
        env.reset();
        E2E::reset();
        E2E::init();
        demo = std::make_unique<DemoAccount>();
        demo->setShowcase(true);
        demo->setReplyDelayMs(20);
        demo->setAssistantDelayMs(20);
        demo->setCallAnswerDelayMs(200);
        demo->install(*server);
        svc().host = server->host();
        svc().token = demo->user().token;
        svc().connect();
        QTRY_VERIFY_WITH_TIMEOUT(svc().hadState && svc().connected, 20000);
        svc().loadHistory(kMehmet);
        QTRY_VERIFY_WITH_TIMEOUT(svc().history.value(kMehmet.key()).size() == 3, 20000);
    }

    void cleanup()
    {
        // Waiting until no client is left keeps the previous test's connection out of the next
        // init.
        _endServerSession();
        QVERIFY(server->waitForNoClients(20000));
    }

    // Reactions, stars and deleting show at once and are kept for the next load.
    void messageActions()
    {
        const QString key = kMehmet.key();
        const qint64 first = svc().history.value(key).at(0)->id.value_or(0);
        const qint64 second = svc().history.value(key).at(1)->id.value_or(0);
        svc().react(kMehmet, first, QStringLiteral("👍"), true);
        QTRY_COMPARE_WITH_TIMEOUT(byId(key, first)->reactions().size(), size_t(1), 20000);
        QVERIFY(byId(key, first)->starred); // starred from the start
        QVERIFY(!byId(key, second)->starred);
        svc().star(second, true);
        QTRY_VERIFY_WITH_TIMEOUT(byId(key, second)->starred, 20000);
        svc().loadStarred();
        const auto listed = [second] {
            return std::any_of(svc().starredList.cbegin(), svc().starredList.cend(),
                               [second](const MsgPtr &m) { return m && m->id == second; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(listed(), 20000);

        svc().deleteMsg(kMehmet, second, true);
        QTRY_VERIFY_WITH_TIMEOUT(!byId(key, second), 20000);
        svc().react(kMehmet, first, QStringLiteral("👍"), false);
        QTRY_VERIFY_WITH_TIMEOUT(byId(key, first)->reactions().empty(), 20000);
        svc().react(kMehmet, first, QStringLiteral("❤️"), true);
        QTRY_COMPARE_WITH_TIMEOUT(byId(key, first)->reactions().size(), size_t(1), 20000);

        // Loaded again: the deleted message stays gone, the reaction stays.
        svc().history.remove(key);
        svc().loadHistory(kMehmet);
        QTRY_COMPARE_WITH_TIMEOUT(svc().history.value(key).size(), 2, 20000);
        QCOMPARE(byId(key, first)->reactions().size(), size_t(1));
        QVERIFY(byId(key, first)->starred);
        QVERIFY(!byId(key, second));
        svc().loadStarred();
        QTRY_VERIFY_WITH_TIMEOUT(!listed(), 20000); // a deleted message leaves the starred list
    }

    // A reply's quote in a sealed chat shows what this device opened of the
    // message it answers: a contact's message, or the user's own.
    void replyQuotesTheOpenedMessage()
    {
        const QString key = kMehmet.key();
        // Only the user's sent messages that have an id, meaning the server has echoed them, and
        // whose text matches.
        const auto echoOf = [&key](const QString &text) -> MsgPtr {
            for (const MsgPtr &m : svc().history.value(key))
                if (m && m->dir == QLatin1String("snd") && m->id && m->text == text)
                    return m;
            return nullptr;
        };
        const MsgPtr theirs = svc().history.value(key).at(0);
        // The quoted message must be sealed and have an id to be quoted by id.
        QVERIFY(theirs->enc && theirs->id);
        svc().sendText(kMehmet, QStringLiteral("Evet, tamam"), theirs->id);
        QTRY_VERIFY_WITH_TIMEOUT(echoOf(QStringLiteral("Evet, tamam")), 20000);
        const MsgPtr reply = echoOf(QStringLiteral("Evet, tamam"));
        QVERIFY(reply->enc && !reply->quoteUnverified);
        QCOMPARE(reply->quoteText(), std::optional<QString>(theirs->text));

        // The second reply quotes the user's own sealed message, not a contact's.
        svc().sendText(kMehmet, QStringLiteral("Bir de şu"), reply->id);
        QTRY_VERIFY_WITH_TIMEOUT(echoOf(QStringLiteral("Bir de şu")), 20000);
        QCOMPARE(echoOf(QStringLiteral("Bir de şu"))->quoteText(), std::optional<QString>(reply->text));

        // Loaded again: the same.
        svc().history.remove(key);
        svc().loadHistory(kMehmet);
        QTRY_VERIFY_WITH_TIMEOUT(echoOf(QStringLiteral("Bir de şu")), 20000);
        QCOMPARE(echoOf(QStringLiteral("Evet, tamam"))->quoteText(), std::optional<QString>(theirs->text));
        // After reloading, the quote is compared with the literal text, since reply points to the
        // object from before the reload.
        QCOMPARE(echoOf(QStringLiteral("Bir de şu"))->quoteText(),
                 std::optional<QString>(QStringLiteral("Evet, tamam")));
    }

    // Blocking someone already blocked lists them once.
    void blockingTwiceKeepsOneEntry()
    {
        // Counts the blocked entries whose integer uid is the direct contact's chat id.
        const auto entries = [] {
            return std::count_if(svc().blocked.cbegin(), svc().blocked.cend(), [](const Json &e) {
                const auto u = e.find("uid");
                return u != e.end() && u->is_number_integer() && u->get<qint64>() == kMehmet.chatId;
            });
        };
        svc().loadBlocked();
        // The demo starts with some blocked entries, so the list is only counted after it has
        // loaded.
        QTRY_VERIFY_WITH_TIMEOUT(!svc().blocked.empty(), 20000);
        const size_t before = svc().blocked.size();
        svc().blockContact(kMehmet.chatId);
        QTRY_COMPARE_WITH_TIMEOUT(svc().blocked.size(), before + 1, 20000);
        svc().blockContact(kMehmet.chatId);
        svc().blocked.clear(); // so the answer to the second block is seen arriving
        QTRY_VERIFY_WITH_TIMEOUT(!svc().blocked.empty(), 20000);
        QCOMPARE(svc().blocked.size(), before + 1);
        QCOMPARE(entries(), 1L);
    }

    // An invitation joins the organisation it names, as a link or as its code;
    // one's own organisation's invitation joins nothing new.
    void invitationJoinsTheOrganisationItNames_data()
    {
        QTest::addColumn<QString>("token");
        // The last two rows, an unknown code and plain text, are both refused.
        QTest::addColumn<qint64>("joined"); // 0: none
        QTest::addColumn<QString>("name");
        QTest::newRow("link of another") << QStringLiteral("https://tivu.example/org/davet-43") << qint64(43)
                                         << QStringLiteral("Bilgi Paylaşım Ağı");
        QTest::newRow("bare code") << QStringLiteral("davet-43") << qint64(43)
                                   << QStringLiteral("Bilgi Paylaşım Ağı");
        QTest::newRow("own organisation")
            << QStringLiteral("https://tivu.example/org/davet-41") << qint64(0) << QString();
        QTest::newRow("unknown") << QStringLiteral("davet-999") << qint64(0) << QString();
        QTest::newRow("not an invitation") << QStringLiteral("merhaba") << qint64(0) << QString();
    }
    void invitationJoinsTheOrganisationItNames()
    {
        QFETCH(QString, token);
        QFETCH(qint64, joined);
        QFETCH(QString, name);
        svc().loadOrgs();
        // The account starts in two organisations, 41 and 42.
        QTRY_COMPARE_WITH_TIMEOUT(svc().orgs.size(), 2, 20000);
        svc().joinOrg(token);
        // The refusals leave the list as it was; a page of the next list shows it.
        svc().orgs.clear();
        svc().loadOrgs();
        QTRY_VERIFY_WITH_TIMEOUT(!svc().orgs.isEmpty(), 20000);
        // A joined organisation is appended after the existing two, as member.
        QCOMPARE(svc().orgs.size(), joined ? 3 : 2);
        QCOMPARE(svc().orgs.at(0).id, qint64(41));
        QCOMPARE(svc().orgs.at(1).id, qint64(42));
        if (joined) {
            QCOMPARE(svc().orgs.at(2).id, joined);
            QCOMPARE(svc().orgs.at(2).name, name);
            QCOMPARE(svc().orgs.at(2).role, QStringLiteral("member"));
        }
    }

    void uploadsComeBackAsMessages_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("chatId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("voice");
        QTest::newRow("picture, sealed for the contact") << "direct" << qint64(2) << "foto.png" << false;
        QTest::newRow("document in a group, under its key") << "group" << qint64(11) << "rapor.pdf" << false;
        QTest::newRow("voice note") << "direct" << qint64(2) << "ses_1.m4a" << true;
    }
    void uploadsComeBackAsMessages()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, chatId);
        QFETCH(QString, name);
        QFETCH(bool, voice);
        const Chat chat{kind, chatId, QStringLiteral("x")};
        // A group file is sealed under the group key, so the group's history and key must be there
        // before sending.
        if (kind == u"group") {
            svc().loadHistory(chat);
            QTRY_VERIFY_WITH_TIMEOUT(svc().history.contains(chat.key()) && E2E::hasGroupKey(chatId), 20000);
        }
        // The bytes include the file name, so each row sends different content.
        const QByteArray bytes = QByteArray("demo file ") + name.toUtf8();
        int status = -1;
        QString error;
        auto done = [&](int s, const QString &e) {
            status = s;
            error = e;
        };
        if (voice)
            svc().sendVoiceNote(chat, name, bytes, this, done);
        else
            svc().sendChatFile(chat, name, bytes, this, done);
        QTRY_COMPARE_WITH_TIMEOUT(status, 200, 20000);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The upload callback alone is not enough: the message must appear with the file's name
        // and with its uploading flag cleared.
        QTRY_VERIFY_WITH_TIMEOUT(
            last(chat.key()) && last(chat.key())->fileName() == name && !last(chat.key())->uploading, 20000);
        const MsgPtr m = last(chat.key());
        QVERIFY(m->fileUrl());
        QVERIFY(m->enc); // sealed on the device; the demo keeps it as it came
        // The file opens as it was sent.
        std::optional<QByteArray> opened;
        bool called = false;
        // Opening uses the chat kind and id to find the key that unseals the file.
        EncMedia::bytes(*m, kind, chatId, this, [&](std::optional<QByteArray> b) {
            opened = std::move(b);
            called = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(called, 20000);
        QCOMPARE(opened, std::optional<QByteArray>(bytes));
        // Only for the signed-in account.
        QCOMPARE(get(QUrl(server->httpUrl(*m->fileUrl()))).status, 401);
    }

    // Each text gets the next kind of block; summaries and voice land in the assistant's chat.
    void assistantAnswers()
    {
        const QStringList kinds = DemoAccount::assistantBlockKinds();
        // Three texts take the first three kinds in order. The voice upload then moves the same
        // sequence to kinds.at(3).
        QCOMPARE(kinds.size(), 10);
        for (int i = 0; i < 3; ++i) {
            svc().sendText(kQiro, QStringLiteral("Soru %1").arg(i));
            QTRY_VERIFY_WITH_TIMEOUT(last(kQiro.key()) && last(kQiro.key())->dir == QLatin1String("rcv") &&
                                         blockType(last(kQiro.key())) == kinds.at(i),
                                     20000);
        }
        // A summary of the direct chat arrives in the assistant's chat and names its contact.
        svc().qiroSummarize(QStringLiteral("direct"), 2);
        QTRY_VERIFY_WITH_TIMEOUT(
            last(kQiro.key()) && last(kQiro.key())->text.contains(QStringLiteral("Mehmet Demir")), 20000);
        const Fetched voice =
            post(svc().uploadUrl(QStringLiteral("ai"), 0, QStringLiteral("qiro_ses_1200.wav")),
                 QByteArray(1200, 'a'));
        QCOMPARE(voice.status, 200);
        const json body = json::parse(voice.body.toStdString(), nullptr, false);
        // The upload answer carries a transcript of more than three characters.
        QVERIFY(body.is_object() && body.value("transcript", std::string()).size() > 3);
        QTRY_COMPARE_WITH_TIMEOUT(blockType(last(kQiro.key())), kinds.at(3), 20000);
    }

    // A clip adds its words to the transcript, and a member answers with a clip.
    void walkieTalkie()
    {
        svc().loadHistory(kIsEkibi);
        // telsiz is keyed by the group name.
        svc().telsizGet(kIsEkibi);
        QTRY_VERIFY_WITH_TIMEOUT(svc().telsiz.contains(kIsEkibi.name), 20000);
        QVERIFY(svc().telsiz.value(kIsEkibi.name)->canSpeak);
        const Fetched up =
            post(svc().uploadUrl(kIsEkibi.chatKind, kIsEkibi.chatId, QStringLiteral("telsiz_1.wav")),
                 QByteArray(2000, 'w'));
        QCOMPARE(up.status, 200);
        // The user's clip adds a line prefixed with a name to the transcript.
        QTRY_VERIFY_WITH_TIMEOUT(
            svc().telsiz.value(kIsEkibi.name)->text.contains(QStringLiteral("Ayşe Yılmaz: ")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(last(kIsEkibi.key()) && last(kIsEkibi.key())->dir == QLatin1String("rcv") &&
                                     last(kIsEkibi.key())->isAudio(),
                                 20000);
        // A member answers with an audio message whose file is a WAV, shown by the RIFF header.
        const Fetched clip = get(svc().fileFull(*last(kIsEkibi.key())->fileUrl()));
        QCOMPARE(clip.status, 200);
        QVERIFY(clip.body.startsWith("RIFF"));
        QTRY_VERIFY_WITH_TIMEOUT(
            svc().telsiz.value(kIsEkibi.name)->text.contains(QStringLiteral("Mehmet Demir: Anlaşıldı")),
            20000);
        // Clearing must empty the transcript the demo holds as well as the local one.
        svc().telsizClear(kIsEkibi.name);
        QTRY_VERIFY_WITH_TIMEOUT(svc().telsiz.value(kIsEkibi.name)->text.isEmpty(), 20000);
    }

    // Contacts' locations for the map, and the tiles it is drawn on.
    void mapLocationsAndTiles()
    {
        svc().loadLocations();
        QTRY_COMPARE_WITH_TIMEOUT(svc().locations.size(), size_t(3), 20000);
        for (const json &e : svc().locations)
            QVERIFY(e.contains("name") && e["lat"].is_number() && e["lng"].is_number());

        // Tiles are addressed by zoom, x and y. The image is saved to outDir for inspection, and
        // the tile next to it must differ.
        const Fetched tile = get(QUrl(server->httpUrl(QStringLiteral("/tiles/12/2385/1536.png"))));
        QCOMPARE(tile.status, 200);
        const QImage img = QImage::fromData(tile.body, "PNG");
        QCOMPARE(img.size(), QSize(256, 256));
        img.save(outDir() + QStringLiteral("/demo_tile.png"));
        QVERIFY(get(QUrl(server->httpUrl(QStringLiteral("/tiles/12/2386/1536.png")))).body != tile.body);
        // A coordinate out of range, too deep a zoom, parts that aren't numbers and a non-PNG
        // extension all give 404.
        for (const char *bad :
             {"/tiles/1/2/0.png", "/tiles/20/0/0.png", "/tiles/a/b/c.png", "/tiles/3/1/1.jpg"})
            QCOMPARE(get(QUrl(server->httpUrl(QString::fromLatin1(bad)))).status, 404);
    }

    // An attachment joins its note, opens, and can be taken off again.
    void noteAttachments()
    {
        svc().loadNotes();
        QTRY_VERIFY_WITH_TIMEOUT(!svc().notes.isEmpty(), 20000);
        const Fetched up = post(svc().noteUploadUrl(1, QStringLiteral("plan.txt")), "ilk adımlar");
        QCOMPARE(up.status, 200);
        // Files of note 1, or an empty list when that note is absent.
        auto files = [] {
            for (const Note &n : svc().notes)
                if (n.id == 1)
                    return n.files;
            return QList<NoteFile>{};
        };
        QTRY_COMPARE_WITH_TIMEOUT(files().size(), 1, 20000);
        QCOMPARE(files().first().name, QStringLiteral("plan.txt"));
        QCOMPARE(get(svc().fileFull(files().first().url)).body, QByteArray("ilk adımlar"));
        // An upload to a note that doesn't exist gets 404.
        QCOMPARE(post(svc().noteUploadUrl(999, QStringLiteral("x.txt")), "x").status, 404);
        svc().deleteNoteFile(1, files().first().id);
        QTRY_VERIFY_WITH_TIMEOUT(files().isEmpty(), 20000);
    }

    // Deleting a chat takes it from the account's lists for good: the next
    // "state" no longer has it.
    void deletingAChat()
    {
        const Chat building{QStringLiteral("group"), 12, QStringLiteral("Apartman Yönetimi")};
        // Clearing the frames lets waitForFrame see only the deleteChat sent next.
        server->clearFrames();
        svc().deleteChat(building);
        QVERIFY(server->waitForFrame(QStringLiteral("deleteChat")));
        QTRY_VERIFY_WITH_TIMEOUT(std::none_of(demo->groups().cbegin(), demo->groups().cend(),
                                              [](const DemoAccount::Peer &p) { return p.id == 12; }),
                                 20000);
        QVERIFY(std::none_of(svc().groups.cbegin(), svc().groups.cend(),
                             [](const Chat &c) { return c.chatId == 12; }));
        const json state = demo->stateEvent();
        // Every community must have an empty group list after the deletion.
        for (const json &k : state["communities"])
            QVERIFY(k["groups"].empty());
    }

    // A contact that is busy says so; the answering contact picks up with
    // generated sound and the call carries it both ways.
    void calls()
    {
        // Connections use scope so they end with this function, before events goes out of scope.
        QObject scope;
        QList<json> events;
        connect(&svc(), &TivuService::callEvent, &scope, [&events](const json &e) { events << e; });
        // An offer with placeholder SDP to contact 5 is refused as busy, with the same call id.
        svc().callOffer(5, QStringLiteral("c-busy"), json{{"type", "offer"}, {"sdp", "v=0"}}, false);
        QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty(), 20000);
        QCOMPARE(events.last().value("t", std::string()), "callBusy");
        QCOMPARE(events.last().value("callId", std::string()), "c-busy");

        if (!haveHostInterface())
            QSKIP("no network interface besides loopback for ICE host candidates");
        CallSide peer(rtcIceServersFromJson(demo->stateEvent()["iceServers"]));
        QVERIFY(peer.ready());
        const QString id = QStringLiteral("c-demo");
        const qint64 to = demo->answeringContact();
        // The contact's answer becomes the remote description. Candidates are handled inside
        // follow.
        peer.follow(to, id, [&](const json &e) {
            if (e.value("t", std::string()) == "callAnswer")
                peer.pc->setRemoteDescription(QStringLiteral("answer"),
                                              QString::fromStdString(e["sdp"].value("sdp", std::string())));
        });
        // Connected before createOffer so the offer is not missed; it is sent to the contact as
        // callOffer.
        connect(peer.pc.get(), &RtcPeerConnection::localDescription, &peer.scope,
                [&](const QString &type, const QString &sdp) {
                    svc().callOffer(to, id, json{{"type", type.toStdString()}, {"sdp", sdp.toStdString()}},
                                    false);
                });
        peer.pc->createOffer();
        // Audio decoded on this side proves media flows across the call. The media report is the
        // failure message.
        QTRY_VERIFY2_WITH_TIMEOUT(peer.pc->decodedAudioFrames() > 20, qPrintable(peer.pc->mediaReport()),
                                  40000);
        svc().callEnd(to, id);
        // The end of the call must reach the server as a callEnd frame.
        QVERIFY(server->waitForFrame(QStringLiteral("callEnd")));
    }

    // A text to the answering contact makes it call back a moment later with
    // its generated sound; one call at a time.
    void answeringContactCallsBack()
    {
        if (!haveHostInterface())
            QSKIP("no network interface besides loopback for ICE host candidates");
        demo->setCallBackDelayMs(100);
        QObject scope;
        QList<json> offers;
        // Only callOffer events are collected, so other call events don't change the count.
        connect(&svc(), &TivuService::callEvent, &scope, [&offers](const json &e) {
            if (e.value("t", std::string()) == "callOffer")
                offers << e;
        });
        const Chat elif{QStringLiteral("direct"), demo->answeringContact(), QStringLiteral("Elif Kaya")};
        svc().sendText(elif, QStringLiteral("Beni arar mısın?"));
        QTRY_COMPARE_WITH_TIMEOUT(offers.size(), 1, 30000);
        const json offer = offers.first();
        QCOMPARE(offer.value("chatId", qint64(0)), demo->answeringContact());
        QCOMPARE(offer.value("fromName", std::string()), "Elif Kaya");
        // The call-back is audio only, and its SDP is an offer carrying the contact's name.
        QCOMPARE(offer.value("video", true), false);
        QCOMPARE(offer["sdp"].value("type", std::string()), "offer");
        const QString id = QString::fromStdString(offer.value("callId", std::string()));
        QVERIFY(!id.isEmpty());

        CallSide peer(rtcIceServersFromJson(demo->stateEvent()["iceServers"]));
        QVERIFY(peer.ready());
        const qint64 from = demo->answeringContact();
        // No onEvent is passed: only candidates are handled for this call.
        peer.follow(from, id, {});
        // Both connections are made before the remote offer is applied, so the answer and its
        // sending are not missed.
        connect(peer.pc.get(), &RtcPeerConnection::remoteDescriptionSet, &peer.scope,
                [&](bool ok, const QString &) {
                    if (ok)
                        peer.pc->createAnswer();
                });
        connect(
            peer.pc.get(), &RtcPeerConnection::localDescription, &peer.scope,
            [&](const QString &type, const QString &sdp) {
                svc().callAnswer(from, id, json{{"type", type.toStdString()}, {"sdp", sdp.toStdString()}});
            });
        peer.pc->setRemoteDescription(QStringLiteral("offer"),
                                      QString::fromStdString(offer["sdp"].value("sdp", std::string())));
        QTRY_VERIFY2_WITH_TIMEOUT(peer.pc->decodedAudioFrames() > 20, qPrintable(peer.pc->mediaReport()),
                                  40000);

        // Another text while they talk rings nothing more.
        svc().sendText(elif, QStringLiteral("Duyuyor musun?"));
        // The demo counts the refused call-back, and no second offer arrives.
        QTRY_COMPARE_WITH_TIMEOUT(demo->callBacksRefused(), 1, 20000);
        QCOMPARE(offers.size(), 1);
        svc().callEnd(from, id);
        QVERIFY(server->waitForFrame(QStringLiteral("callEnd")));
    }
};

TIVU_TEST_MAIN(TestDemoAnswers)
#include "tst_answers.moc"
