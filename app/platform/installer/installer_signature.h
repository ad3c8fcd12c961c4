#pragma once
// Whether a downloaded installer may be handed to the system: its signature
// verifies and was made by the build's publisher, and it is not older than the
// version it was fetched as.
#include <QString>

#include <functional>

namespace tivu
{

class HeldInstaller;

// What the system says about a file's signature.
struct InstallerSignature {
    enum class State {
        NotChecked, // this platform has no signature of these installer types to check
        Untrusted,  // unsigned, tampered with, revoked, or a chain the system does not trust
        Trusted,    // verified; signer holds the common name of the signing certificate's subject
    };
    State state = State::Untrusted;
    QString signer;
};

// Windows: the held file's Authenticode signature, verified through its handle
// (WinVerifyTrust, no user interface, revocation checked along the whole chain),
// and the signer certificate's common name. Elsewhere: NotChecked. May take
// seconds: call it off the UI thread.
InstallerSignature readInstallerSignature(const HeldInstaller &installer);

// The build's publisher name, the only signer accepted.
QString installerPublisher();

// A trusted signature whose signer is exactly the publisher (a name that only
// contains or resembles it is another signer); NotChecked passes, since there is
// nothing to check there.
bool installerSignatureAccepted(const InstallerSignature &signature, const QString &publisher);

// The version code an installer carries, where the platform can read one.
struct InstallerVersion {
    bool readable = false;
    qint64 code = 0;
};
// Windows: the fourth field of the file version in the file's version resource
// (a file without one cannot be read). Elsewhere: cannot be read.
InstallerVersion readInstallerVersion(const HeldInstaller &installer);
// Not older than expected; a version that cannot be read passes.
bool installerVersionAccepted(const InstallerVersion &version, qint64 expectedCode);

using InstallerSignatureReader = std::function<InstallerSignature(const HeldInstaller &)>;
using InstallerVersionReader = std::function<InstallerVersion(const HeldInstaller &)>;
// Both checks on the held file, through the readers given (the system's when empty).
bool installerAccepted(const HeldInstaller &installer, qint64 expectedCode,
                       const InstallerSignatureReader &signatureReader = {},
                       const InstallerVersionReader &versionReader = {});

} // namespace tivu
