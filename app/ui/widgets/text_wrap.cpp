/*
 * Runs a QTextLayout one line at a time at the given width and records each line's start and
 * length. It stops at maxLines or at the end of the text.
 */
#include "ui/widgets/text_wrap.h"

#include <QTextLayout>

namespace tivu::kit
{

QList<LineSpan> wrapLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QList<LineSpan> spans;
    QTextLayout layout(text, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    // With maxLines at zero or below, the loop never runs and the list is empty.
    while (spans.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Starts and lengths are offsets into text, so callers can cut the text by them.
        spans.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    return spans;
}

} // namespace tivu::kit
