#include "core/service/sent_confirmation.h"

#include "core/app_snack.h"
#include "core/core_texts.h"
#include "core/service/tivu_service.h"

namespace tivu
{

bool commandGoesOut()
{
    // The same test the header's dot shows: without it the socket is gone or
    // not yet answering, and commands are dropped.
    return tivu().connected;
}

SentConfirmation sentConfirmation(bool wentOut, const QString &text, int ms)
{
    if (wentOut)
        return {text, ms};
    return {coretexts::offlineRetry(), kSnackDefault};
}

} // namespace tivu
