// The one-to-one call's connection: the devices, the offer and answer, the
// candidates each way and the connection's state.
#include "calls/call/call_screen.h"

#include "calls/call/call_texts.h"
#include "core/call_ids.h"
#include "core/clock.h"
#include "core/service/tivu_service.h"
#include "platform/webrtc.h"

#include <QTimer>

namespace tivu
{

namespace
{

// This is the upper limit, in UTF-16 units, for a received sdpMid. Longer values cause the whole
// candidate to be dropped.
constexpr qsizetype kMaxMidChars = 64;

// This returns the string under key only if it exists, is a string and has at most maxChars UTF-16
// units. The byte check runs first so a huge string is never converted. A unit takes at most 3
// UTF-8 bytes, so the 4× bound never rejects a string the second check would accept. For example,
// maxChars 64 rejects anything over 256 bytes at once.
std::optional<QString> boundedText(const nlohmann::json &o, const char *key, qsizetype maxChars)
{
    const auto it = o.find(key);
    if (it == o.end() || !it->is_string() || it->get_ref<const std::string &>().size() > size_t(maxChars) * 4)
        return std::nullopt;
    QString s = QString::fromStdString(it->get<std::string>());
    if (s.size() > maxChars)
        return std::nullopt;
    return s;
}

// {"type", "sdp"} of an offer or answer; none when malformed or absurdly large.
std::optional<std::pair<QString, QString>> description(const nlohmann::json *d)
{
    if (!d || !d->is_object())
        return std::nullopt;
    // The type is capped at 16 characters, and the sdp at kMaxSdpChars. If either one is missing
    // or too long, the whole description is rejected.
    auto type = boundedText(*d, "type", 16);
    auto sdp = boundedText(*d, "sdp", CallScreen::kMaxSdpChars);
    if (!type || !sdp)
        return std::nullopt;
    return std::make_pair(*type, *sdp);
}

} // namespace

// This only opens the devices. The peer connection waits for the media's ready signal. Each
// handler compares the sender with the current _localStream, so late signals from a stream that
// has since been replaced are ignored.
void CallScreen::_startCallFlow()
{
    _renderersReady = true;
    _localStream = RtcFactory::instance().openMedia(true, _args.video);
    if (!_localStream) {
        // Failing to open the media at all ends setup with an empty error text.
        _setupFailed({});
        return;
    }
    RtcMediaSource *media = _localStream.get();
    connect(media, &RtcMediaSource::ready, this, [this, media] {
        if (media == _localStream.get())
            _onMediaReady();
    });
    connect(media, &RtcMediaSource::failed, this, [this, media](const QString &text) {
        if (!_ended && media == _localStream.get())
            _onMediaFailed(text);
    });
    connect(media, &RtcMediaSource::notice, this, [this, media](const QString &text) {
        if (!_ended && media == _localStream.get())
            _onMediaNotice(text);
    });
    _refreshView();
}

void CallScreen::_onMediaReady()
{
    // If ready fires again once a connection exists, a second peer connection is not built.
    if (_ended || _pc)
        return;
    _mediaReady = true;
    // A video call with no camera is reported but still goes on with what the stream has.
    if (_args.video && !_localStream->hasVideo())
        _noCamera();
    if (_args.video)
        _localRenderer->setFrames(_localStream->preview());
    // Mute and camera-off choices made while the devices were starting are applied before the
    // stream is handed to the connection.
    _localStream->setAudioEnabled(!_muted);
    if (_args.video)
        _localStream->setVideoEnabled(!_camOff);
    _pc = RtcFactory::instance().createPeerConnection(iceServersFor(_service), _localStream.get());
    if (!_pc) {
        _setupFailed({});
        return;
    }
    RtcPeerConnection *pc = _pc.get();
    _remoteRenderer->setFrames(pc->remoteVideo());
    connect(pc, &RtcPeerConnection::localDescription, this, &CallScreen::_onLocalDescription);
    connect(pc, &RtcPeerConnection::remoteDescriptionSet, this, &CallScreen::_onRemoteDescriptionSet);
    connect(pc, &RtcPeerConnection::localCandidate, this, &CallScreen::_onLocalCandidate);
    connect(pc, &RtcPeerConnection::connectionStateChanged, this, &CallScreen::_onConnectionState);
    connect(pc, &RtcPeerConnection::remoteTrack, this, [this](const QString &) { _refreshView(); });
    connect(pc, &RtcPeerConnection::failed, this, [this](const QString &error) {
        if (_ended)
            return;
        // A lost sound output is a device, not the connection: the same path as the microphone's.
        if (callFailureText(error, {}) != QString()) {
            _onMediaFailed(error);
        } else if (_everConnected) {
            qWarning("call: the connection broke off: %s", qPrintable(error));
            _endWith(calltexts::callDropped(), true);
        } else {
            _setupFailed(error);
        }
    });
    // The caller makes the offer. The callee sets the received offer, and its answer is created in
    // _onRemoteDescriptionSet once that succeeds.
    if (_args.outgoing) {
        pc->createOffer();
        return;
    }
    // A missing or malformed offer in the arguments ends setup before anything is sent.
    const auto offer = description(_args.sdp ? &*_args.sdp : nullptr);
    if (!offer) {
        _setupFailed({});
        return;
    }
    pc->setRemoteDescription(offer->first, offer->second);
}

void CallScreen::_onLocalDescription(const QString &type, const QString &sdp)
{
    // A call hung up while the description was being made sends nothing.
    if (_ended || !_pc)
        return;
    const nlohmann::json d = {{"type", type.toStdString()}, {"sdp", sdp.toStdString()}};
    if (_args.outgoing) {
        _service.callOffer(_args.chatId, _args.callId, d, _args.video);
        // Setting _descriptionSent lets _onLocalCandidate send directly from here on, which the
        // flush below depends on.
        _descriptionSent = true;
        _setStatus(calltexts::callRinging());
    } else {
        _service.callAnswer(_args.chatId, _args.callId, d);
        _descriptionSent = true;
        _setStatus(calltexts::callConnecting());
    }
    // Candidates found before the description went out follow it now.
    const QList<Candidate> held = std::move(_heldLocalCandidates);
    _heldLocalCandidates.clear();
    for (const Candidate &c : held)
        _onLocalCandidate(c.sdpMid, c.sdpMLineIndex, c.candidate);
}

void CallScreen::_onRemoteDescriptionSet(bool ok, const QString &error)
{
    if (_ended || !_pc)
        return;
    if (!ok) {
        _setupFailed(error);
        return;
    }
    // Queued remote candidates are added only after the remote description is set. The callee then
    // makes its answer.
    _flushPendingCandidates();
    if (!_args.outgoing)
        _pc->createAnswer();
}

void CallScreen::_onLocalCandidate(const QString &sdpMid, int sdpMLineIndex, const QString &candidate)
{
    if (_ended)
        return;
    if (!_descriptionSent) {
        // Candidates found before the description went out are kept in the order found and sent
        // right after it.
        _heldLocalCandidates.append({sdpMid, sdpMLineIndex, candidate});
        return;
    }
    _service.callIceCandidate(_args.chatId, _args.callId,
                              {{"candidate", candidate.toStdString()},
                               {"sdpMid", sdpMid.toStdString()},
                               {"sdpMLineIndex", sdpMLineIndex}});
}

void CallScreen::_onConnectionState(const QString &state)
{
    if (_ended)
        return;
    if (state == QLatin1String("connected")) {
        // Reaching the connected state stops the timers that wait for the first connection and for
        // recovery.
        _connectTimer->stop();
        _disconnectTimer->stop();
        // The media watch and its timer start only on the first connection, not again after a
        // recovery.
        if (!_everConnected) {
            _everConnected = true;
            // The watch on what arrives starts with the connection.
            _mediaWatch.start(_pc.get(), clock().elapsedMs());
            _mediaTimer->start();
        }
        _startDurationTimer();
        _setStatus(calltexts::callConnected());
    } else if (state == QLatin1String("disconnected")) {
        // A short loss may heal by itself; one that lasts ends the call.
        if (!_disconnectTimer->isActive())
            _disconnectTimer->start();
    } else if (state == QLatin1String("failed")) {
        // The peer's own connection reports the loss: nothing is sent.
        _endWith(_lostReason(), false);
    }
}

void CallScreen::_flushPendingCandidates()
{
    // The flag is set before the queue is emptied, so candidates that arrive later skip the queue
    // and go straight to the connection.
    _remoteSet = true;
    const QList<Candidate> queued = std::move(_pendingCandidates);
    _pendingCandidates.clear();
    for (const Candidate &c : queued)
        _pc->addIceCandidate(c.sdpMid, c.sdpMLineIndex, c.candidate);
}

void CallScreen::_onCallEvent(const nlohmann::json &event)
{
    if (_ended || !event.is_object())
        return;
    // Events for any other call id are ignored, as are events with no string "t" field.
    if (callIdOf(event) != _args.callId)
        return;
    const auto t = event.find("t");
    if (t == event.end() || !t->is_string())
        return;
    const std::string &type = t->get_ref<const std::string &>();
    if (type == "callAnswer") {
        // Only the caller's connection waits for an answer, and only once.
        if (!_args.outgoing || !_pc || !_descriptionSent || _answerApplied)
            return;
        const auto sdp = event.find("sdp");
        const auto answer = description(sdp == event.end() ? nullptr : &*sdp);
        if (!answer)
            return;
        // Marking the answer as applied before setting it means a repeated callAnswer event is
        // ignored. The wait for an answer gives way to the wait for a connection.
        _answerApplied = true;
        _noAnswerTimer->stop();
        _connectTimer->start();
        _pc->setRemoteDescription(answer->first, answer->second);
    } else if (type == "callIceCandidate") {
        const auto c = event.find("candidate");
        if (c == event.end() || !c->is_object())
            return;
        const auto text = boundedText(*c, "candidate", kMaxCandidateChars);
        if (!text)
            return;
        // A missing or null sdpMid stays empty and a missing index stays -1. A present sdpMid that
        // is too long, or an index outside 0 to 64, drops the candidate.
        Candidate cand{{}, -1, *text};
        if (const auto mid = c->find("sdpMid"); mid != c->end() && !mid->is_null()) {
            const auto m = boundedText(*c, "sdpMid", kMaxMidChars);
            if (!m)
                return;
            cand.sdpMid = *m;
        }
        if (const auto line = c->find("sdpMLineIndex"); line != c->end() && !line->is_null()) {
            if (!line->is_number_integer())
                return;
            const qint64 v = line->get<qint64>();
            if (v < 0 || v > 64)
                return;
            cand.sdpMLineIndex = int(v);
        }
        // Until there is a connection with its remote description set, candidates are queued. Once
        // the queue holds kMaxPendingCandidates, further ones are dropped.
        if (!_pc || !_remoteSet) {
            if (_pendingCandidates.size() < kMaxPendingCandidates)
                _pendingCandidates.append(cand);
            return;
        }
        _pc->addIceCandidate(cand.sdpMid, cand.sdpMLineIndex, cand.candidate);
    } else if (type == "callReject" && _args.outgoing) {
        _endWith(calltexts::callRejected(), false);
    } else if (type == "callEnd" || type == "callReject") {
        _hangUp(false);
    } else if (type == "callBusy") {
        _endWith(calltexts::callBusy(), false);
    }
}

} // namespace tivu
