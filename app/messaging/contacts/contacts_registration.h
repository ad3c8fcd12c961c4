#pragma once
// Puts the contacts, invitation and info pages where the home screen and the
// conversation reach them: the chats page's floating button, three drawer
// entries and the conversation header's info pages. Called once at start.

namespace tivu
{

void registerContactScreens();

} // namespace tivu
