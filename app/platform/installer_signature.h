#pragma once
// Whether a downloaded installer may be handed to the system: its signature
// verifies and was made by the build's publisher.
#include <QString>

#include <functional>

namespace tivu
{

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

// Windows: the file's Authenticode signature (WinVerifyTrust, no user interface,
// revocation checked along the whole chain) and the signer certificate's common
// name. Elsewhere: NotChecked. May take seconds: call it off the UI thread.
InstallerSignature readInstallerSignature(const QString &path);

// The build's publisher name, the only signer accepted.
QString installerPublisher();

// A trusted signature whose signer is exactly the publisher (a name that only
// contains or resembles it is another signer); NotChecked passes, since there is
// nothing to check there.
bool installerSignatureAccepted(const InstallerSignature &signature, const QString &publisher);

// Reads the signature through reader (the system's by default) and decides.
using InstallerSignatureReader = std::function<InstallerSignature(const QString &path)>;
bool installerSignatureTrusted(const QString &path, const InstallerSignatureReader &reader = {});

} // namespace tivu
