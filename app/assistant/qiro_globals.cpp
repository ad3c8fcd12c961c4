#include "assistant/qiro_globals.h"

#include "assistant/chat_controller.h"
#include "assistant/message_manager.h"
#include "assistant/tivu_qiro_transport.h"
#include "core/tivu_service.h"

namespace tivu
{

MessageManager &qiroManager()
{
    static MessageManager *instance = [] {
        auto *m = new MessageManager;
        // A deleted account's conversation does not stay on the device.
        QObject::connect(&tivu(), &TivuService::accountForgotten, m, &MessageManager::forget);
        return m;
    }();
    return *instance;
}

_TivuQiroTransport &_qiroTransport()
{
    static _TivuQiroTransport *instance = new _TivuQiroTransport(tivu());
    return *instance;
}

ChatController &qiroController()
{
    static QiroConnector *connector = new QiroConnector(_qiroTransport());
    static ChatController *instance = new ChatController(*connector, qiroManager());
    return *instance;
}

void assistantStartup()
{
    qiroManager().load();
    qiroController();
}

} // namespace tivu
