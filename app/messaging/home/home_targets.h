#pragma once
// Where the home lists lead: the conversation and the assistant, each reached
// from the lists through the one function here.
#include "records/records.h"

class QWidget;

namespace tivu
{

// A conversation row or "Aç": asks for the chat's history and pushes the
// conversation page.
void openConversation(QWidget *from, const Chat &chat);

// The assistant row: pushes the assistant's conversation.
void openAssistant(QWidget *from);

} // namespace tivu
