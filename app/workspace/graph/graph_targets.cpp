/*
 * Holds two process-wide hooks as function-local statics, so every caller gets the same object,
 * built on first use.
 */
#include "workspace/graph/graph_targets.h"

namespace tivu
{

WorkspaceTargets &workspaceTargets()
{
    static WorkspaceTargets targets;
    return targets;
}

std::function<bool(QWidget *from, qint64 noteId)> &graphNoteOpener()
{
    static std::function<bool(QWidget *, qint64)> opener;
    return opener;
}

} // namespace tivu
