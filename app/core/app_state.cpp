/*
 * Storage and start values of the process-wide flags.
 */
#include "core/app_state.h"

namespace tivu
{

bool appInForeground = true;
std::optional<QString> openChatKey;
bool inCall = false;
bool inGroupCall = false;

} // namespace tivu
