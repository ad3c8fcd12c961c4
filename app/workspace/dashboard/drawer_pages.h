#pragma once
// The drawer entries of the dashboard, the timeline, the AI agents, the
// organisations and the plug-in apps.
namespace tivu
{

// Call once at start, before the home screen (registerWorkspaceScreens does).
void registerDrawerPages();

} // namespace tivu
