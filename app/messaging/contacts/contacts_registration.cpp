/*
 * Registers the contact pages with the home screen: a floating button on the chats tab and three
 * drawer entries. It also sets the contactInfo and groupInfo callbacks that the conversation calls
 * to open info pages. Those callbacks find a navigator by walking up from the calling widget to
 * its nearest Page.
 */
#include "messaging/contacts/contacts_registration.h"

#include "messaging/chat/chat_targets.h"
#include "messaging/contacts/add_contact_screen.h"
#include "messaging/contacts/contact_info_screen.h"
#include "messaging/contacts/contact_texts.h"
#include "messaging/contacts/contacts_screen.h"
#include "messaging/contacts/group_info_screen.h"
#include "messaging/contacts/invite_screen.h"
#include "messaging/home/drawer_entries.h"
#include "messaging/home/home_access.h"
#include "messaging/home/home_tabs.h"
#include "ui/frame/navigator.h"
#include "ui/frame/page.h"

namespace tivu
{

namespace
{

// Returns the navigator of the nearest enclosing Page, starting with from itself. It returns null
// when from is null or no Page encloses it.
Navigator *navigatorOf(QWidget *from)
{
    for (QWidget *w = from; w; w = w->parentWidget())
        if (auto *page = qobject_cast<Page *>(w))
            return page->navigator();
    return nullptr;
}

} // namespace

void registerContactScreens()
{
    static bool done = false;
    // Stops a second call from registering the button and the drawer entries twice.
    if (done)
        return;
    done = true;
    registerHomeFab(HomeTab::Chats, QStringLiteral("person_add"), contacttexts::drawerContacts(),
                    pushOverHome<ContactsScreen>());
    // Seventh to ninth in the drawer's menu order.
    registerDrawerEntry(
        {QStringLiteral("contacts"), contacttexts::drawerContacts(), pushOverHome<ContactsScreen>()}, 7);
    registerDrawerEntry(
        {QStringLiteral("card_giftcard"), contacttexts::inviteFriend(), pushOverHome<InviteScreen>()}, 8);
    registerDrawerEntry(
        {QStringLiteral("qr_code_scanner"), contacttexts::drawerAddByQr(), pushOverHome<AddContactScreen>()},
        9);
    ChatTargets &targets = chatTargets();
    // If no Page encloses from, nothing opens.
    targets.contactInfo = [](QWidget *from, const Chat &chat) {
        if (Navigator *nav = navigatorOf(from))
            nav->push(new ContactInfoScreen(chat));
    };
    targets.groupInfo = [](QWidget *from, const Chat &chat, bool isChannel) {
        if (Navigator *nav = navigatorOf(from))
            nav->push(new GroupInfoScreen(chat, isChannel));
    };
}

} // namespace tivu
