/*
 * Copies a name one character at a time, turning invisible format, control and separator
 * characters into "[U+XXXX]" escapes and unpaired surrogates into U+FFFD. A name over 255 UTF-16
 * units keeps only a head and its last 40 units, joined by an ellipsis.
 */
#include "core/shown_file_name.h"

namespace tivu
{

namespace
{

constexpr qsizetype kMaxShown = 255;
constexpr qsizetype kKeptTail = 40;

bool hidden(char32_t c)
{
    const QChar::Category cat = QChar::category(c);
    return cat == QChar::Other_Format || cat == QChar::Other_Control || cat == QChar::Separator_Line ||
           cat == QChar::Separator_Paragraph;
}

QString escape(char32_t c)
{
    return QStringLiteral("[U+") +
           QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')) + QLatin1Char(']');
}

} // namespace

QString shownFileName(const QString &name)
{
    QString out;
    out.reserve(qMin(name.size(), kMaxShown + 2));
    const qsizetype n = name.size();
    qsizetype i = 0;
    // Only the start and the end of an over-long name are shown, so only they are read.
    const bool cut = n > kMaxShown;
    // Head plus ellipsis plus tail makes 255 units: for n = 300 the head is units 0 to 213 and the
    // tail starts at 260.
    const qsizetype headEnd = cut ? kMaxShown - kKeptTail - 1 : n;
    const qsizetype tailStart = cut ? n - kKeptTail : n;
    auto take = [&](qsizetype end) {
        while (i < end) {
            const QChar ch = name.at(i);
            char32_t c = ch.unicode();
            qsizetype len = 1;
            // A pair that straddles end is still taken whole, so i can pass end by one.
            if (ch.isHighSurrogate() && i + 1 < n && name.at(i + 1).isLowSurrogate()) {
                c = QChar::surrogateToUcs4(ch, name.at(i + 1));
                len = 2;
            } else if (ch.isSurrogate()) {
                c = QChar::ReplacementCharacter;
            }
            if (hidden(c))
                out += escape(c);
            else if (c == QChar::ReplacementCharacter && ch.isSurrogate())
                out += QChar(QChar::ReplacementCharacter);
            else
                out += name.mid(i, len);
            i += len;
        }
    };
    take(headEnd);
    if (cut) {
        out += QChar(0x2026);
        // Start the tail on a whole character.
        i = qMax(i, tailStart);
        // Skips a low surrogate whose high half lies before the tail, so no orphan becomes a stray
        // U+FFFD.
        if (i < n && name.at(i).isLowSurrogate())
            ++i;
        take(n);
    }
    return out;
}

} // namespace tivu
