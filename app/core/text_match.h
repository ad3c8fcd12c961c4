#pragma once
// Matching of what the user types into a name filter against names, the way a
// Turkish user expects. Every filter or search that only asks for a
// "lower-cased" comparison goes through here instead of toLower(): "iş" finds
// "İş Ekibi", "ELİF" finds "Elif Kaya", and a name written with an English I
// ("Linux") is found however the user types it. Searches with a rule of their
// own (the settings search, exact tag filters) keep that rule and do not use it.
//
// Use: keep the filter as foldTurkish(typed.trimmed()) and test each name with
// matchesFilter(name, filter).
#include <QString>

namespace tivu
{

// The folded form: case folded, İ, I, ı and i all the same letter i, and
// combining dots above (U+0307) dropped, composed again afterwards.
QString foldTurkish(const QString &text);

// True for an empty filter, else when the folded name contains the folded
// filter. The filter may be given folded already; folding twice changes nothing.
bool matchesFilter(const QString &name, const QString &filter);

} // namespace tivu
