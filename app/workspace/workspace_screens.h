#pragma once
// Puts the workspace pages where the rest of the app reaches them.
class QWidget;

namespace tivu
{

// Adds the "Notlar" drawer entry and the conversation header's graph page;
// call once at start, before the home screen.
void registerWorkspaceScreens();

// Pushes the notes board on the navigator holding from.
void openNotesBoard(QWidget *from);

} // namespace tivu
