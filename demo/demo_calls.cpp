// Calls in the demo: one contact picks up after a few seconds and talks back
// with a generated tone and test picture (the sources the call tests use),
// one lets it ring for ever, the others are busy. The contact that picks up
// also calls back a while after it is sent a text, so an incoming ring can be
// tried. Signalling goes to the user's connection as the server would relay
// the peer's.
#include "demo/demo_account.h"
#include "support/call_media.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace tivu::test
{

using nlohmann::json;

// The contact's side of each call, by call id.
class DemoCalls : public QObject
{
public:
    // Devices come from testRtcDevices, the generated sources that the call tests also use.
    DemoCalls(FakeServer &server, qint64 contactId, QString contactName, QList<RtcIceServer> ice)
        : _server(server), _contactId(contactId), _contactName(std::move(contactName)), _ice(std::move(ice)),
          _factory(testRtcDevices())
    {
    }

    // The contact calls the user with a voice call; it gives up after ringMs
    // unanswered. One call back at a time: false while one rings or runs.
    bool callBack(int client, int ringMs)
    {
        // Before the first call back the id is empty and never found. Afterwards hangUp removes
        // the entry, which frees the slot.
        if (_calls.contains(_callBackId))
            return false;
        // Ids run "demo-geri-1", "demo-geri-2" and so on, one per attempt.
        _callBackId = QStringLiteral("demo-geri-%1").arg(++_callBacks);
        const QString callId = _callBackId;
        auto call = std::make_shared<Call>();
        call->client = client;
        call->calling = true;
        _calls.insert(callId, call);
        // Media opens at once. When it is ready, connectPeer creates the offer because calling is
        // set.
        openMedia(call, callId);
        QTimer::singleShot(ringMs, this, [this, callId] {
            const std::shared_ptr<Call> c = _calls.value(callId);
            // Without an answer's remote description after ringMs the contact ends the call. A
            // call already hung up is no longer in _calls and is left alone.
            if (c && !c->remoteSet) {
                send(c, {{"t", "callEnd"}, {"callId", callId.toStdString()}});
                hangUp(callId);
            }
        });
        return true;
    }

    // The user took the contact's call.
    void answered(const QString &callId, const json &sdp)
    {
        const std::shared_ptr<Call> call = _calls.value(callId);
        // Applies only to the contact's own call once its peer connection exists and no answer has
        // been applied yet. Any other answer is ignored.
        if (!call || !call->calling || !call->pc || call->remoteSet || !sdp.is_object())
            return;
        call->pc->setRemoteDescription(QStringLiteral("answer"),
                                       QString::fromStdString(sdp.value("sdp", std::string())));
    }

    void ring(int client, const QString &callId, const json &sdp, bool video, int delayMs)
    {
        auto call = std::make_shared<Call>();
        call->client = client;
        call->video = video;
        call->offerType = QString::fromStdString(sdp.value("type", std::string("offer")));
        call->offerSdp = QString::fromStdString(sdp.value("sdp", std::string()));
        _calls.insert(callId, call);
        // Media opens only when the timer fires. Hanging up before then removes the call, and
        // pickUp finds nothing.
        QTimer::singleShot(delayMs, this, [this, callId] { pickUp(callId); });
    }

    void candidate(const QString &callId, const json &c)
    {
        const auto it = _calls.constFind(callId);
        if (it == _calls.cend() || !c.is_object())
            return;
        Candidate cand{QString::fromStdString(c.value("sdpMid", std::string())),
                       int(integerOr(c, "sdpMLineIndex", -1)),
                       QString::fromStdString(c.value("candidate", std::string()))};
        // Candidates received before the remote description is set are queued, and the
        // remoteDescriptionSet handler adds them later in their arrival order.
        if ((*it)->pc && (*it)->remoteSet)
            (*it)->pc->addIceCandidate(cand.mid, cand.line, cand.text);
        else
            (*it)->early.append(cand);
    }

    void hangUp(const QString &callId)
    {
        // take removes the entry first, so later timers and signal handlers that look the id up
        // find nothing. The local shared_ptr keeps the call alive until close and stop are done.
        const std::shared_ptr<Call> call = _calls.take(callId);
        if (!call)
            return;
        if (call->pc)
            call->pc->close();
        if (call->media)
            call->media->stop();
    }

private:
    struct Candidate {
        QString mid;
        int line = -1;
        QString text;
    };
    struct Call {
        int client = -1;
        bool video = false;
        // true only for the contact's own call to the user.
        bool calling = false; // the contact's own call to the user
        QString offerType;
        QString offerSdp;
        // Set once setRemoteDescription succeeds. It gates direct candidate adding, a repeated
        // answer and the ring timeout.
        bool remoteSet = false;
        QList<Candidate> early;
        std::unique_ptr<RtcMediaSource> media;
        std::unique_ptr<RtcPeerConnection> pc;
    };

    void send(const std::shared_ptr<Call> &call, json event)
    {
        // Every event carries the contact's chat id, so the client files it under that chat.
        event["chatId"] = _contactId;
        _server.sendTo(call->client, event);
    }

    void pickUp(const QString &callId)
    {
        const std::shared_ptr<Call> call = _calls.value(callId);
        if (!call)
            return; // hung up while ringing
        openMedia(call, callId);
    }

    void openMedia(const std::shared_ptr<Call> &call, const QString &callId)
    {
        // Audio is always on; video follows the call.
        call->media = _factory.openMedia(true, call->video, this);
        RtcMediaSource *media = call->media.get();
        const std::weak_ptr<Call> weak = call;
        connect(media, &RtcMediaSource::ready, this, [this, weak, callId] {
            // The weak_ptr keeps the handler from holding a hung-up call alive. The pc check keeps
            // a repeated ready signal from creating a second connection.
            if (const auto c = weak.lock(); c && !c->pc)
                connectPeer(c, callId);
        });
        connect(media, &RtcMediaSource::failed, this, [this, callId](const QString &) {
            if (const std::shared_ptr<Call> c = _calls.value(callId)) {
                send(c, {{"t", "callEnd"}, {"callId", callId.toStdString()}});
                hangUp(callId);
            }
        });
    }

    void connectPeer(const std::shared_ptr<Call> &call, const QString &callId)
    {
        call->pc = _factory.createPeerConnection(_ice, call->media.get(), this);
        RtcPeerConnection *pc = call->pc.get();
        const std::weak_ptr<Call> weak = call;
        const std::string id = callId.toStdString();
        connect(pc, &RtcPeerConnection::remoteDescriptionSet, this, [weak](bool ok, const QString &) {
            const auto c = weak.lock();
            if (!c || !ok)
                return;
            c->remoteSet = true;
            // Only the side that received the offer creates an answer, and the queued candidates
            // are added only after this point.
            if (!c->calling)
                c->pc->createAnswer();
            for (const Candidate &e : std::as_const(c->early))
                c->pc->addIceCandidate(e.mid, e.line, e.text);
            c->early.clear();
        });
        connect(pc, &RtcPeerConnection::localDescription, this,
                [this, weak, id](const QString &type, const QString &sdp) {
                    const auto c = weak.lock();
                    if (!c)
                        return;
                    // The contact's own calls send callOffer with its name and the video flag.
                    // Answered calls send callAnswer.
                    json event = {{"t", c->calling ? "callOffer" : "callAnswer"},
                                  {"callId", id},
                                  {"sdp", {{"type", type.toStdString()}, {"sdp", sdp.toStdString()}}}};
                    if (c->calling) {
                        event["fromName"] = _contactName.toStdString();
                        event["video"] = c->video;
                    }
                    send(c, event);
                });
        connect(pc, &RtcPeerConnection::localCandidate, this,
                [this, weak, id](const QString &mid, int line, const QString &candidate) {
                    if (const auto c = weak.lock())
                        send(c, {{"t", "callIceCandidate"},
                                 {"callId", id},
                                 {"candidate",
                                  {{"candidate", candidate.toStdString()},
                                   {"sdpMid", mid.toStdString()},
                                   {"sdpMLineIndex", line}}}});
                });
        connect(pc, &RtcPeerConnection::failed, this, [this, callId](const QString &) {
            if (const std::shared_ptr<Call> c = _calls.value(callId)) {
                send(c, {{"t", "callEnd"}, {"callId", callId.toStdString()}});
                hangUp(callId);
            }
        });
        // A call back starts with an offer. An incoming call applies the offer the user sent.
        if (call->calling)
            pc->createOffer();
        else
            pc->setRemoteDescription(call->offerType, call->offerSdp);
    }

    FakeServer &_server;
    qint64 _contactId;
    QString _contactName;
    QList<RtcIceServer> _ice;
    GstRtcFactory _factory;
    QHash<QString, std::shared_ptr<Call>> _calls;
    // The id of the latest call back, used by callBack to allow only one at a time.
    QString _callBackId;
    int _callBacks = 0;
};

void DemoAccount::installCalls(FakeServer &server)
{
    QString name;
    for (const Peer &p : std::as_const(m_contacts))
        if (p.id == answeringContact())
            name = p.name;
    m_calls =
        std::make_shared<DemoCalls>(server, answeringContact(), name,
                                    rtcIceServersFromJson(stateEvent().value("iceServers", json::array())));
    auto callId = [](const WsFrame &f) {
        return QString::fromStdString(f.json.value("callId", std::string()));
    };
    auto chatId = [](const WsFrame &f) { return integerOr(f.json, "chatId", 0); };
    server.onFrame(QStringLiteral("callOffer"), [this, callId, chatId](const WsFrame &f) {
        const QString id = callId(f);
        const qint64 to = chatId(f);
        if (id.isEmpty())
            return std::vector<json>{};
        // The answering contact picks up after m_callAnswerDelayMs, the silent one rings until the
        // caller stops, and any other chat gets callBusy at once.
        if (to == answeringContact()) {
            m_calls->ring(f.client, id, f.json.value("sdp", json::object()), f.json.value("video", false),
                          m_callAnswerDelayMs);
            return std::vector<json>{};
        }
        if (to == silentContact())
            return std::vector<json>{}; // rings until the caller gives up
        return std::vector<json>{{{"t", "callBusy"}, {"chatId", to}, {"callId", id.toStdString()}}};
    });
    server.onFrame(QStringLiteral("callIceCandidate"), [this, callId](const WsFrame &f) {
        m_calls->candidate(callId(f), f.json.value("candidate", json()));
        return std::vector<json>{};
    });
    // Ending, rejecting or a busy reply from the user all tear down the contact's side in the same
    // way.
    for (const char *t : {"callEnd", "callReject", "callBusy"})
        server.onFrame(QString::fromLatin1(t), [this, callId](const WsFrame &f) {
            m_calls->hangUp(callId(f));
            return std::vector<json>{};
        });
    server.onFrame(QStringLiteral("callAnswer"), [this, callId](const WsFrame &f) {
        m_calls->answered(callId(f), f.json.value("sdp", json()));
        return std::vector<json>{};
    });
}

void DemoAccount::scheduleCallBack(int client)
{
    if (!m_calls)
        return;
    QTimer::singleShot(m_callBackDelayMs, m_timers.get(), [this, client] {
        // A call nobody takes ends as the user's own unanswered calls do.
        if (!m_calls->callBack(client, 45'000))
            ++m_callBacksRefused;
    });
}

} // namespace tivu::test
