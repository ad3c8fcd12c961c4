#pragma once
// Fills the routes (ui/frame/routes.h) with the pages of every family: the one place
// where the families meet. The start-up fills them all; a test fills those of
// the families its pages open.
namespace tivu
{

// The home screen, the info, safety-code and story pages, the drawer's search,
// contacts and broadcast pages, and the assistant's conversation.
void installMessagingRoutes();
// The walkie-talkie and calls tabs, calls and the group call page, the map.
void installCallsRoutes();
// The workspace pages, the note editor, linked notes and the graph.
void installWorkspaceRoutes();
// The settings and the desktop link page.
void installSettingsRoutes();

// All of the above.
void installRoutes();

} // namespace tivu
