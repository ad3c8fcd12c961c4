/*
 * Decides by chat kind: a direct chat by the contact's key in state.pubkeys, a group by a held
 * group key, any other kind never.
 */
#include "core/keys/chat_sealed.h"

#include "core/service/tivu_state.h"
#include "e2e/e2e.h"

namespace tivu
{

bool isChatSealed(const TivuState &state, const QString &chatKind, qint64 chatId)
{
    if (chatKind == QLatin1String("direct"))
        return E2E::canSeal(state.pubkeys.value(chatId));
    if (chatKind == QLatin1String("group"))
        return E2E::hasGroupKey(chatId);
    return false;
}

} // namespace tivu
