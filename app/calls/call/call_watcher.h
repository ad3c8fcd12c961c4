#pragma once
// The incoming-call watcher of the home screen: turns the pending call records
// the dispatcher keeps into call pages, or into a busy reply while a call runs.
// Each record is handled once per call id.
#include <QObject>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

class QWidget;

namespace tivu
{

class TivuService;
struct CallArgs;
struct GroupCallArgs;

class CallWatcher : public QObject
{
    Q_OBJECT
public:
    // Pages open on the root stack of host's window. Without a service, tivu().
    explicit CallWatcher(QWidget *host, TivuService *service = nullptr);

    void _checkIncomingCall();
    void _checkIncomingGroupCall();

    // Whether a call is running here; by default the process-wide flags. A test
    // with two client sides in one process gives each side its own.
    void setBusyCheck(std::function<bool()> busy) { _busy = std::move(busy); }

    std::optional<QString> lastCallId() const { return _lastCallId; }
    // Forgets every call id seen in this run; for tests that reuse ids.
    static void forgetSeenCallIds();
    // How many one-to-one and group call ids are remembered each.
    static constexpr int kSeenCallIds = 256;
    std::optional<QString> lastGroupCallId() const { return _lastGroupCallId; }

    // Bounds on a pending record's members; larger ones are refused.
    static constexpr qsizetype kMaxIdChars = 256;
    static constexpr qsizetype kMaxNameChars = 1024;

private:
    bool _canShow() const;

    QPointer<QWidget> _host;
    TivuService &_service;
    std::optional<QString> _lastCallId;
    std::optional<QString> _lastGroupCallId;
    std::function<bool()> _busy;
};

// The call id of a pending record: a string of sane length or a whole number
// as its decimal text, else none.
std::optional<QString> pendingCallId(const nlohmann::json &record);
// The page arguments of a "callOffer" record; none when it must be dropped (no
// chat id, members of the wrong type or absurd size).
std::optional<CallArgs> incomingCallArgs(const nlohmann::json &offer);
// The page arguments of a "groupCallRing" record, under the same rules.
std::optional<GroupCallArgs> incomingGroupCallArgs(const nlohmann::json &ring);

} // namespace tivu
