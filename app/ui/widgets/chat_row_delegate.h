#pragma once
// Paints one conversation row of a QListView from model roles, so long lists
// need no widget per row: avatar (letter or icon on a colour), title (with an
// optional chip), one-line subtitle, trailing text (time), unread badge and an
// optional "more" button.
#include <QIcon>
#include <QStyledItemDelegate>

namespace tivu
{

class ChatRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum Role {
        TitleRole = Qt::DisplayRole,     // QString
        SubtitleRole = Qt::UserRole + 1, // QString, one line, elided
        TrailingRole,                    // QString, top right (time)
        BadgeCountRole,                  // int; badgeText() rules
        AvatarNameRole,                  // QString; its initial is drawn; TitleRole when absent
        AvatarColorRole,                 // QColor; teal when absent
        AvatarColorEndRole,              // QColor; makes the circle a left-to-right gradient
        AvatarIconRole,                  // QIcon drawn white instead of the letter
        TitleChipRole,                   // QString; small teal chip after the title
        ShowMoreRole,                    // bool; a "more" button at the end of the row
        SubtitleColorRole,               // QColor; muted when absent
    };

    static constexpr int kRowHeight = 70; // least row height; larger text makes rows taller

    explicit ChatRowDelegate(QObject *parent = nullptr);

    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &opt, const QModelIndex &index) const override;

    // Where the "more" button of a row in rect lies.
    static QRect moreRect(const QRect &rowRect);
    // The avatar of a row in rect, and the line its title is drawn in: above
    // the subtitle, or centred on the avatar when the row has none.
    static QRectF avatarRect(const QRect &rowRect);
    static QRect titleLine(const QRect &rowRect, bool withSubtitle);

Q_SIGNALS:
    // A left click on the row outside its "more" button. Use this rather than
    // QListView::clicked, which also fires for clicks on the button.
    void rowClicked(const QModelIndex &index);
    void moreClicked(const QModelIndex &index);

protected:
    bool editorEvent(QEvent *e, QAbstractItemModel *model, const QStyleOptionViewItem &opt,
                     const QModelIndex &index) override;

private:
    mutable QIcon _moreIcon;
};

} // namespace tivu
