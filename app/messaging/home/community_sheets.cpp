/*
 * Backs a community row's two sheets: one to pick a group to add, and one to confirm deleting the
 * community. Both send their change to the service only when the user picks an entry.
 */
#include "messaging/home/community_sheets.h"

#include "core/service/tivu_service.h"
#include "messaging/home/home_pieces.h"
#include "messaging/home/home_texts.h"
#include "ui/frame/overlay_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"

#include <QSet>

namespace tivu
{

Overlay *_addGroupToCommunity(QWidget *context, const Community &community)
{
    // Ids of the groups already in the community; candidates are the user's groups whose id is not
    // among them.
    QSet<qint64> inside;
    for (const Chat &g : community.groups)
        inside.insert(g.chatId);
    QList<Chat> candidates;
    for (const Chat &g : std::as_const(tivu().groups))
        if (!inside.contains(g.chatId))
            candidates << g;
    // With no candidate, only a snack is shown and the call returns null instead of a sheet.
    if (candidates.isEmpty()) {
        _soonSnack(context, hometexts::noGroupToAdd());
        return nullptr;
    }
    QList<SheetAction> rows;
    for (const Chat &g : std::as_const(candidates))
        rows << SheetAction{icon(QStringLiteral("groups")), g.name,
                            [cid = community.id, gid = g.chatId] { tivu().addToCommunity(cid, gid); },
                            palette::primary, false};
    // The sheet has no heading; it lists only the groups.
    return showActionSheet(OverlayHost::of(context), nullptr, rows);
}

Overlay *_confirmDeleteCommunity(QWidget *context, const Community &community)
{
    return confirmDestructive(OverlayHost::of(context),
                              hometexts::confirmDeleteCommunityTitle(community.name),
                              hometexts::confirmDeleteCommunityText(), scaffoldstexts::deleteAction(),
                              [id = community.id] { tivu().deleteCommunity(id); });
}

} // namespace tivu
