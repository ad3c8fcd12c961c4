#pragma once
// The rows of the search page, the starred list and the blocked list as one
// flat list: section headings, hits, starred messages, blocked people and
// room at the end. The painting delegate reads the rows straight from here, so
// a list of thousands costs only the rows in view.
#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "records/records.h"

namespace tivu
{

struct ResultRow {
    enum class Kind : quint8 {
        Section, // icon and title in the section's colour
        Hit,     // round avatar with an icon, title, optional one-line subtitle
        Starred, // star, a title of up to three lines, the time, a star button
        Blocked, // avatar with the block icon, title, the text button
        Spacer,  // empty room of `height` px
    };
    Kind kind = Kind::Spacer;
    QString title;
    QString subtitle;
    QString icon;  // icon-font name
    QColor color;  // section colour: heading, and the icon of its rows
    int ref = -1;  // index into the list the row was made from
    int group = 0; // which list ref points into (the search page's sections)
    // What the row acts on, kept with it: the service's lists may be replaced
    // before the page hears of it, and a position would then name another entry.
    MsgPtr msg;                                            // a starred message
    std::optional<QString> uid;                            // a blocked person
    std::shared_ptr<const UniversalSearchResults> results; // the reply ref points into
    int height = 0;

    // A Starred row's height at the width it was last measured at.
    mutable int measuredWidth = -1;
    mutable int measuredHeight = 0;
};

class ResultListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit ResultListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Replaces every row.
    void setRows(QList<ResultRow> rows);
    // Takes one row out (its neighbours keep their places on screen).
    void removeRowAt(int i);
    const QList<ResultRow> &rows() const { return _rows; }
    const ResultRow *rowAt(int i) const { return i >= 0 && i < _rows.size() ? &_rows[i] : nullptr; }
    // The first row of a kind with that title, -1 when none.
    int indexOf(ResultRow::Kind kind, const QString &title) const;

    static bool isInteractive(ResultRow::Kind k)
    {
        return k == ResultRow::Kind::Hit || k == ResultRow::Kind::Starred || k == ResultRow::Kind::Blocked;
    }

private:
    QList<ResultRow> _rows;
};

} // namespace tivu
