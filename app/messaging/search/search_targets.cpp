/*
 * Gives the single SearchTargets, made on first use.
 */
#include "messaging/search/search_targets.h"

namespace tivu
{

SearchTargets &searchTargets()
{
    static SearchTargets targets;
    return targets;
}

} // namespace tivu
