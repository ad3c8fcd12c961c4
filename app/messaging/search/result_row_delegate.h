#pragma once
// Paints every kind of row of ResultListModel: search sections and hits,
// starred messages with their star button, blocked people with "Engeli
// kaldır". Only rows in view are painted; heights come from cached font
// measures, so laying out thousands of rows measures no text (except the
// wrapped titles of starred messages, measured once per width).
#include <QHash>
#include <QIcon>
#include <QStyledItemDelegate>

#include "messaging/search/result_list_model.h"

namespace tivu
{

class ResultRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kMaxStarredLines = 3;

    explicit ResultRowDelegate(ResultListModel *model, QObject *parent = nullptr);

    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &opt, const QModelIndex &index) const override;

    // The row's button (star, "Engeli kaldır") in a row drawn in rowRect; empty
    // for rows without one.
    QRect buttonRect(const ResultRow &row, const QRect &rowRect) const;
    // The lines a starred title shows at a text width: at most three, the last
    // one cut with an ellipsis when the text goes on.
    static QStringList titleLines(const QString &text, const QFont &font, int width);

Q_SIGNALS:
    void rowClicked(int row);
    void buttonClicked(int row);

protected:
    bool editorEvent(QEvent *e, QAbstractItemModel *model, const QStyleOptionViewItem &opt,
                     const QModelIndex &index) override;

private:
    struct Metrics {
        double scale = 0; // text scale the measures were taken at
        int titleH = 0, subH = 0, sectionH = 0, smallH = 0, buttonW = 0;
    };
    const Metrics &metrics() const;
    QIcon iconFor(const QString &name) const;
    int starredTextWidth(int rowWidth) const;
    void paintSection(QPainter &p, const QRect &r, const ResultRow &row) const;
    void paintHit(QPainter &p, const QRect &r, const ResultRow &row) const;
    void paintStarred(QPainter &p, const QRect &r, const ResultRow &row) const;
    void paintBlocked(QPainter &p, const QRect &r, const ResultRow &row) const;

    ResultListModel *_model;
    mutable Metrics _m;
    mutable QHash<QString, QIcon> _icons;
};

} // namespace tivu
