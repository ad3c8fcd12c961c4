/*
 * Shows the offline message bar, and lets a screen check before sending whether a command would go
 * out.
 */
#include "ui/offline_bar.h"

#include "core/sent_confirmation.h"
#include "ui/snack_host.h"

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
