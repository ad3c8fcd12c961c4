/*
 * Keeps the home list's rows, serves them to the row delegate through roles, and applies changes
 * with the fewest model signals. setRows finds the common prefix and suffix by key, removes and
 * inserts only the middle run, then signals look changes in runs. updateRow replaces a single row
 * and raises a flag for the duration of its dataChanged, which the view reads to skip a full
 * relayout. _byKey and _byChat are rebuilt after every setRows.
 */
#include "messaging/home/chat_list_model.h"

#include "messaging/home/home_style.h"
#include "ui/style/icons.h"
#include "ui/widgets/chat_row_delegate.h"

#include <algorithm>

namespace tivu
{

bool HomeRow::sameLook(const HomeRow &o) const
{
    // The row's menu names the chat by its own name.
    return static_cast<const HomeRowLook &>(*this) == o && chat.name == o.chat.name;
}

ChatListModel::ChatListModel(QObject *parent) : QAbstractListModel(parent) {}

int ChatListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

bool ChatListModel::isInteractive(HomeRow::Kind k)
{
    using K = HomeRow::Kind;
    // Section, Heading, Note, Divider and Spacer are left out, so flags() gives those rows no
    // flags and they cannot be selected or clicked.
    return k == K::Chat || k == K::Assistant || k == K::Community || k == K::Action || k == K::Status;
}

Qt::ItemFlags ChatListModel::flags(const QModelIndex &index) const
{
    const HomeRow *r = rowAt(index.row());
    if (!r || !isInteractive(r->kind))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QIcon ChatListModel::iconFor(const QString &name) const
{
    // Each icon name is built once, tinted with the fill colour, and reused from the mutable cache
    // on later paints.
    auto it = _icons.find(name);
    if (it == _icons.end())
        it = _icons.insert(name, icon(name, home_style::iconOnFill));
    return *it;
}

QVariant ChatListModel::data(const QModelIndex &index, int role) const
{
    const HomeRow *r = rowAt(index.row());
    if (!r)
        return {};
    using D = ChatRowDelegate;
    switch (role) {
    case D::TitleRole:
        return r->title;
    case D::SubtitleRole:
        return r->subtitle;
    case D::BadgeCountRole:
        return r->badge;
    case D::AvatarNameRole:
        // An empty avatar name falls back to the title, matching the field's rule.
        return r->avatarName.isEmpty() ? r->title : r->avatarName;
    case D::AvatarColorRole:
        // An invalid colour becomes a null QVariant, so the delegate uses its default colour.
        return r->color.isValid() ? QVariant(r->color) : QVariant();
    case D::AvatarColorEndRole:
        return r->colorEnd.isValid() ? QVariant(r->colorEnd) : QVariant();
    case D::AvatarIconRole:
        return r->icon.isEmpty() ? QVariant() : QVariant(iconFor(r->icon));
    case D::TitleChipRole:
        return r->chip.isEmpty() ? QVariant() : QVariant(r->chip);
    case D::ShowMoreRole:
        return r->more;
    case Qt::AccessibleTextRole:
        return r->title;
    case KindRole:
        return int(r->kind);
    case KeyRole:
        return r->key;
    case ExpandedRole:
        return r->expanded;
    case RingSeenRole:
        return r->ringSeen;
    case HasStoriesRole:
        return r->hasStories;
    case HeightRole:
        return r->height;
    case PadTopRole:
        return r->padTop;
    case PadBottomRole:
        return r->padBottom;
    case CentredRole:
        return r->centred;
    case ActionColorRole:
        return r->color.isValid() ? QVariant(r->color) : QVariant();
    default:
        return {};
    }
}

int ChatListModel::indexOfKey(const QString &key) const
{
    return _byKey.value(key, -1);
}

QList<int> ChatListModel::rowsOfChat(const QString &chatKey) const
{
    // QMultiHash returns values in no set order, so they are sorted to give list order.
    QList<int> out = _byChat.values(chatKey);
    std::sort(out.begin(), out.end());
    return out;
}

bool ChatListModel::updateRow(int i, HomeRow row)
{
    if (i < 0 || i >= _rows.size())
        return false;
    HomeRow &old = _rows[i];
    // An identical look returns false and emits nothing.
    if (old.sameLook(row))
        return false;
    // The key (and so the indexes) stay what they were.
    row.key = old.key;
    // Height counts as kept only when the kind is unchanged and is one of the five interactive
    // kinds.
    const bool fixedHeight =
        old.kind == row.kind && (row.kind == HomeRow::Kind::Chat || row.kind == HomeRow::Kind::Assistant ||
                                 row.kind == HomeRow::Kind::Community || row.kind == HomeRow::Kind::Status ||
                                 row.kind == HomeRow::Kind::Action);
    old = std::move(row);
    ++_last.changed;
    const QModelIndex at = index(i);
    // The flag is true only while the signal is emitted, so the view's dataChanged reads it
    // synchronously and it is false again for any later signal, including those from setRows.
    _keptHeight = fixedHeight;
    Q_EMIT dataChanged(at, at);
    _keptHeight = false;
    return true;
}

void ChatListModel::_reindex()
{
    _byKey.clear();
    _byChat.clear();
    _byKey.reserve(_rows.size());
    for (int i = 0; i < _rows.size(); ++i) {
        const HomeRow &r = _rows[i];
        _byKey.insert(r.key, i);
        if (r.kind == HomeRow::Kind::Chat)
            _byChat.insert(r.chat.key(), i);
    }
}

void ChatListModel::setRows(QList<HomeRow> rows)
{
    _last = {};
    const qsizetype n = _rows.size();
    const qsizetype m = rows.size();
    qsizetype pre = 0;
    // Length of the run of equal keys at the front of the old and new lists.
    while (pre < n && pre < m && _rows[pre].key == rows[pre].key)
        ++pre;
    qsizetype suf = 0;
    // Bounded by n - pre and m - pre so that the suffix never overlaps the prefix. For example,
    // old A B C D and new A X D give pre 1 and suf 1.
    while (suf < n - pre && suf < m - pre && _rows[n - 1 - suf].key == rows[m - 1 - suf].key)
        ++suf;

    // Rows kept on both sides whose look changed, in new indexing.
    QList<qsizetype> changed;
    // Prefix rows have the same index in both lists; suffix rows are recorded at their new
    // positions. The list therefore comes out ascending.
    for (qsizetype i = 0; i < pre; ++i)
        if (!_rows[i].sameLook(rows[i]))
            changed << i;
    for (qsizetype j = 0; j < suf; ++j)
        if (!_rows[n - suf + j].sameLook(rows[m - suf + j]))
            changed << m - suf + j;

    const qsizetype oldMid = n - pre - suf;
    const qsizetype newMid = m - pre - suf;
    // Continuing the example: oldMid 2 removes B and C at rows 1 to 2, and newMid 1 then inserts X
    // at row 1.
    if (oldMid > 0) {
        beginRemoveRows({}, int(pre), int(pre + oldMid - 1));
        // Only the middle run is removed, so between begin and end the model holds exactly the
        // rows the removal describes.
        _rows.remove(pre, oldMid);
        endRemoveRows();
        _last.removed = int(oldMid);
    }
    if (newMid > 0) {
        beginInsertRows({}, int(pre), int(pre + newMid - 1));
        // The whole new list goes in inside the insertion. Kept rows take their new content here,
        // and their look changes are signalled below.
        _rows = std::move(rows);
        endInsertRows();
        _last.inserted = int(newMid);
    } else {
        _rows = std::move(rows);
    }

    // Positions of the suffix rows may have moved, so both indexes are rebuilt from scratch.
    _reindex();

    // One signal per run of neighbouring changed rows.
    _last.changed = int(changed.size());
    // For example, changed rows 0, 1 and 4 give two signals: one for 0 to 1 and one for 4 alone.
    for (qsizetype i = 0; i < changed.size();) {
        qsizetype j = i;
        while (j + 1 < changed.size() && changed[j + 1] == changed[j] + 1)
            ++j;
        Q_EMIT dataChanged(index(int(changed[i])), index(int(changed[j])));
        i = j + 1;
    }
}

} // namespace tivu
