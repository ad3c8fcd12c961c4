#pragma once
// The assistant's globals, created on first use and never released.
namespace tivu
{

class ChatController;
class MessageManager;
class _TivuQiroTransport;

// The assistant's conversation store.
MessageManager &qiroManager();
// The transport over the service's chat "ai:0"; made with the controller.
_TivuQiroTransport &_qiroTransport();
// The controller over a connector of _qiroTransport() and qiroManager().
ChatController &qiroController();

// Start step, right after the settings store has loaded: reads the stored
// conversation, then makes the transport and the controller, so a reply that
// arrives before the assistant screen is first opened still reaches the store.
void assistantStartup();

} // namespace tivu
