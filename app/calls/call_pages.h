#pragma once
// What the one-to-one and group call pages share with the calls tab and its
// watcher: the page counters behind inCall/inGroupCall and the opener of the
// group call page (filled by the group call page when it exists).
#include <QString>

#include <functional>

class QWidget;

namespace tivu
{

// Held by every live call page. inCall/inGroupCall stay true while at least
// one page of their kind exists, so closing one of two never clears the flag
// under the other.
class LiveCallPage
{
public:
    explicit LiveCallPage(bool group);
    ~LiveCallPage();
    LiveCallPage(const LiveCallPage &) = delete;
    LiveCallPage &operator=(const LiveCallPage &) = delete;

private:
    bool _group;
};

int liveCallPages();
int liveGroupCallPages();

struct GroupCallArgs {
    bool outgoing = false;
    qint64 groupId = 0;
    QString groupName;
    bool video = false;
    // Empty for an outgoing call (the server makes the id).
    QString callId;
};

// Pushes a group call page on the root stack; empty until the group call page
// registers itself.
std::function<void(QWidget *from, const GroupCallArgs &args)> &groupCallOpener();

} // namespace tivu
