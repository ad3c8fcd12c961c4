#pragma once
// Matching of what the user types into a name filter against names, the way a
// Turkish user expects. Every filter or search that only asks for a
// "lower-cased" comparison goes through here instead of toLower(): "iş" finds
// "İş Ekibi", "ELİF" finds "Elif Kaya", and a name written with an English I
// ("Linux") is found however the user types it. Every filter and search of the
// client matches through here (lists, the in-chat search, the settings search);
// only exact look-ups such as tag filters compare texts as they are.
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
