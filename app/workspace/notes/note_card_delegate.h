#pragma once
// Paints one card of the notes board: its colour, the pin, up to two title
// lines, up to ten body lines and the chips (attachments, tags). A card is
// laid out once per column width and kept until its note changes, so a new
// list or a filter measures only the cards it has not seen.
#include "records/records.h"

#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>

#include <memory>

namespace tivu
{

class NoteCardModel;

class NoteCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    struct Chip {
        QString text;
        QRect rect; // inside the card
        bool tag = false;
    };
    // What a card draws, for one width and the note's contents.
    struct Layout {
        QString titleText, bodyText, color;
        bool pinned = false;
        QStringList tags;
        qsizetype fileCount = 0;
        QStringList title, body; // the lines drawn
        int titleTop = 0, bodyTop = 0;
        QList<Chip> chips;
        int height = 0;
        bool same(const Note &n) const;
    };

    explicit NoteCardDelegate(const NoteCardModel *model, QObject *parent = nullptr);

    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &opt, const QModelIndex &index) const override;

    // The card of n at a card width in a view's font, laid out when not kept.
    const Layout &layoutOf(const Note &n, int width, const QFont &font) const;
    // The kept layout when it still fits n at that width and font; else null.
    const Layout *keptLayout(const Note &n, int width, const QFont &font) const;

private:
    void useMeasures(int width, const QFont &font) const;

    const NoteCardModel *_model;
    mutable QHash<qint64, std::shared_ptr<Layout>> _kept;
    mutable int _width = -1;
    mutable QFont _font, _titleFont, _chipFont;
};

} // namespace tivu
