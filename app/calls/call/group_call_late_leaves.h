#pragma once
// Starts whose page went before the server named the call: the next
// "groupCallState" that no page holds answers the oldest of them, and is left
// at once, so the server keeps no participant that has gone. The server answers
// starts in order, so a later start's state is never taken.
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <nlohmann/json.hpp>

namespace tivu
{

class TivuService;

namespace groupcall
{

class LateLeaves : public QObject
{
public:
    static LateLeaves &of(TivuService &svc);
    void add();
    // Whether event is the answer to a start that has gone (and left it).
    bool claims(const nlohmann::json &event);

private:
    explicit LateLeaves(TivuService &svc);

    TivuService &_svc;
    int _waiting = 0;
    QStringList _claimed;
    QTimer _expiry;
};

} // namespace groupcall
} // namespace tivu
