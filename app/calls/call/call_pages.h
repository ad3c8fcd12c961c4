#pragma once
// What the one-to-one and group call pages share with the calls tab and its
// watcher: the page counters behind inCall/inGroupCall and the time limits
// (the group call page opens through its route).
#include <QString>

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

// How long each stage of a call may take before the call ends; shortened by tests.
struct CallTimeouts {
    int noAnswerMs = 45000;     // an outgoing call nobody answers
    int connectMs = 30000;      // answered, but the connection never came up
    int noMediaMs = 15000;      // connected, but nothing arrives from the other side
    int disconnectedMs = 10000; // "disconnected" may still recover
    int ringMs = 60000;         // an incoming ring whose caller never ends it
    int mediaPollMs = 1000;     // how often the received media is counted
    int endShownMs = 2000;      // how long the reason of an end stays on the page
};
CallTimeouts &callTimeouts();

// A call page comes above every open dialog, sheet and menu of its window (the
// app lock stays above it). The dialogs come back when the last call page has gone.
void bringCallAbove(QWidget *page);

// What a call page says when the media layer let it down: the layer's text
// when a device did (it comes from the one table of media texts), else
// fallback, the page's own words for a failed connection.
QString callFailureText(const QString &mediaText, const QString &fallback);

} // namespace tivu
