#pragma once
// Texts of the page frame, in one place.
#include <QString>

namespace tivu::frametexts
{

// --- app bar ---
inline QString back()
{
    return QStringLiteral("Geri");
}
inline QString more()
{
    return QStringLiteral("Diğer");
}

} // namespace tivu::frametexts
