/*
 * Shows the service's blocked list as result rows. Each row is titled by its entry's name or uid
 * and carries the uid that the unblock button sends. followLists is given loadBlocked as the
 * loader and rebuild as the row builder for Blocked deltas. A button click maps back to its row
 * and issues the unblock command, showing the offline bar when the command cannot go out.
 */
#include "messaging/contacts/blocked_list_screen.h"

#include "core/service/sent_confirmation.h"
#include "core/service/tivu_service.h"
#include "messaging/contacts/contact_texts.h"
#include "messaging/search/result_list_model.h"
#include "messaging/search/result_list_view.h"
#include "records/wire.h"
#include "ui/scaffolds/offline_bar.h"
#include "ui/style/scale.h"
#include "ui/widgets/plain_label.h"

namespace tivu
{

namespace
{

// A member that is a text or a whole number, in its text form; none otherwise.
std::optional<QString> idText(const nlohmann::json &entry, const char *key)
{
    // Anything but an object, such as an array or null, has no members to read.
    if (!entry.is_object())
        return std::nullopt;
    const auto it = entry.find(key);
    if (it == entry.end())
        return std::nullopt;
    // Booleans, floats, null, arrays and objects give none; an integer uid such as 42 is turned
    // into text through wire::textForm.
    if (it->is_string() || it->is_number_integer() || it->is_number_unsigned()) {
        QString t = wire::textForm(*it);
        // Empty text counts as absent, so an entry named "" falls back to its uid.
        if (!t.isEmpty())
            return t;
    }
    return std::nullopt;
}

} // namespace

BlockedListScreen::BlockedListScreen(QWidget *parent) : ListPage(contacttexts::blockedTitle(), parent)
{
    setObjectName(QStringLiteral("BlockedListScreen"));
    PlainLabel *empty = emptyNote(contacttexts::noBlocked(), body());
    empty->setObjectName(QStringLiteral("blockedEmpty"));
    empty->setPixelSize(kit::type::text);
    setEmptyState(empty);
    _list = new ResultListView(body());
    _list->setObjectName(QStringLiteral("blockedList"));
    setList(_list);
    connect(_list, &ResultListView::buttonClicked, this, &BlockedListScreen::unblock);
    followLists(
        ServiceDelta::Blocked, [] { tivu().loadBlocked(); }, [this] { rebuild(); });
}

QString BlockedListScreen::titleOf(const nlohmann::json &entry)
{
    if (std::optional<QString> name = idText(entry, "name"))
        return *name;
    if (std::optional<QString> uid = idText(entry, "uid"))
        return *uid;
    return QStringLiteral("?");
}

std::optional<QString> BlockedListScreen::uidOf(const nlohmann::json &entry)
{
    return idText(entry, "uid");
}

void BlockedListScreen::rebuild()
{
    const std::vector<nlohmann::json> &items = tivu().blocked;
    QList<ResultRow> rows;
    rows.reserve(qsizetype(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        ResultRow r;
        r.kind = ResultRow::Kind::Blocked;
        r.title = titleOf(items[i]);
        // The ref is the entry's index in tivu().blocked at the time of this rebuild.
        r.ref = int(i);
        // The uid may be none; unblock passes it on unchanged.
        r.uid = uidOf(items[i]);
        rows << r;
    }
    const bool empty = rows.isEmpty();
    _list->listModel()->setRows(std::move(rows));
    // The model gets the rows first; showEmpty then switches to the note only when there are none.
    showEmpty(empty);
}

void BlockedListScreen::unblock(int row)
{
    const ResultRow *r = _list->listModel()->rowAt(row);
    // An out-of-range row, or a row of another kind, is ignored.
    if (!r || r->kind != ResultRow::Kind::Blocked)
        return;
    // This is read before the command so it reflects this command. Offline, the list stays as it
    // is, so the bar explains why nothing changed.
    const bool out = commandGoesOut();
    tivu().unblockContact(r->uid);
    // Nothing would change on screen: say why.
    if (!out) {
        showOfflineBar(this);
    }
}

} // namespace tivu
