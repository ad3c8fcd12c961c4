/*
 * Puts an action behind the service's key-change question. When the service does not ask before
 * sending to this chat, go runs at once. Otherwise a dialog opens whose filled button records the
 * confirmation with the service and then runs go, while cancel runs nothing.
 */
#include "messaging/chat/key_change_gate.h"

#include <QPointer>
#include <QWidget>

#include "core/service/tivu_service.h"
#include "messaging/chat/chat_texts.h"
#include "ui/frame/overlay_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/scaffolds_texts.h"

namespace tivu
{

Overlay *afterKeyCheck(QWidget *context, const Chat &chat, std::function<void()> go)
{
    if (!tivu().asksBeforeSend(chat)) {
        go();
        return nullptr;
    }
    // Without a place to ask, nothing goes.
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        return nullptr;
    // The dialog can outlive the context widget. The confirmation is recorded either way, but go
    // runs only while the context still exists.
    QPointer<QWidget> ctx(context);
    return showDialog(host, chattexts::keyChangedTitle(), chattexts::keyChangedAsk(chat.name),
                      {DialogButton(scaffoldstexts::cancelAction()).asDefault(),
                       DialogButton(chattexts::keyChangedGoOn(), DialogButton::Role::Filled, [ctx, chat, go] {
                           tivu().sendConfirmed(chat);
                           if (ctx)
                               go();
                       })});
}

} // namespace tivu
