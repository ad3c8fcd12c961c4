/*
 * Pure helpers of the group call: they read participant ids, texts and ICE candidates out of
 * server JSON within length and range limits, write local candidates back, size the tile grid and
 * keep early candidates in the bounded EarlyCandidates store.
 */
#include "calls/call/group_call_mesh.h"

#include "calls/call/call_texts.h"
#include "core/call_ids.h"

namespace tivu::groupcall
{

namespace
{
constexpr qsizetype kMaxIdChars = 128;
constexpr qsizetype kMaxCandidateChars = 2048;
constexpr qsizetype kMaxMidChars = 64;
} // namespace

std::optional<QString> participantId(const nlohmann::json &value)
{
    return callIdText(value, kMaxIdChars);
}

std::optional<QString> participantId(const nlohmann::json &event, const char *key)
{
    if (!event.is_object())
        return std::nullopt;
    const auto it = event.find(key);
    return it == event.end() ? std::nullopt : participantId(*it);
}

QString textOf(const nlohmann::json &event, const char *key)
{
    if (!event.is_object())
        return {};
    const auto it = event.find(key);
    if (it == event.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

int gridColumns(int tiles)
{
    if (tiles <= 1)
        return 1;
    // One tile fills the page, two to four share two columns, five or more take three: seven tiles
    // give three columns.
    return tiles <= 4 ? 2 : 3;
}

QString headerCount(int tiles, const QString &status)
{
    return QString::number(tiles) + calltexts::groupCallCountTail() + status;
}

QList<RtcIceServer> iceConfig(const nlohmann::json &serverList)
{
    if (serverList.is_array() && !serverList.empty())
        return rtcIceServersFromJson(serverList);
    return rtcDefaultIceServers();
}

std::optional<IceCandidate> candidateFrom(const nlohmann::json &data)
{
    if (!data.is_object())
        return std::nullopt;
    IceCandidate c;
    const auto cand = data.find("candidate");
    // The limit is on the UTF-8 byte length, so 1100 two-byte letters (2200 bytes) are refused.
    if (cand == data.end() || !cand->is_string() ||
        qsizetype(cand->get_ref<const std::string &>().size()) > kMaxCandidateChars)
        return std::nullopt;
    c.candidate = QString::fromStdString(cand->get<std::string>());
    // A null or missing sdpMid leaves it empty; any other non-text rejects the whole candidate.
    if (const auto mid = data.find("sdpMid"); mid != data.end() && !mid->is_null()) {
        if (!mid->is_string() || qsizetype(mid->get_ref<const std::string &>().size()) > kMaxMidChars)
            return std::nullopt;
        c.sdpMid = QString::fromStdString(mid->get<std::string>());
    }
    if (const auto line = data.find("sdpMLineIndex"); line != data.end() && !line->is_null()) {
        if (!line->is_number_integer())
            return std::nullopt;
        const qint64 v = line->get<qint64>();
        // Indexes outside 0 to 1024 reject the candidate, so a value read from the wire is never
        // negative.
        if (v < 0 || v > 1024)
            return std::nullopt;
        c.sdpMLineIndex = int(v);
    }
    return c;
}

nlohmann::json candidateJson(const IceCandidate &c)
{
    nlohmann::json j = nlohmann::json::object();
    j["candidate"] = c.candidate.toStdString();
    j["sdpMid"] = c.sdpMid.toStdString();
    // A negative index goes out as JSON null, the form candidateFrom reads back as absent.
    j["sdpMLineIndex"] = c.sdpMLineIndex >= 0 ? nlohmann::json(c.sdpMLineIndex) : nlohmann::json(nullptr);
    return j;
}

bool EarlyCandidates::add(const QString &uid, const IceCandidate &c)
{
    auto it = _byPeer.find(uid);
    if (it == _byPeer.end()) {
        // A new participant is refused once 16 are held, while one already held can still grow to
        // its own cap of 100.
        if (_byPeer.size() >= kMaxEarlyPeers)
            return false;
        it = _byPeer.insert(uid, {});
    }
    if (it->size() >= kMaxCandidatesPerPeer)
        return false;
    it->append(c);
    return true;
}

QList<IceCandidate> EarlyCandidates::take(const QString &uid)
{
    return _byPeer.take(uid);
}

} // namespace tivu::groupcall
