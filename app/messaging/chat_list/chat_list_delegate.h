#pragma once
// Paints every kind of home-list row (see HomeRow::Kind): conversation rows
// through the kit's row delegate, the rest (sections, notes, communities'
// arrows, action rows, story rows with their ring) here.
#include "ui/widgets/chat_row_delegate.h"

namespace tivu
{

class ChatListDelegate : public ChatRowDelegate
{
    Q_OBJECT
public:
    explicit ChatListDelegate(QObject *parent = nullptr);

    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &opt, const QModelIndex &index) const override;

    // The story avatar: a 48 px ring (grey when all seen, teal otherwise) around an
    // inner circle with the initial; without stories a teal circle with the icon.
    static void paintRingAvatar(QPainter &p, const QRectF &r, const QString &name, bool allSeen,
                                bool hasStories, const QIcon &icon);

private:
    void paintAction(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const;
    void paintStatus(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const;
};

} // namespace tivu
