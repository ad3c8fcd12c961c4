/*
 * Shows the offline message as a snack, and saidOffline shows it whenever commandGoesOut() is
 * false, answering whether it did.
 */
#include "ui/scaffolds/offline_bar.h"

#include "core/service/sent_confirmation.h"
#include "ui/frame/snack_host.h"

namespace tivu
{

void showOfflineBar(const QWidget *context)
{
    const SentConfirmation bar = sentConfirmation(false, {}, 0);
    showSnack(context, bar.text, bar.ms);
}

bool saidOffline(const QWidget *context)
{
    if (commandGoesOut())
        return false;
    showOfflineBar(context);
    return true;
}

} // namespace tivu
