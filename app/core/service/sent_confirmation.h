#pragma once
// A confirmation only for what went out. Without a connection the service drops
// every command but chat texts, so a success text shown then would report a
// failure as success. Every screen that confirms a command it has just handed to
// the service asks here which bar to show: the screen's own text when the
// command went out, else the offline text. Screens call confirmSent
// (ui/confirm_sent.h), never showSnack, for such bars.
//
// Not for texts that go through the outbox (forwarding, broadcast, the
// assistant): those are queued, not dropped, and keep their own confirmations.
#include <QString>

namespace tivu
{

struct SentConfirmation {
    QString text;
    int ms = 0;
};

// Whether a command handed to the service now goes out (false: it is dropped).
bool commandGoesOut();

// text for ms when the command went out, else the offline text for the
// default bar duration.
SentConfirmation sentConfirmation(bool wentOut, const QString &text, int ms);

} // namespace tivu
