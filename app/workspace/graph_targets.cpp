/*
 * Keeps one shared WorkspaceTargets table, built on the first call and handed out by reference.
 */
#include "workspace/graph_targets.h"

namespace tivu
{

WorkspaceTargets &workspaceTargets()
{
    static WorkspaceTargets targets;
    return targets;
}

} // namespace tivu
