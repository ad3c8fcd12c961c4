#include "messaging/search/starred_screen.h"

#include "core/sent_confirmation.h"
#include "core/shown_file_name.h"
#include "core/tivu_service.h"
#include "messaging/search/empty_block.h"
#include "messaging/search/result_list_model.h"
#include "messaging/search/result_list_view.h"
#include "messaging/search/search_texts.h"
#include "ui/snack_host.h"

#include <QVBoxLayout>

namespace tivu
{

StarredScreen::StarredScreen(QWidget *parent) : Page(searchtexts::starredTitle(), parent)
{
    setObjectName(QStringLiteral("StarredScreen"));
    auto *col = new QVBoxLayout(body());
    col->setContentsMargins(0, 0, 0, 0);
    _empty = emptyBlock(QStringLiteral("star_outline"), searchtexts::noStarred(),
                        searchtexts::noStarredHint(), body());
    col->addWidget(_empty, 1);
    _list = new ResultListView(body());
    _list->setObjectName(QStringLiteral("starredList"));
    col->addWidget(_list, 1);
    connect(_list, &ResultListView::buttonClicked, this, &StarredScreen::unstar);
    connect(&tivu(), &TivuService::delta, this, [this](const ServiceDelta &what) {
        if (what.touchesList(ServiceDelta::Starred))
            rebuild();
    });
    tivu().loadStarred();
    rebuild();
}

QString StarredScreen::titleOf(const Msg &m)
{
    if (m.enc)
        return searchtexts::encryptedMessage();
    if (m.fileName())
        return searchtexts::filePrefix() + shownFileName(*m.fileName());
    return m.text;
}

QString StarredScreen::timeOf(const Msg &m)
{
    QString ts = m.ts.value_or(QString());
    const qsizetype t = ts.indexOf(QLatin1Char('T'));
    if (t >= 0)
        ts[t] = QLatin1Char(' ');
    const qsizetype dot = ts.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        ts.truncate(dot);
    return ts;
}

bool StarredScreen::isEmptyShown() const
{
    return _empty->isVisibleTo(body());
}

void StarredScreen::rebuild()
{
    const QList<MsgPtr> &items = tivu().starredList;
    QList<ResultRow> rows;
    rows.reserve(items.size());
    for (int i = 0; i < items.size(); ++i) {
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
    _empty->setVisible(empty);
    _list->setVisible(!empty);
}

void StarredScreen::unstar(int row)
{
    const ResultRow *r = _list->listModel()->rowAt(row);
    if (!r || !r->msg || !r->msg->id)
        return;
    const MsgPtr m = r->msg;
    QList<MsgPtr> &items = tivu().starredList;
    // Offline the star stays on the server, so the row stays too.
    const bool out = commandGoesOut();
    tivu().star(*m->id, false);
    if (!out) {
        const SentConfirmation bar = sentConfirmation(false, {}, 0);
        showSnack(this, bar.text, bar.ms);
        return;
    }
    // The message itself, wherever the list holds it now (or its copy of a newer reply).
    items.removeIf([&m](const MsgPtr &p) { return p && (p == m || p->id == m->id); });
    tivu()._noteLists(ServiceDelta::Starred);
    tivu().notifyListeners();
    rebuild();
}

} // namespace tivu
