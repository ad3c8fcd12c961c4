#include "calls/call_pages.h"

#include "core/app_state.h"

namespace tivu
{

namespace
{
int g_calls = 0;
int g_groupCalls = 0;
} // namespace

LiveCallPage::LiveCallPage(bool group) : _group(group)
{
    if (_group)
        inGroupCall = ++g_groupCalls > 0;
    else
        inCall = ++g_calls > 0;
}

LiveCallPage::~LiveCallPage()
{
    if (_group)
        inGroupCall = --g_groupCalls > 0;
    else
        inCall = --g_calls > 0;
}

int liveCallPages()
{
    return g_calls;
}
int liveGroupCallPages()
{
    return g_groupCalls;
}

std::function<void(QWidget *, const GroupCallArgs &)> &groupCallOpener()
{
    static std::function<void(QWidget *, const GroupCallArgs &)> opener;
    return opener;
}

} // namespace tivu
