/*
 * Text helpers shared by the layout and the painter, so both wrap and measure alike. Texts get
 * line separators in place of line breaks, wrap at word boundaries or anywhere, and can be cut to
 * a number of lines. The same wrap option serves measuring and drawing. The other helpers give the
 * time, file and mark labels, their widths, the fonts of quotes, chips and marks, and the centred
 * notice layout.
 */
#include "messaging/chat/bubble_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include "core/shown_file_name.h"
#include "messaging/chat/bubble_delegate.h"
#include "messaging/chat/bubble_style.h"
#include "messaging/chat/chat_history_model.h"
#include "messaging/chat/chat_texts.h"
#include "records/records.h"
#include "ui/style/theme.h"

#include <algorithm>
#include <cmath>

namespace tivu::bubble
{

namespace
{

QTextOption wrapOption()
{
    QTextOption o;
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return o;
}

} // namespace

// QTextLayout breaks lines at the line separator, not at '\n'. The pair \r\n is replaced first, so
// it yields one break and not two.
QString withLineBreaks(const QString &text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    t.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return t;
}

// Returns the widest line's natural width, not the wrap width, so a short text gets a narrow
// bubble. A maxLines of 0 means no limit.
QSize measureText(const QString &text, const QFont &font, int width, int maxLines)
{
    QTextLayout layout(withLineBreaks(text), font);
    layout.setTextOption(wrapOption());
    layout.beginLayout();
    qreal h = 0, w = 0;
    int lines = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        h += line.height();
        w = std::max(w, line.naturalTextWidth());
        if (maxLines && ++lines >= maxLines)
            break;
    }
    layout.endLayout();
    return {int(std::ceil(w)), int(std::ceil(h))};
}

// Lays out the text as measureText() does, placing the lines top-down. When the line cap leaves
// text over, the last line is replaced by the rest of the text with its whitespace collapsed and
// elided on the right.
void drawText(QPainter *p, const QRect &r, const QString &shown, const QFont &font, const QColor &color,
              int maxLines)
{
    const QString text = withLineBreaks(shown);
    QTextLayout layout(text, font);
    layout.setTextOption(wrapOption());
    layout.beginLayout();
    qreal y = 0;
    int lines = 0;
    QList<QTextLine> made;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(r.width());
        line.setPosition(QPointF(0, y));
        y += line.height();
        made.append(line);
        if (maxLines && ++lines >= maxLines)
            break;
    }
    layout.endLayout();
    p->setPen(color);
    const bool cut = maxLines && made.size() == maxLines &&
                     made.last().textStart() + made.last().textLength() < text.size();
    for (int i = 0; i < made.size(); ++i) {
        const QTextLine &line = made[i];
        if (cut && i == made.size() - 1) {
            const QString rest = text.mid(line.textStart());
            const QString el = QFontMetrics(font).elidedText(rest.simplified(), Qt::ElideRight, r.width());
            p->setFont(font);
            p->drawText(QPointF(r.left(), r.top() + line.y() + line.ascent()), el);
        } else {
            line.draw(p, r.topLeft());
        }
    }
}

QString timeText(const Msg &m)
{
    return ChatHistoryModel::_fmtTime(m.ts);
}

// The time text's width plus, for a sent message, a gap of 4 and a 14-pixel tick. A sent message
// with no time still gets 14.
int timeRowWidth(const Msg &m, bool sent)
{
    const QString t = timeText(m);
    int w = t.isEmpty() ? 0 : QFontMetrics(theme::font(10)).horizontalAdvance(t);
    if (sent)
        w += (w ? 4 : 0) + 14;
    return w;
}

QString fileLabel(const Msg &m)
{
    return m.fileName() ? shownFileName(*m.fileName()) : chattexts::fileFallbackName();
}

QFont chipFont()
{
    return theme::font(12);
}

QFont quoteFont(bool unverified)
{
    QFont f = theme::font(12.5);
    f.setItalic(unverified);
    return f;
}

QFont markFont()
{
    QFont f = theme::font(10);
    f.setItalic(true);
    return f;
}

// The icon, a gap of 3, the label and 1 pixel of slack, the same icon size and gap the painter
// uses.
int markWidth()
{
    return bubble::kMarkIcon + 3 + QFontMetrics(markFont()).horizontalAdvance(chattexts::unsealedMark()) + 1;
}

// A notice wraps at word boundaries, and anywhere within a word longer than a line.
QSizeF layOutNotice(QTextLayout &layout, int width)
{
    // Centres each line and returns the widest natural line and the total height. The lines are
    // left in place, ready for drawing.
    QTextOption o(Qt::AlignHCenter);
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(o);
    layout.beginLayout();
    qreal y = 0;
    qreal w = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        w = std::max(w, line.naturalTextWidth());
    }
    layout.endLayout();
    return {w, y};
}

// The row minus both side pads and the box's 24 of padding, and at least 80.
int noticeTextWidth(int width)
{
    return std::max(80, width - 2 * BubbleDelegate::kSidePad - 24);
}

} // namespace tivu::bubble
