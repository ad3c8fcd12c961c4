/*
 * A flat list model over ResultRow values. It shows each row's title and subtitle, enables only
 * rows whose kind is interactive, and replaces or removes rows inside the matching begin and end
 * signals so attached views stay in step.
 */
#include "messaging/search/result_list_model.h"

#include <utility>

namespace tivu
{

ResultListModel::ResultListModel(QObject *parent) : QAbstractListModel(parent) {}

int ResultListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent asks for children, and a flat list has none, so the answer is zero.
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant ResultListModel::data(const QModelIndex &index, int role) const
{
    const ResultRow *r = rowAt(index.row());
    if (!r)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return r->title;
    case Qt::AccessibleDescriptionRole:
        return r->subtitle;
    default:
        return {};
    }
}

Qt::ItemFlags ResultListModel::flags(const QModelIndex &index) const
{
    const ResultRow *r = rowAt(index.row());
    // Out-of-range rows and non-interactive kinds get no flags, so views cannot select or click
    // them.
    if (!r || !isInteractive(r->kind))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void ResultListModel::setRows(QList<ResultRow> rows)
{
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
}

void ResultListModel::removeRowAt(int i)
{
    // Out-of-range indexes return before any signal, so views never see a removal that did not
    // happen.
    if (i < 0 || i >= _rows.size())
        return;
    beginRemoveRows({}, i, i);
    _rows.removeAt(i);
    endRemoveRows();
}

int ResultListModel::indexOf(ResultRow::Kind kind, const QString &title) const
{
    // Linear search returning the first row matching both kind and exact title, or -1 when there
    // is none.
    for (int i = 0; i < _rows.size(); ++i)
        if (_rows[i].kind == kind && _rows[i].title == title)
            return i;
    return -1;
}

} // namespace tivu
