#pragma once
#include <QString>

namespace tivu
{

// A file name as it may be shown: bidirectional controls and other invisible
// format or control characters become visible escapes ("[U+202E]"), so
// "resim\u202Egpj.exe" cannot read as a picture; a broken surrogate becomes
// U+FFFD; a name longer than any file system allows is cut in the middle,
// keeping its end (and so its extension) in view. For display only: the name
// sent back to the server or used for a local copy stays as it was.
QString shownFileName(const QString &name);

} // namespace tivu
