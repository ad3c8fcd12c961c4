/*
 * Measures and paints the cards of the notes board for a NoteCardModel. sizeHint and paint both go
 * through layoutOf. It returns the layout kept under the note's id while Layout::same still
 * matches the note and the width and font are unchanged; otherwise it wraps title, body and chips
 * into a new Layout and stores it. useMeasures drops every kept layout when the width or font
 * changes and derives the bold title font and the smaller chip font. paint draws only what the
 * Layout holds, shifted to the item's rect.
 */
#include "workspace/notes/note_card_delegate.h"

#include "ui/scaffolds/row_list.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/text_wrap.h"
#include "workspace/notes/note_card_model.h"
#include "workspace/notes/notes_logic.h"
#include "workspace/workspace_style.h"

#include <QPainter>

namespace tivu
{

namespace
{

constexpr int kPadX = kit::space::sm, kPadTop = kit::space::s, kPadBottom = kit::space::sm,
              kGap = kit::space::xxs;

// Up to max lines of width w; a text running longer ends its last line in "…".
QStringList lines(const QString &text, const QFont &font, int w, int max)
{
    // wrapLines yields at most max spans; end tracks where the last one stops in text.
    QStringList out;
    int end = 0;
    for (const kit::LineSpan &line : kit::wrapLines(text, font, w, max)) {
        out << text.mid(line.start, line.length);
        end = line.start + line.length;
    }
    // When text remains past the last span, it is joined to the last line with its breaks
    // flattened and cut to w. For example, with max 2 and five lines of text, line two ends in
    // "…".
    if (!out.isEmpty() && end < text.size()) {
        QString last = out.last() + text.mid(end);
        last.replace(QLatin1Char('\n'), QLatin1Char(' '));
        out.last() = QFontMetrics(font).elidedText(last, Qt::ElideRight, w);
    }
    // Spans can keep their trailing break characters, so those are chopped before drawing.
    for (QString &l : out)
        while (l.endsWith(QLatin1Char('\n')) || l.endsWith(QChar::LineSeparator))
            l.chop(1);
    return out;
}

} // namespace

bool NoteCardDelegate::Layout::same(const Note &n) const
{
    // Every input of the layout is compared. Attachments count only by number, and an unset colour
    // equals an empty one through value_or.
    return titleText == n.title && bodyText == n.body && pinned == n.pinned && tags == n.tags &&
           fileCount == n.files.size() && color == n.color.value_or(QString());
}

NoteCardDelegate::NoteCardDelegate(const NoteCardModel *model, QObject *parent)
    : QStyledItemDelegate(parent), _model(model)
{
}

void NoteCardDelegate::useMeasures(int width, const QFont &font) const
{
    // Same width and font keeps every cached layout, which is what lets a new list or filter reuse
    // them.
    if (width == _width && font == _font)
        return;
    // Every kept line break depends on both.
    _kept.clear();
    _width = width;
    _font = font;
    _titleFont = font;
    _titleFont.setBold(true);
    _chipFont = font;
    // The chip font is 4 px below the font's height, with a floor of 9: a height of 17 gives 13,
    // and a height of 11 gives 9.
    _chipFont.setPixelSize(std::max(9, QFontMetrics(font).height() - 4));
}

const NoteCardDelegate::Layout *NoteCardDelegate::keptLayout(const Note &n, int width,
                                                             const QFont &font) const
{
    useMeasures(width, font);
    const auto it = _kept.constFind(n.id);
    // A kept layout whose note changed counts as a miss; layoutOf then overwrites it.
    return it != _kept.cend() && (*it)->same(n) ? it->get() : nullptr;
}

const NoteCardDelegate::Layout &NoteCardDelegate::layoutOf(const Note &n, int width, const QFont &font) const
{
    if (const Layout *kept = keptLayout(n, width, font))
        return *kept;
    auto l = std::make_shared<Layout>();
    l->titleText = n.title;
    l->bodyText = n.body;
    l->color = n.color.value_or(QString());
    l->pinned = n.pinned;
    l->tags = n.tags;
    l->fileCount = n.files.size();
    // The text width never drops below 20, even on a very narrow card.
    const int inner = std::max(20, width - 2 * kPadX);
    int y = kPadTop;
    const bool hasTitle = !n.title.trimmed().isEmpty();
    if (hasTitle)
        l->title = lines(n.title, _titleFont, inner - (n.pinned ? 20 : 0), 2);
    l->titleTop = y;
    // A pinned card with no title still reserves 16 px for the pin. Two title lines at a spacing
    // of 18 take 36 plus kGap.
    if (hasTitle || n.pinned)
        y +=
            std::max(n.pinned ? 16 : 0, int(l->title.size()) * QFontMetrics(_titleFont).lineSpacing()) + kGap;
    if (!n.body.trimmed().isEmpty()) {
        l->body = lines(n.body, _font, inner, 10);
        l->bodyTop = y;
        y += int(l->body.size()) * QFontMetrics(_font).lineSpacing() + kGap;
    }
    if (!n.files.isEmpty() || !n.tags.isEmpty()) {
        const QFontMetrics fm(_chipFont);
        const int ch = fm.height() + 2;
        int x = kPadX, rowTop = y;
        // Each chip is its text width plus 16, capped at inner. A chip that is not first in its
        // row and would overflow starts a new row ch + 4 below. The attachment count comes first,
        // then the tags in order.
        auto add = [&](const QString &text, bool tag) {
            const int cw = std::min(inner, fm.horizontalAdvance(text) + 16);
            if (x > kPadX && x + cw > kPadX + inner) {
                x = kPadX;
                rowTop += ch + 4;
            }
            l->chips << Chip{text, QRect(x, rowTop, cw, ch), tag};
            x += cw + 4;
        };
        if (!n.files.isEmpty())
            add(QStringLiteral("📎 ") + QString::number(n.files.size()), false);
        for (const QString &t : n.tags)
            add(t, true);
        y = rowTop + ch + kGap;
    }
    // The last kGap is swapped for the bottom padding. An empty, unpinned note leaves y at
    // kPadTop, so the floor kPadTop + kPadBottom + 8 applies.
    l->height = std::max(y - kGap + kPadBottom, kPadTop + kPadBottom + 8);
    // Layouts of notes that have left the list stay in _kept until useMeasures clears it.
    auto &slot = _kept[n.id];
    slot = std::move(l);
    return *slot;
}

QSize NoteCardDelegate::sizeHint(const QStyleOptionViewItem &opt, const QModelIndex &index) const
{
    const Note *n = _model->noteAt(index.row());
    // A row with no note gets an empty size, and paint draws nothing for it.
    if (!n)
        return {};
    return {opt.rect.width(), layoutOf(*n, opt.rect.width(), opt.font).height};
}

void NoteCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const
{
    const Note *n = _model->noteAt(index.row());
    if (!n)
        return;
    const QRect r = opt.rect;
    const Layout &l = layoutOf(*n, r.width(), opt.font);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(kRing, 1));
    p->setBrush(notBg(n->color));
    p->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    if (n->pinned)
        p->drawPixmap(r.right() - kPadX - 16, r.top() + kPadTop,
                      iconPixmap(QStringLiteral("push_pin"), kOrange, 16));
    const int inner = r.width() - 2 * kPadX;
    p->setPen(kLight);
    p->setFont(_titleFont);
    const QFontMetrics tf(_titleFont);
    for (int i = 0; i < l.title.size(); ++i)
        p->drawText(
            QRect(r.left() + kPadX, r.top() + l.titleTop + i * tf.lineSpacing(), inner, tf.lineSpacing()),
            Qt::AlignLeft | Qt::AlignVCenter, l.title[i]);
    p->setFont(_font);
    // With no title, the body takes the title colour; otherwise it is grey.
    p->setPen(l.title.isEmpty() ? kLight : kGrey);
    const QFontMetrics bf(_font);
    for (int i = 0; i < l.body.size(); ++i)
        p->drawText(
            QRect(r.left() + kPadX, r.top() + l.bodyTop + i * bf.lineSpacing(), inner, bf.lineSpacing()),
            Qt::AlignLeft | Qt::AlignVCenter, l.body[i]);
    p->setFont(_chipFont);
    const QFontMetrics cf(_chipFont);
    for (const Chip &c : l.chips) {
        // Chip rects are relative to the card, so they are moved to the item's top left.
        const QRect cr = c.rect.translated(r.topLeft());
        p->setPen(Qt::NoPen);
        p->setBrush(wscolour::kCardShade);
        p->drawRoundedRect(cr, 8, 8);
        p->setPen(c.tag ? kTeal : kLight);
        p->drawText(cr.adjusted(4, 0, -4, 0), Qt::AlignCenter,
                    cf.elidedText(c.text, Qt::ElideRight, cr.width() - 8));
    }
    p->restore();
    // The focus mark is drawn after restore, so it gets none of the card's pen, brush or font.
    paintRowFocus(p, opt);
}

} // namespace tivu
