#pragma once
// Whether a downloaded installer carries a signature the system trusts.
#include <QString>

namespace tivu
{

// Windows: the file's Authenticode signature verifies (WinVerifyTrust, no
// user interface, revocation checked along the whole chain). Elsewhere there is
// no signature of these installer types to check and this answers true.
bool installerSignatureTrusted(const QString &path);

} // namespace tivu
