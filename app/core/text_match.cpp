#include "core/text_match.h"

namespace tivu
{

namespace
{

constexpr char16_t kCombiningDot = 0x0307;
constexpr char16_t kCapitalDottedI = 0x0130;
constexpr char16_t kSmallDotlessI = 0x0131;

bool isAscii(const QString &s)
{
    for (const QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

QString foldTurkish(const QString &text)
{
    // Most names are plain ASCII: no normalization needed, and folding alone
    // already makes I and i one letter.
    if (isAscii(text))
        return text.toCaseFolded();
    // Decomposed first, so a dot written as a mark of its own ("İ" as I + U+0307)
    // and one built into the letter are dropped alike.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        switch (c.unicode()) {
        case kCombiningDot:
            continue;
        case u'I':
        case kCapitalDottedI:
        case kSmallDotlessI:
            out += QLatin1Char('i');
            continue;
        default:
            out += c;
        }
    }
    // Every I is the letter i by now; folding does the other letters.
    return out.toCaseFolded().normalized(QString::NormalizationForm_C);
}

bool matchesFilter(const QString &name, const QString &filter)
{
    if (filter.isEmpty())
        return true;
    const QString f = foldTurkish(filter);
    return f.isEmpty() || foldTurkish(name).contains(f);
}

} // namespace tivu
