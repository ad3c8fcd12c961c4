#pragma once
// The one question before the first text, file or call to a verified contact
// whose key changed since it was verified.
#include <functional>

#include "records/records.h"

class QWidget;

namespace tivu
{

class Overlay;

// Runs go at once, or asks first when the contact's key changed since it was
// verified: "Devam et" runs it (and the question is not asked again),
// "Vazgeç" sends nothing. Returns the question when one is shown.
Overlay *afterKeyCheck(QWidget *context, const Chat &chat, std::function<void()> go);

} // namespace tivu
