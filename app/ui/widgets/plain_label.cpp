/*
 * A plain-text QLabel with optional elision and a cap on the number of lines, plus helpers that
 * turn plain text into safe tooltips. When custom() is false, QLabel paints and measures, with a
 * cached one-line size as a fast path and a small width-to-height cache. Otherwise layoutLines
 * splits the text into lines and elides the last allowed one. Those same lines drive shownText,
 * heightForWidth and paintEvent, so size and drawing agree. Both caches are keyed on a snapshot of
 * every input that changes the measurement.
 */
#include "ui/widgets/plain_label.h"

#include "ui/style/kit_style.h"
#include "ui/widgets/text_wrap.h"

#include <QPainter>
#include <QStyle>
#include <QTextDocument>

#include <algorithm>
#include <iterator>
#include <utility>

namespace tivu
{

namespace
{
// A tool tip is read at a glance; beyond this it only costs layout time.
constexpr qsizetype kMaxToolTipChars = 500;
} // namespace

QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return {};
    QString shown = text;
    if (shown.size() > kMaxToolTipChars) {
        qsizetype n = kMaxToolTipChars;
        // If the cut would split a surrogate pair, it moves back one unit so no lone high
        // surrogate is left before the ellipsis.
        if (shown.at(n - 1).isHighSurrogate())
            --n;
        shown = shown.left(n) + QChar(0x2026);
    }
    // Converting to rich text makes the tooltip show the text literally, with special characters
    // escaped and normal wrapping.
    return Qt::convertFromPlainText(shown, Qt::WhiteSpaceNormal);
}

void setPlainToolTip(QWidget *widget, const QString &text)
{
    if (widget)
        widget->setToolTip(plainToolTip(text));
}

PlainLabel::PlainLabel(QWidget *parent) : PlainLabel(QString(), parent) {}

PlainLabel::PlainLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setText(text);
}

void PlainLabel::setElide(Qt::TextElideMode mode)
{
    _elide = mode;
    // An ignored horizontal policy lets layouts shrink the label below its text width, which is
    // what makes elision visible.
    if (mode != Qt::ElideNone)
        setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
    updateGeometry();
    update();
}

void PlainLabel::setMaxLines(int n)
{
    _maxLines = qMax(0, n);
    // A positive cap turns word wrap on; a cap of 0 keeps whatever word-wrap setting was there
    // before.
    setWordWrap(_maxLines > 0 || wordWrap());
    if (_maxLines > 0) {
        QSizePolicy sp(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Height-for-width makes layouts ask heightForWidth, which counts the capped lines.
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    updateGeometry();
    update();
}

void PlainLabel::setColor(const QColor &c)
{
    // Also inside a button (a row), where a label paints in ButtonText.
    kit::setTextColour(this, c);
}

void PlainLabel::setPixelSize(double px, int weight)
{
    kit::setFontPx(this, px, weight);
}

QStringList PlainLabel::layoutLines(int width) const
{
    const QString t = text();
    const QFontMetrics fm(font());
    if (_maxLines <= 0)
        return {fm.elidedText(t, _elide == Qt::ElideNone ? Qt::ElideRight : _elide, width)};
    QStringList lines;
    const QStringList paras = t.split(QLatin1Char('\n'));
    for (int pi = 0; pi < paras.size() && lines.size() < _maxLines; ++pi) {
        for (const kit::LineSpan &line :
             kit::wrapLines(paras[pi], font(), width, _maxLines - int(lines.size()))) {
            const bool last = lines.size() == _maxLines - 1;
            if (last) {
                // On the last allowed line, the rest of the text is joined with spaces and elided.
                // For example, with a cap of 2 and "a\nb\nc", the lines are "a" and then "b c"
                // elided to the width.
                const QString rest = paras.mid(pi).join(QLatin1Char(' ')).mid(line.start);
                const bool more = line.start + line.length < paras[pi].size() || pi + 1 < paras.size();
                // When nothing follows, the last line is drawn whole, without an ellipsis.
                lines << (more ? fm.elidedText(rest, Qt::ElideRight, width) : paras[pi].mid(line.start));
                break;
            }
            // Trimming removes the spaces left at the wrap points.
            lines << paras[pi].mid(line.start, line.length).trimmed();
        }
    }
    return lines;
}

QString PlainLabel::shownText() const
{
    if (!custom())
        return text();
    // Lays out at the contents width, so shownText matches what paintEvent draws.
    return layoutLines(contentsRect().width()).join(QLatin1Char('\n'));
}

std::optional<QSize> PlainLabel::oneLineSize() const
{
    // What QLabel adds around a text (frame, indent, margin, mnemonics) is left to it.
    if (wordWrap() || textFormat() != Qt::PlainText || text().isEmpty() ||
        textInteractionFlags() != Qt::NoTextInteraction || buddy() || frameWidth() != 0 || margin() != 0 ||
        indent() > 0)
        return std::nullopt;
    // Polishes first so style-sheet fonts are in place before the inputs are snapshotted and
    // measured.
    ensurePolished();
    // Measures again only when an input has changed or no size is cached yet.
    if (HeightInputs now = heightInputs(); !(now == _oneLineInputs) || !_oneLineSize.isValid()) {
        const Qt::LayoutDirection dir = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        // QLabel always expands tabs.
        const int flags =
            int(QStyle::visualAlignment(dir, alignment()) & ~(Qt::AlignVCenter | Qt::AlignHCenter)) |
            Qt::TextExpandTabs;
        const QMargins m = contentsMargins();
        const QRect br = fontMetrics().boundingRect(0, 0, 2000 - m.left() - m.right(), 2000, flags, text());
        _oneLineSize = br.size() + QSize(m.left() + m.right(), m.top() + m.bottom());
        _oneLineInputs = std::move(now);
    }
    // The result never falls below a minimum size set on the widget.
    return _oneLineSize.expandedTo(minimumSize());
}

QSize PlainLabel::sizeHint() const
{
    if (!custom()) {
        if (const std::optional<QSize> s = oneLineSize())
            return *s;
        return QLabel::sizeHint();
    }
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    // The preferred width is the first line's advance plus margins plus 1 px, so an unelided first
    // line fits.
    const int w = fm.horizontalAdvance(text().section(QLatin1Char('\n'), 0, 0)) + m.left() + m.right() + 1;
    if (_maxLines > 0)
        return {w, heightForWidth(w)};
    return {w, fm.height() + m.top() + m.bottom()};
}

QSize PlainLabel::minimumSizeHint() const
{
    if (!custom()) {
        if (const std::optional<QSize> s = oneLineSize())
            return *s;
        return QLabel::minimumSizeHint();
    }
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    // The minimum is one ellipsis wide and one line tall, so layouts can squeeze an eliding label
    // down to that.
    return {fm.horizontalAdvance(QStringLiteral("…")) + m.left() + m.right(),
            fm.height() + m.top() + m.bottom()};
}

bool PlainLabel::hasHeightForWidth() const
{
    return _maxLines > 0 || QLabel::hasHeightForWidth();
}

int PlainLabel::heightForWidth(int w) const
{
    if (_maxLines <= 0) {
        // Without text the label may show a picture, measured by QLabel alone.
        if (w < 0 || text().isEmpty())
            return QLabel::heightForWidth(w);
        // A change to any input wipes every remembered width.
        if (HeightInputs now = heightInputs(); !(now == _heightInputs)) {
            _heightInputs = std::move(now);
            std::fill(std::begin(_widths), std::end(_widths), -1);
        }
        // Remembers kRememberedHeights width and height pairs. The next free slot is overwritten
        // in turn through _nextHeight.
        for (int i = 0; i < kRememberedHeights; ++i) {
            if (_widths[i] == w)
                return _heights[i];
        }
        const int h = QLabel::heightForWidth(w);
        _widths[_nextHeight] = w;
        _heights[_nextHeight] = h;
        _nextHeight = (_nextHeight + 1) % kRememberedHeights;
        return h;
    }
    const QMargins m = contentsMargins();
    // At least one line, so empty text still takes a line. For example, 3 lines at a spacing of 18
    // with no margins give 54.
    const int n = qMax(1, int(layoutLines(qMax(1, w - m.left() - m.right())).size()));
    return n * QFontMetrics(font()).lineSpacing() + m.top() + m.bottom();
}

PlainLabel::HeightInputs PlainLabel::heightInputs() const
{
    return {text(),     font(),       contentsMargins(),      margin(),         indent(), alignment(),
            wordWrap(), textFormat(), textInteractionFlags(), layoutDirection()};
}

void PlainLabel::paintEvent(QPaintEvent *e)
{
    if (!custom()) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    const QRect cr = contentsRect();
    const QStringList lines = layoutLines(cr.width());
    const QFontMetrics fm(font());
    const int total = int(lines.size()) * fm.lineSpacing();
    int y = cr.top();
    // Vertical alignment moves the whole block of lines, not each line.
    if (alignment() & Qt::AlignVCenter)
        y += (cr.height() - total) / 2;
    else if (alignment() & Qt::AlignBottom)
        y += cr.height() - total;
    const Qt::Alignment h = alignment() & Qt::AlignHorizontal_Mask;
    for (const QString &l : lines) {
        // Each line gets its own box one line-spacing tall and keeps the label's horizontal
        // alignment.
        p.drawText(QRect(cr.left(), y, cr.width(), fm.lineSpacing()), int(h | Qt::AlignVCenter), l);
        y += fm.lineSpacing();
    }
}

} // namespace tivu
