/*
 * Lists the starred messages from the service's starredList as Starred rows and takes a message's
 * star away when its row's button is pressed. The rows are rebuilt whenever the service reports
 * that the Starred list changed, and also after a successful unstar. Each row keeps its message
 * pointer, so unstar acts on the message that row shows even if the list has changed since.
 */
#include "messaging/search/starred_screen.h"

#include "core/core_texts.h"
#include "core/service/sent_confirmation.h"
#include "core/service/tivu_service.h"
#include "core/shown_file_name.h"
#include "messaging/search/empty_block.h"
#include "messaging/search/result_list_model.h"
#include "messaging/search/result_list_view.h"
#include "messaging/search/search_texts.h"
#include "ui/scaffolds/offline_bar.h"

namespace tivu
{

StarredScreen::StarredScreen(QWidget *parent) : ListPage(searchtexts::starredTitle(), parent)
{
    setObjectName(QStringLiteral("StarredScreen"));
    setEmptyState(emptyBlock(QStringLiteral("star_outline"), searchtexts::noStarred(),
                             searchtexts::noStarredHint(), body()));
    _list = new ResultListView(body());
    _list->setObjectName(QStringLiteral("starredList"));
    setList(_list);
    connect(_list, &ResultListView::buttonClicked, this, &StarredScreen::unstar);
    // The first function loads the list; the second rebuilds the rows when a Starred change is
    // reported.
    followLists(
        ServiceDelta::Starred, [] { tivu().loadStarred(); }, [this] { rebuild(); });
}

QString StarredScreen::titleOf(const Msg &m)
{
    // An encrypted message shows a fixed text, a file shows its prefixed name, and otherwise the
    // text is shown.
    if (m.enc)
        return searchtexts::encryptedMessage();
    if (m.fileName())
        return coretexts::attachmentPrefix() + shownFileName(*m.fileName());
    return m.text;
}

QString StarredScreen::timeOf(const Msg &m)
{
    QString ts = m.ts.value_or(QString());
    // The first 'T' becomes a space and everything from the first '.' is cut, so a date-and-time
    // stamp loses its fractional seconds. A message with no stamp shows an empty time.
    const qsizetype t = ts.indexOf(QLatin1Char('T'));
    if (t >= 0)
        ts[t] = QLatin1Char(' ');
    const qsizetype dot = ts.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        ts.truncate(dot);
    return ts;
}

void StarredScreen::rebuild()
{
    const QList<MsgPtr> &items = tivu().starredList;
    QList<ResultRow> rows;
    rows.reserve(items.size());
    for (int i = 0; i < items.size(); ++i) {
        // Null entries are skipped, but ref still holds the entry's index in starredList.
        if (!items[i])
            continue;
        ResultRow r;
        r.kind = ResultRow::Kind::Starred;
        r.title = titleOf(*items[i]);
        r.subtitle = timeOf(*items[i]);
        r.ref = i;
        r.msg = items[i];
        rows << r;
    }
    const bool empty = rows.isEmpty();
    _list->listModel()->setRows(std::move(rows));
    showEmpty(empty);
}

void StarredScreen::unstar(int row)
{
    const ResultRow *r = _list->listModel()->rowAt(row);
    // A row without a message or a message id has nothing the server could unstar.
    if (!r || !r->msg || !r->msg->id)
        return;
    const MsgPtr m = r->msg;
    QList<MsgPtr> &items = tivu().starredList;
    // Offline the star stays on the server, so the row stays too.
    const bool out = commandGoesOut();
    tivu().star(*m->id, false);
    if (!out) {
        showOfflineBar(this);
        return;
    }
    // The message itself, wherever the list holds it now (or its copy of a newer reply).
    items.removeIf([&m](const MsgPtr &p) { return p && (p == m || p->id == m->id); });
    tivu()._noteLists(ServiceDelta::Starred);
    tivu().notifyListeners();
    rebuild();
}

} // namespace tivu
