#pragma once
// The sheet of who has seen one of the user's stories. It asks the server and
// fills in when the answer for that story arrives.
#include <QtGlobal>

class QWidget;

namespace tivu
{

class Overlay;

Overlay *showViewersSheet(QWidget *from, qint64 storyId);

} // namespace tivu
