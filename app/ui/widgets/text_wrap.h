#pragma once
// Where a text breaks into lines of a given width, for labels and delegates
// that cut a text to a few lines themselves.
#include <QList>

class QFont;
class QString;

namespace tivu::kit
{

struct LineSpan {
    int start;
    int length;
};

// The first maxLines lines of text at width pixels in font, broken at word
// boundaries (anywhere inside a word too long for a line).
QList<LineSpan> wrapLines(const QString &text, const QFont &font, int width, int maxLines);

} // namespace tivu::kit
