/*
 * One function-local static table, built on first call, shared app-wide.
 */
#include "messaging/chat/chat_targets.h"

namespace tivu
{

ChatTargets &chatTargets()
{
    static ChatTargets targets;
    return targets;
}

} // namespace tivu
