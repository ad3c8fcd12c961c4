// The group call's server events and the peer connections of its mesh: one
// per participant, with the watch that removes those that vanished.
#include "calls/call/group_call_screen.h"

#include <utility>

#include "calls/call/call_texts.h"
#include "calls/call/group_call_late_leaves.h"
#include "calls/calls_texts.h"
#include "core/call_ids.h"
#include "core/clock.h"
#include "core/service/tivu_service.h"
#include "platform/media_failure.h"
#include "platform/webrtc.h"
#include "ui/frame/snack_host.h"

namespace tivu
{

namespace
{
// An entry without a text name is shown under the unknown name.
QString nameOf(const nlohmann::json &entry)
{
    const QString name = groupcall::textOf(entry, "name");
    return name.isEmpty() ? callstexts::unknownName() : name;
}
} // namespace

// --- events ---

void GroupCallScreen::_onEvent(const nlohmann::json &event)
{
    if (_ended || !event.is_object())
        return;
    const QString t = groupcall::textOf(event, "t");
    // The first state that comes while this page has no id either answers a closed page's start,
    // which LateLeaves claims and leaves, or names this call: its id is kept and every later event
    // must carry it.
    if (t == u"groupCallState" && !_callId) {
        // The answer to an earlier start whose page has gone is not this call's.
        if (groupcall::LateLeaves::of(_svc).claims(event))
            return;
        _callId = callIdOf(event);
        if (_callId)
            _redraw();
    }
    // Events before the id is known, and those of other calls, stop here.
    if (!_callId || callIdOf(event) != _callId)
        return;
    if (t == u"groupCallState") {
        const auto list = event.find("participants");
        if (list != event.end() && list->is_array()) {
            // This side offers to every participant already present; those joining later offer to
            // it instead.
            for (const auto &entry : *list)
                if (const auto uid = groupcall::participantId(entry, "uid"))
                    _createPeer(*uid, nameOf(entry), true);
        }
        // A missing, non-array or empty list means this side is alone for now.
        const bool empty = list == event.end() || !list->is_array() || list->empty();
        _setStatus(empty ? calltexts::groupCallWaiting() : calltexts::callConnecting());
    } else if (t == u"groupCallPeerJoined") {
        if (const auto uid = groupcall::participantId(event, "uid"))
            _createPeer(*uid, nameOf(event), false);
    } else if (t == u"groupCallPeerLeft") {
        if (const auto uid = groupcall::participantId(event, "uid"))
            _removePeer(*uid);
    } else if (t == u"groupCallSignal") {
        const auto from = groupcall::participantId(event, "from");
        const auto data = event.find("data");
        if (from)
            _onSignal(*from, groupcall::textOf(event, "kind"),
                      data == event.end() ? nlohmann::json() : *data);
    } else if (t == u"groupCallEnded") {
        // The server ended the call, so no leave is sent back.
        _hangUp(false);
    }
}

GroupCallScreen::_Peer *GroupCallScreen::_peer(const QString &uid) const
{
    for (const auto &[id, peer] : _peers)
        if (id == uid)
            return peer.get();
    return nullptr;
}

GroupCallScreen::_Peer *GroupCallScreen::_createPeer(const QString &uid, const QString &name, bool offer)
{
    // A known id returns its record, so a repeated state or an offer from someone already listed
    // adds nothing.
    if (_Peer *existing = _peer(uid))
        return existing;
    // The connection needs the local stream, so nothing is made before media is ready; a
    // thirty-third participant is refused.
    if (!_mediaReady || _ended || int(_peers.size()) >= groupcall::kMaxPeers)
        return nullptr;
    // Record and connection come into being together, so every later signal
    // finds a whole peer.
    auto record = std::make_unique<_Peer>();
    _Peer *peer = record.get();
    peer->name = name;
    peer->createdAtMs = clock().elapsedMs();
    peer->tile = new GroupCallTile(_grid);
    peer->pc =
        RtcFactory::instance().createPeerConnection(groupcall::iceConfig(_svc.iceServers), _localStream);
    // The record goes in before the connection is checked, so a failed one is taken out by
    // _removePeer along with its tile.
    _peers.emplace_back(uid, std::move(record));
    RtcPeerConnection *pc = peer->pc.get();
    if (!pc) {
        _removePeer(uid);
        return nullptr;
    }
    // The raw peer pointer in these lambdas stays valid while they can run: _closePeer disconnects
    // the connection from this page before the record is freed.
    connect(pc, &RtcPeerConnection::remoteTrack, this, [this, peer](const QString &kind) {
        if (kind == u"video" && !peer->hasVideo) {
            peer->hasVideo = true;
            _redraw();
        }
    });
    connect(pc, &RtcPeerConnection::localCandidate, this,
            [this, uid, peer](const QString &mid, int line, const QString &candidate) {
                if (_ended || !_callId)
                    return;
                // Candidates of a connection whose offer still waits in the queue are held, since
                // the other side needs the offer first.
                if (_offerQueue.contains(uid)) {
                    peer->heldLocal.append({candidate, mid, line});
                    return;
                }
                _svc.groupCallSignal(*_callId, uid, QStringLiteral("ice"),
                                     groupcall::candidateJson({candidate, mid, line}));
            });
    // This one looks the peer up by uid instead, and a peer already removed is ignored.
    connect(pc, &RtcPeerConnection::connectionStateChanged, this, [this, uid](const QString &state) {
        if (_ended)
            return;
        _Peer *p = _peer(uid);
        if (!p)
            return;
        if (state == u"connected") {
            if (!p->connected && p->pc) {
                p->connected = true;
                p->media.start(p->pc.get(), clock().elapsedMs());
            }
            // A reconnect clears the lost time, so the watch stops counting it.
            p->disconnectedAtMs = -1;
            _setStatus(calltexts::callConnected());
        } else if (state == u"disconnected") {
            // May heal by itself; the watch removes it when it does not.
            if (p->disconnectedAtMs < 0)
                p->disconnectedAtMs = clock().elapsedMs();
        } else if (state == u"failed") {
            // A failed connection is dropped at once, without waiting for the watch.
            _removePeer(uid);
        }
    });
    connect(pc, &RtcPeerConnection::failed, this,
            [this, uid](const QString &text) { _onPeerFailed(uid, text); });
    connect(pc, &RtcPeerConnection::localDescription, this,
            [this, uid, peer](const QString &type, const QString &sdp) {
                if (_ended || !_callId)
                    return;
                // Offers go in the order of the participants list, whichever connection is ready first.
                if (type == u"offer" && _offerQueue.contains(uid)) {
                    peer->heldOffer = sdp;
                    _sendOffers();
                    return;
                }
                nlohmann::json data = nlohmann::json::object();
                data["type"] = type.toStdString();
                data["sdp"] = sdp.toStdString();
                _svc.groupCallSignal(*_callId, uid, type, data);
            });
    connect(pc, &RtcPeerConnection::remoteDescriptionSet, this, [this, peer](bool ok, const QString &) {
        // The kind is taken and cleared in one step, so each applied description is matched with
        // the kind it was set with.
        const QString kind = std::exchange(peer->applying, QString());
        if (_ended || !ok)
            return;
        // Queued candidates are added only after the remote description is set; a remote offer
        // then gets its answer.
        _flush(*peer);
        if (kind == u"offer")
            peer->pc->createAnswer();
    });
    _redraw();
    // Candidates that came before this record move into pending, still capped at 100 for this
    // participant.
    for (const groupcall::IceCandidate &c : _earlyCandidates.take(uid))
        if (peer->pending.size() < groupcall::kMaxCandidatesPerPeer)
            peer->pending.append(c);
    if (offer) {
        // The uid joins the queue before the offer is made, so its offer and candidates are held
        // until its turn.
        _offerQueue.append(uid);
        pc->createOffer();
    }
    return peer;
}

void GroupCallScreen::_sendOffers()
{
    // Stops at the first queued participant whose offer is not made yet. Queue a, b, c with b's
    // offer ready first: nothing goes; when a's arrives, a and b go out and c waits.
    while (!_offerQueue.isEmpty() && !_ended && _callId) {
        _Peer *peer = _peer(_offerQueue.first());
        if (peer && !peer->heldOffer)
            return;
        const QString uid = _offerQueue.takeFirst();
        // A queued id with no record is dropped and the next one is tried.
        if (!peer)
            continue;
        nlohmann::json data = nlohmann::json::object();
        data["type"] = "offer";
        data["sdp"] = std::exchange(peer->heldOffer, std::nullopt)->toStdString();
        _svc.groupCallSignal(*_callId, uid, QStringLiteral("offer"), data);
        // Held candidates follow their offer, in the order they were made.
        for (const groupcall::IceCandidate &c : std::exchange(peer->heldLocal, {}))
            _svc.groupCallSignal(*_callId, uid, QStringLiteral("ice"), groupcall::candidateJson(c));
    }
}

void GroupCallScreen::_onSignal(const QString &from, const QString &kind, const nlohmann::json &data)
{
    if (kind == u"ice") {
        const auto candidate = groupcall::candidateFrom(data);
        if (!candidate)
            return;
        _Peer *peer = _peer(from);
        // Candidates from someone with no record wait in _earlyCandidates; beyond its limits they
        // are lost.
        if (!peer)
            _earlyCandidates.add(from, *candidate);
        else if (peer->remoteSet)
            peer->pc->addIceCandidate(candidate->sdpMid, candidate->sdpMLineIndex, candidate->candidate);
        else if (peer->pending.size() < groupcall::kMaxCandidatesPerPeer)
            peer->pending.append(*candidate);
        return;
    }
    if (kind != u"offer" && kind != u"answer")
        return;
    const QString type = groupcall::textOf(data, "type");
    const QString sdp = groupcall::textOf(data, "sdp");
    // Offers and answers with no type or no sdp text are ignored.
    if (sdp.isEmpty() || type.isEmpty())
        return;
    // Only an offer opens a connection; an answer belongs to one this side made.
    _Peer *peer = kind == u"offer" ? _createPeer(from, callstexts::unknownName(), false) : _peer(from);
    if (!peer || !peer->pc)
        return;
    // remoteDescriptionSet reads this kind back to decide whether an answer is due.
    peer->applying = kind;
    peer->pc->setRemoteDescription(type, sdp);
}

void GroupCallScreen::_flush(_Peer &peer)
{
    peer.remoteSet = true;
    // The list is taken out before the loop, and remoteSet is already true, so candidates arriving
    // later go straight to the connection.
    const QList<groupcall::IceCandidate> pending = std::exchange(peer.pending, {});
    for (const groupcall::IceCandidate &c : pending)
        peer.pc->addIceCandidate(c.sdpMid, c.sdpMLineIndex, c.candidate);
}

void GroupCallScreen::_closePeer(_Peer &peer)
{
    if (peer.pc) {
        // Cut from the page first, so nothing the close emits reaches the page's handlers.
        peer.pc->disconnect(this);
        peer.pc->close();
        // Possibly inside one of its own signals: deleted once that has returned.
        peer.pc.release()->deleteLater();
    }
    if (peer.tile) {
        peer.tile->hide();
        peer.tile->deleteLater();
        peer.tile = nullptr;
    }
}

void GroupCallScreen::_removePeer(const QString &uid)
{
    for (auto it = _peers.begin(); it != _peers.end(); ++it) {
        if (it->first != uid)
            continue;
        // Taken out of _peers before closing, so nothing reached during the close finds a
        // half-closed record.
        std::unique_ptr<_Peer> peer = std::move(it->second);
        _peers.erase(it);
        _closePeer(*peer);
        // An offer that will never come no longer holds up those after it.
        if (_offerQueue.removeAll(uid) > 0)
            _sendOffers();
        _redraw();
        return;
    }
}

void GroupCallScreen::_onPeerFailed(const QString &uid, const QString &text)
{
    const _Peer *peer = _peer(uid);
    if (_ended || !peer)
        return;
    // Its pipeline broke (its sound output gone, a bus error): the peer goes,
    // and with the last one the call ends, saying why. While others remain
    // the call goes on, and only that participant is said to be lost.
    const QString shown = text.isEmpty() ? mediaFailureText(MediaFailure::Connection) : text;
    const QString lost = peerLostText(peer->name);
    qWarning("group call: the connection to a participant failed: %s", qPrintable(shown));
    _removePeer(uid);
    // The last participant gone ends the call and tells the server this side has left.
    if (_peers.empty()) {
        if (isShown())
            showErrorSnack(this, shown);
        _endWith(shown, true);
    } else if (isShown()) {
        showErrorSnack(this, lost);
    }
}

void GroupCallScreen::_watchPeers()
{
    if (_ended)
        return;
    const CallTimeouts &limits = callTimeouts();
    const qint64 now = clock().elapsedMs();
    QStringList gone;
    // Three rules, each against callTimeouts(): not connected within connectMs of creation,
    // disconnected for disconnectedMs, or no media for noMediaMs once connected.
    for (const auto &[uid, peer] : _peers) {
        if (!peer->pc)
            continue;
        if (!peer->connected) {
            if (now - peer->createdAtMs >= limits.connectMs)
                gone << uid;
            continue;
        }
        if (peer->disconnectedAtMs >= 0 && now - peer->disconnectedAtMs >= limits.disconnectedMs) {
            gone << uid;
            continue;
        }
        // Vanished without a word (its program killed): its tile goes.
        if (peer->media.stalled(*peer->pc, now, limits.noMediaMs))
            gone << uid;
    }
    // Removal waits until after the loop, because _removePeer erases from _peers.
    for (const QString &uid : std::as_const(gone))
        _removePeer(uid);
}

// --- inspection ---

QStringList GroupCallScreen::peerIds() const
{
    // In creation order, which is also the tile order.
    QStringList out;
    for (const auto &[uid, peer] : _peers)
        out.append(uid);
    return out;
}

QString GroupCallScreen::peerName(const QString &uid) const
{
    const _Peer *p = _peer(uid);
    // An unknown uid gives an empty name; the other lookups below give false, 0 or null.
    return p ? p->name : QString();
}

bool GroupCallScreen::peerHasVideo(const QString &uid) const
{
    const _Peer *p = _peer(uid);
    return p && p->hasVideo;
}

bool GroupCallScreen::peerRemoteSet(const QString &uid) const
{
    const _Peer *p = _peer(uid);
    return p && p->remoteSet;
}

int GroupCallScreen::peerPending(const QString &uid) const
{
    const _Peer *p = _peer(uid);
    return p ? int(p->pending.size()) : 0;
}

RtcPeerConnection *GroupCallScreen::peerConnection(const QString &uid) const
{
    const _Peer *p = _peer(uid);
    return p ? p->pc.get() : nullptr;
}

} // namespace tivu
