/*
 * Builds two community sheets on the overlay host of a given widget. One lists the service's
 * groups that are not yet in the community, and each row adds its group. The other confirms and
 * then deletes the community. Each returns the overlay it opens.
 */
#include "messaging/community_sheets.h"

#include "core/tivu_service.h"
#include "messaging/home_pieces.h"
#include "messaging/texts.h"
#include "ui/dialogs.h"
#include "ui/icons.h"
#include "ui/overlay_host.h"
#include "ui/palette.h"

#include <QSet>

namespace tivu
{

Overlay *_addGroupToCommunity(QWidget *context, const Community &community)
{
    // These are the chat ids already in the community, so each candidate group costs one set
    // lookup.
    QSet<qint64> inside;
    for (const Chat &g : community.groups)
        inside.insert(g.chatId);
    QList<Chat> candidates;
    for (const Chat &g : std::as_const(tivu().groups))
        if (!inside.contains(g.chatId))
            candidates << g;
    // When every group is already inside, or there are no groups at all, a snack says so and no
    // sheet opens.
    if (candidates.isEmpty()) {
        _soonSnack(context, texts::noGroupToAdd());
        return nullptr;
    }
    QList<SheetAction> rows;
    // Each row's action captures the two ids by value rather than the community object, so it can
    // run after the caller's reference is gone.
    for (const Chat &g : std::as_const(candidates))
        rows << SheetAction{icon(QStringLiteral("groups")), g.name,
                            [cid = community.id, gid = g.chatId] { tivu().addToCommunity(cid, gid); },
                            palette::primary, false};
    return showActionSheet(OverlayHost::of(context), nullptr, rows);
}

Overlay *_confirmDeleteCommunity(QWidget *context, const Community &community)
{
    // The community id is captured by value, and deletion happens only from the confirm action.
    return confirmDestructive(OverlayHost::of(context), texts::confirmDeleteCommunityTitle(community.name),
                              texts::confirmDeleteCommunityText(), texts::deleteButton(),
                              [id = community.id] { tivu().deleteCommunity(id); });
}

} // namespace tivu
