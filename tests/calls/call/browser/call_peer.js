// The browser side of a one-to-one call: the same signalling as the client
// over the test server's socket, with the browser's own RTCPeerConnection.
// ?mode=caller calls the user ?peer; ?mode=callee answers the first offer.
// Received media is reported back as {"t": "browserStats"} every half second.
'use strict';
const params = new URLSearchParams(location.search);
const mode = params.get('mode');
const ws = new WebSocket('ws://' + location.host + '/ws?token=' + encodeURIComponent(params.get('token')));
let pc = null;
let chatId = Number(params.get('peer'));
let callId = null;
let remoteSet = false;
let descriptionSent = false;
const peerCandidates = [];
const localCandidates = [];

function send(o) {
    if (ws.readyState === WebSocket.OPEN)
        ws.send(JSON.stringify(o));
}

function fail(e) {
    send({t: 'browserError', message: String(e && e.message ? e.message : e)});
}

function sendCandidate(c) {
    send({t: 'callIceCandidate', chatId: chatId, callId: callId,
          candidate: {candidate: c.candidate, sdpMid: c.sdpMid, sdpMLineIndex: c.sdpMLineIndex}});
}

async function makePc() {
    pc = new RTCPeerConnection({iceServers: []});
    const stream = await navigator.mediaDevices.getUserMedia({audio: true, video: true});
    for (const t of stream.getTracks())
        pc.addTrack(t, stream);
    pc.onicecandidate = (e) => {
        if (!e.candidate || !e.candidate.candidate)
            return;
        if (descriptionSent)
            sendCandidate(e.candidate);
        else
            localCandidates.push(e.candidate);
    };
    pc.ontrack = (e) => {
        const el = document.createElement(e.track.kind === 'video' ? 'video' : 'audio');
        el.autoplay = true;
        el.muted = true;
        el.srcObject = e.streams[0] || new MediaStream([e.track]);
        document.body.appendChild(el);
    };
}

function descriptionGone() {
    descriptionSent = true;
    for (const c of localCandidates.splice(0))
        sendCandidate(c);
}

async function remoteApplied() {
    remoteSet = true;
    for (const c of peerCandidates.splice(0))
        await pc.addIceCandidate(c).catch(fail);
}

async function call() {
    callId = Date.now() * 1000 + '-' + chatId;
    await makePc();
    const offer = await pc.createOffer();
    await pc.setLocalDescription(offer);
    send({t: 'callOffer', chatId: chatId, video: true, sdp: {type: offer.type, sdp: offer.sdp}, callId: callId});
    descriptionGone();
}

async function answer(m) {
    chatId = m.chatId;
    callId = m.callId;
    await makePc();
    await pc.setRemoteDescription(m.sdp);
    await remoteApplied();
    const a = await pc.createAnswer();
    await pc.setLocalDescription(a);
    send({t: 'callAnswer', chatId: chatId, callId: callId, sdp: {type: a.type, sdp: a.sdp}});
    descriptionGone();
}

ws.onopen = () => {
    send({t: 'browserReady', mode: mode});
    if (mode === 'caller')
        call().catch(fail);
};

ws.onmessage = async (ev) => {
    const m = JSON.parse(ev.data);
    if (m.t === 'callOffer' && mode === 'callee' && callId === null) {
        answer(m).catch(fail);
        return;
    }
    if (m.callId !== callId)
        return;
    if (m.t === 'callAnswer' && pc && !remoteSet) {
        try {
            await pc.setRemoteDescription(m.sdp);
            await remoteApplied();
        } catch (e) {
            fail(e);
        }
    } else if (m.t === 'callIceCandidate') {
        if (pc && remoteSet)
            pc.addIceCandidate(m.candidate).catch(fail);
        else
            peerCandidates.push(m.candidate);
    } else if (m.t === 'callEnd' || m.t === 'callReject' || m.t === 'callBusy') {
        send({t: 'browserEnded', why: m.t});
        if (pc)
            pc.close();
    }
};

setInterval(async () => {
    if (!pc || pc.signalingState === 'closed')
        return;
    const stats = await pc.getStats();
    // audio counts decoded samples and video decoded frames; the rest tells
    // which step is missing when one of them stays at nought.
    // audioConcealed counts the samples made up for audio that did not arrive in time.
    const r = {t: 'browserStats', audio: 0, audioConcealed: 0, video: 0, audioPackets: 0, videoPackets: 0,
               audioSent: 0, videoSent: 0, state: pc.connectionState};
    stats.forEach((s) => {
        if (s.type === 'inbound-rtp' && s.kind === 'audio') {
            r.audio += s.totalSamplesReceived || 0;
            r.audioConcealed += s.concealedSamples || 0;
            r.audioPackets += s.packetsReceived || 0;
        } else if (s.type === 'inbound-rtp' && s.kind === 'video') {
            r.video += s.framesDecoded || 0;
            r.videoPackets += s.packetsReceived || 0;
        } else if (s.type === 'outbound-rtp') {
            r[s.kind + 'Sent'] += s.packetsSent || 0;
        }
    });
    r.receivers = pc.getReceivers().map((x) => x.track.kind + ':' + x.track.readyState +
                                        (x.track.muted ? ':muted' : ''));
    send(r);
}, 500);
