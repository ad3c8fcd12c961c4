#pragma once
// Where the home lists lead to pages that other screens provide. Each is the one
// place its target is reached from the lists; until a target exists, the step
// does only what needs no page.
#include <QList>

#include <functional>

#include "records/records.h"

class QWidget;

namespace tivu
{

// A conversation row or "Aç": asks for the chat's history and pushes the
// conversation page.
void openConversation(QWidget *from, const Chat &chat);

// The assistant row: pushes the assistant's conversation.
void openAssistant(QWidget *from);

// The status page's story rows, filled by the story screens: the viewer of a
// contact's stories, and the own row (its viewer, or the add sheet; longPress
// for a press-and-hold). Empty until the story screens are part of the program.
struct StoryTargets {
    std::function<void(QWidget *from, const QList<StatusItem> &items, bool mine)> viewer;
    std::function<void(QWidget *from, bool longPress)> own;
};
StoryTargets &storyTargets();

} // namespace tivu
