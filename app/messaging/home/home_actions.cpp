#include "messaging/home/home_actions.h"

#include <algorithm>
#include <utility>

#include "messaging/home/home_access.h"
#include "messaging/home/home_pieces.h"
#include "messaging/home/home_texts.h"

namespace tivu
{

using PlacedAction = std::pair<int, HomeHeaderAction>;

static QList<PlacedAction> &registeredActions()
{
    static QList<PlacedAction> actions;
    return actions;
}

void registerHomeHeaderAction(HomeHeaderAction action, int position)
{
    registeredActions().append({position, std::move(action)});
}

QList<HomeHeaderAction> homeHeaderActions()
{
    QList<PlacedAction> placed{
        {2,
         {QStringLiteral("qr_code"), hometexts::myAddress(),
          [](HomeScreen &h) { _showAddress(homeWidget(h)); }}},
    };
    placed << registeredActions();
    std::stable_sort(placed.begin(), placed.end(),
                     [](const PlacedAction &a, const PlacedAction &b) { return a.first < b.first; });
    QList<HomeHeaderAction> out;
    for (const PlacedAction &p : std::as_const(placed))
        out << p.second;
    return out;
}

} // namespace tivu
