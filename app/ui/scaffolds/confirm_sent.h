#pragma once
// The kit's one way to confirm a command a screen has just sent (see
// core/sent_confirmation.h): call the command, then confirmSent with the
// screen's text and duration. Offline the bar says the command was not sent.
#include <QString>

class QWidget;

namespace tivu
{

void confirmSent(const QWidget *context, const QString &text, int ms);

} // namespace tivu
