#include "assistant/qiro_globals.h"

#include <QTimer>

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
        // The conversation belongs to the account: signed out or deleted, it
        // does not stay for the next one on this device.
        QObject::connect(&tivu(), &TivuService::sessionEnded, m, &MessageManager::forget);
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
    static ChatController *instance = [] {
        auto *c = new ChatController(*connector, qiroManager());
        QObject::connect(&tivu(), &TivuService::sessionEnded, c, &ChatController::forget);
        return c;
    }();
    return *instance;
}

void assistantStartup()
{
    qiroManager().load();
    ChatController &c = qiroController();
    // Once the start step is over the identity and the outbox are known, and
    // the messages left sending by the last run can be settled.
    QTimer::singleShot(0, &c, &ChatController::resumeStored);
}

} // namespace tivu
