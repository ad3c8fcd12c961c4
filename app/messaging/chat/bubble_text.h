#pragma once
// The texts of a bubble: wrapped plain text measured and drawn the same way,
// and the small parts (time, file name, the unsealed mark) the layout sizes
// and the painting draws.
#include <QFont>
#include <QSize>
#include <QString>

class QColor;
class QPainter;
class QRect;
class QTextLayout;

namespace tivu
{

struct Msg;

namespace bubble
{

// A text layout breaks lines only at the Unicode line separator.
QString withLineBreaks(const QString &text);
// Plain text wrapped at words (or anywhere inside an over-long word), at most
// maxLines lines when it is above 0; the last line drawn is then elided.
QSize measureText(const QString &text, const QFont &font, int width, int maxLines = 0);
void drawText(QPainter *p, const QRect &r, const QString &shown, const QFont &font, const QColor &color,
              int maxLines = 0);

// A key notice's lines, centred, laid out in layout; returns the text's size.
QSizeF layOutNotice(QTextLayout &layout, int width);
int noticeTextWidth(int width);

QString timeText(const Msg &m);
// The time and, on a sent message, its tick.
int timeRowWidth(const Msg &m, bool sent);
QString fileLabel(const Msg &m);
QFont chipFont();
// A quote's font; an unverifiable one is set apart in italics.
QFont quoteFont(bool unverified);
QFont markFont();
int markWidth();

} // namespace bubble
} // namespace tivu
