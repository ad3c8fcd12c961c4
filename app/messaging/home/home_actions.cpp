/*
 * Lists the header's icon actions in order: search, only when its route is filled, opening its
 * page from the screen; then the user's address dialog, which is always present and always last.
 */
#include "messaging/home/home_actions.h"

#include "messaging/home/home_access.h"
#include "messaging/home/home_pieces.h"
#include "messaging/home/home_texts.h"
#include "messaging/search/search_texts.h"
#include "ui/frame/routes.h"

namespace tivu
{

QList<HomeHeaderAction> homeHeaderActions()
{
    QList<HomeHeaderAction> out;
    if (const MenuRoute &search = routes().search)
        out << HomeHeaderAction{QStringLiteral("search"), searchtexts::searchAction(), fromHome(search.open)};
    out << HomeHeaderAction{QStringLiteral("qr_code"), hometexts::myAddress(),
                            [](HomeScreen &h) { _showAddress(homeWidget(h)); }};
    return out;
}

} // namespace tivu
