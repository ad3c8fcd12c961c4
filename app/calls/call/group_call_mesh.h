#pragma once
// The rules of a full-mesh group call that need no widgets and no media:
// participant ids, candidates from the wire and where they wait, the grid.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

#include "platform/webrtc.h"

namespace tivu::groupcall
{

// A participant id as text: a string as it is, an integer in decimal digits;
// anything else is no id.
std::optional<QString> participantId(const nlohmann::json &value);
// The member key of an event as a participant id.
std::optional<QString> participantId(const nlohmann::json &event, const char *key);

// The text member key of an event; empty when missing or not a text.
QString textOf(const nlohmann::json &event, const char *key);

// Columns of the tile grid for n tiles (the own tile included).
int gridColumns(int tiles);
// "3 kişi · Bağlandı".
QString headerCount(int tiles, const QString &status);

// The ICE servers of a call: the server's list when it gave one, else the defaults.
QList<RtcIceServer> iceConfig(const nlohmann::json &serverList);

struct IceCandidate {
    QString candidate;
    QString sdpMid;
    int sdpMLineIndex = -1; // below 0: looked up by sdpMid
    bool operator==(const IceCandidate &) const = default;
};
// {"candidate", "sdpMid", "sdpMLineIndex"} of an "ice" signal; none when it
// is not an object, has no candidate text or a member of the wrong type.
std::optional<IceCandidate> candidateFrom(const nlohmann::json &data);
// The wire form of a local candidate.
nlohmann::json candidateJson(const IceCandidate &c);

// Bounds on what other participants can make this side hold.
inline constexpr int kMaxCandidatesPerPeer = 100;
inline constexpr int kMaxEarlyPeers = 16;
inline constexpr int kMaxPeers = 32;

// Candidates of participants that have no record yet, by participant id in
// arrival order. Capped per participant and in number of participants: what
// does not fit is dropped.
class EarlyCandidates
{
public:
    // false when dropped.
    bool add(const QString &uid, const IceCandidate &c);
    // Removes and returns the candidates of uid.
    QList<IceCandidate> take(const QString &uid);
    bool contains(const QString &uid) const { return _byPeer.contains(uid); }
    int count(const QString &uid) const { return int(_byPeer.value(uid).size()); }
    int peers() const { return int(_byPeer.size()); }
    void clear() { _byPeer.clear(); }

private:
    QHash<QString, QList<IceCandidate>> _byPeer;
};

} // namespace tivu::groupcall
