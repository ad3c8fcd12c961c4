/*
 * Builds the bar from sentConfirmation, told whether commands go out, and shows it through
 * context's host.
 */
#include "ui/scaffolds/confirm_sent.h"

#include "core/service/sent_confirmation.h"
#include "ui/frame/snack_host.h"

namespace tivu
{

void confirmSent(const QWidget *context, const QString &text, int ms)
{
    const SentConfirmation c = sentConfirmation(commandGoesOut(), text, ms);
    showSnack(context, c.text, c.ms);
}

} // namespace tivu
