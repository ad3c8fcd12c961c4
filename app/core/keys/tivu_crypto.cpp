// Opening received messages, registering the device's public key and asking
// for missing group keys.
#include "core/service/tivu_service.h"

#include "core/core_texts.h"
#include "core/keys/chat_sealed.h"
#include "core/service/service_texts.h"
#include "e2e/e2e.h"

namespace tivu
{

TivuService::Decrypt TivuService::_decryptMsg(Msg &msg, const QString &chatKind, qint64 chatId)
{
    if (!msg.enc) {
        // A plain item where the chat would be sealed may come from anyone who can
        // inject frames, one that reads as the user's own and any file too (the
        // user's own texts and files to such a chat always go sealed): it is kept
        // marked, never drawn like a sealed one.
        msg.unsealed = isChatSealed(*this, chatKind, chatId);
        return Decrypt::Untouched;
    }
    // An attachment's sealing is its file's: an empty text beside it is no sealed text.
    if (msg.text.isEmpty() && (msg.fileUrl() || msg.fileName()))
        return Decrypt::Untouched;
    if (chatKind == QLatin1String("direct")) {
        // The echo of an own message opens with the same pair of keys.
        const std::optional<QString> plain = E2E::decrypt(msg.text, msg.nonce, pubkeys.value(chatId));
        if (plain) {
            msg.sealTag = E2E::sealedTextTag(msg.text);
            msg.text = *plain;
            return Decrypt::Opened;
        }
        msg.text = servicetexts::lockFailed();
        return Decrypt::Failed;
    }
    if (chatKind == QLatin1String("group")) {
        const std::optional<QString> plain = E2E::decGroup(chatId, msg.text, msg.nonce);
        if (plain) {
            msg.sealTag = E2E::sealedTextTag(msg.text);
            msg.text = *plain;
            return Decrypt::Opened;
        }
        if (E2E::hasGroupKey(chatId)) {
            msg.text = servicetexts::lockFailed();
            return Decrypt::Failed;
        }
        msg.text = servicetexts::lockAwaitingKey();
        return Decrypt::AwaitingKey;
    }
    return Decrypt::Untouched;
}

void TivuService::_verifyQuote(Msg &msg, const QHash<quint64, MsgPtr> &opened)
{
    // A quote carries the quoted message's text as it travelled: for a sealed
    // message its sealed form, which only this device could have opened.
    if (!msg.quoteText() || msg.quoteText()->isEmpty())
        return;
    if (const MsgPtr named = opened.value(E2E::sealedTextTag(*msg.quoteText()))) {
        msg.setQuoteText(named->text);
        return;
    }
    msg.setQuoteText(std::nullopt);
    msg.quoteUnverified = true;
}

void TivuService::uploadPubkey()
{
    const std::optional<QString> pub = E2E::myPublicKeyB64();
    if (!pub)
        return;
    _send(CmdBuilder("setPubkey").add("pubkey", *pub).cmd());
}

void TivuService::_ensureGroupKeys()
{
    for (const QList<Chat> *list : {&groups, &channels})
        for (const Chat &c : *list)
            if (!E2E::hasGroupKey(c.chatId))
                _send(CmdBuilder("groupKeyGet").add("chatId", c.chatId).cmd());
}

} // namespace tivu
