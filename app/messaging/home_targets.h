#pragma once
// Where the home lists lead to pages that other screens provide. Each is the one
// place its target is reached from the lists; until a target exists, the step
// does only what needs no page.
#include <QList>

#include <optional>

#include "core/records.h"

class QWidget;

namespace tivu
{

// A conversation row or "Aç": asks for the chat's history and pushes the
// conversation page.
void openConversation(QWidget *from, const Chat &chat);

// The assistant row; no assistant screen yet.
void openAssistant(QWidget *from);
// The preview of the assistant's last message, once the assistant keeps one.
std::optional<QString> assistantPreview();

} // namespace tivu
