#pragma once
// The rows of a home list (chats, groups, status) as one flat, keyed list.
// setRows() is the rebuild of a whole list: it compares the new rows with the
// shown ones by key, so unchanged rows stay, a changed preview or counter is
// one dataChanged, and only a run of rows that really came or went is removed
// or inserted. Between rebuilds a message touches only the rows of its chat:
// the model keeps an index from row key and from chat key to position, so
// finding and replacing those rows (updateRow) costs the same for ten rows or
// ten thousand.
#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>

#include "records/records.h"

namespace tivu
{

// What a home row shows. The comparison is the compiler's, so a field added
// here is compared too: a row whose look changed is always repainted.
struct HomeRowLook {
    enum class Kind : quint8 {
        Chat,      // a conversation (contact, group, channel)
        Assistant, // the assistant row on top of the chats
        Community, // an expandable community
        Action,    // an icon and a coloured label ("Bu topluluğa grup ekle")
        Status,    // a story row with a ring avatar
        Section,   // upper-case teal section label
        Heading,   // small muted heading
        Note,      // muted message text ("Eşleşen sohbet yok.")
        Divider,   // a 1 px line
        Spacer,    // empty room of `height` px
    };
    // What a click on the row does; the page acts on it.
    enum class Act : quint8 {
        None,
        OpenChat,
        OpenAssistant,
        ToggleCommunity,
        AddToCommunity,
        DeleteCommunity,
        OwnStatus,
        StoryGroup
    };

    Kind kind = Kind::Spacer;
    Act act = Act::None;
    QString title;
    QString avatarName; // empty: the title
    QString subtitle;
    int badge = 0;
    QColor color;          // avatar; label colour of actions; invalid: default
    QColor colorEnd;       // second avatar colour: a left-to-right gradient
    QString icon;          // icon-font name drawn instead of the letter
    QString chip;          // small chip after the title
    bool more = false;     // a "more" button at the end
    bool expanded = false; // communities
    bool ringSeen = false; // status rows: every story seen
    bool hasStories = false;
    int height = 0;                // spacers
    int padTop = 0, padBottom = 0; // notes and headings
    bool centred = false;          // notes
    bool isChannel = false;
    QString ref; // community id, story owner

    bool operator==(const HomeRowLook &) const = default;
};

struct HomeRow : HomeRowLook {
    QString key; // unique within a list
    // The conversation the row refers to.
    Chat chat;

    // Same look (the refs follow the key).
    bool sameLook(const HomeRow &o) const;
};

class ChatListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum ExtraRole {
        KindRole = Qt::UserRole + 100, // int (HomeRow::Kind)
        KeyRole,                       // QString
        ExpandedRole,                  // bool
        RingSeenRole,                  // bool
        HasStoriesRole,                // bool
        HeightRole,                    // int
        PadTopRole,
        PadBottomRole,
        CentredRole,
        ActionColorRole, // QColor
    };

    explicit ChatListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setRows(QList<HomeRow> rows);
    const QList<HomeRow> &rows() const { return _rows; }
    const HomeRow *rowAt(int i) const { return i >= 0 && i < _rows.size() ? &_rows[i] : nullptr; }
    int indexOfKey(const QString &key) const;
    // Positions of the conversation rows of one chat key (a group can be listed
    // twice: in its community and under the groups), in list order.
    QList<int> rowsOfChat(const QString &chatKey) const;
    // Replaces the row at i, keeping its key; signals only when it looks different.
    bool updateRow(int i, HomeRow row);
    // Whether the change being signalled left the row's height as it was.
    bool lastChangeKeptHeight() const { return _keptHeight; }
    // Starts the counts of lastStats() for a run of updateRow calls.
    void beginUpdates() { _last = {}; }
    // Rows whose text, counter or look is shown (not spacers, dividers).
    static bool isInteractive(HomeRow::Kind k);

    // What the last setRows did, for tests and benchmarks.
    struct Stats {
        int removed = 0;
        int inserted = 0;
        int changed = 0;
    };
    Stats lastStats() const { return _last; }

private:
    QIcon iconFor(const QString &name) const;

    void _reindex();

    QList<HomeRow> _rows;
    QHash<QString, int> _byKey;
    QMultiHash<QString, int> _byChat; // chat key -> conversation rows
    Stats _last;
    bool _keptHeight = false;
    mutable QHash<QString, QIcon> _icons;
};

} // namespace tivu
