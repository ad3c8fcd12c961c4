/*
 * Implements installer acceptance: the platform readers of signature and version, and the rules
 * that judge what they return. installerAccepted reads the signature first and stops when it is
 * refused, reading the version only after that, with injected readers used when given. Outside
 * Windows both readers report nothing checkable, so acceptance there rests on rules that pass
 * NotChecked and unreadable versions.
 */
#include "platform/installer/installer_signature.h"

#include "platform/installer/held_installer.h"
#include "publisher.h"

#ifdef Q_OS_WIN
#include "platform/installer/installer_file_win.h"

#include <QDir>
#endif

namespace tivu
{

#ifdef Q_OS_WIN
InstallerSignature readInstallerSignature(const HeldInstaller &installer)
{
    const wininstaller::Trust trust = wininstaller::verifyHeld(
        installer.handle(), QDir::toNativeSeparators(installer.path()).toStdWString());
    // Any failed verification returns the default, Untrusted with no signer.
    if (!trust.trusted)
        return {};
    return {InstallerSignature::State::Trusted, QString::fromStdWString(trust.signer)};
}

InstallerVersion readInstallerVersion(const HeldInstaller &installer)
{
    // By path, which the held handle keeps bound to the same bytes.
    const std::optional<std::uint64_t> code =
        wininstaller::versionCode(QDir::toNativeSeparators(installer.path()).toStdWString());
    if (!code)
        return {};
    // Widened to qint64 for comparison with the expected code.
    return {true, qint64(*code)};
}
#else
InstallerSignature readInstallerSignature(const HeldInstaller &)
{
    return {InstallerSignature::State::NotChecked, {}};
}

InstallerVersion readInstallerVersion(const HeldInstaller &)
{
    return {};
}
#endif

QString installerPublisher()
{
    // Taken from the build configuration's publisher constant.
    return QString::fromUtf8(config::kUpdatePublisher);
}

bool installerSignatureAccepted(const InstallerSignature &signature, const QString &publisher)
{
    switch (signature.state) {
    case InstallerSignature::State::NotChecked:
        // Nothing was checked here, so this signature state does not refuse the installer.
        return true;
    case InstallerSignature::State::Trusted:
        // Exact, case-sensitive match; an empty publisher refuses every trusted signature.
        return !publisher.isEmpty() && signature.signer == publisher;
    case InstallerSignature::State::Untrusted:
        break;
    }
    return false;
}

bool installerVersionAccepted(const InstallerVersion &version, qint64 expectedCode)
{
    // Example with expected 45: codes 45 and 50 pass, 44 fails, and an unreadable version passes.
    return !version.readable || version.code >= expectedCode;
}

bool installerAccepted(const HeldInstaller &installer, qint64 expectedCode,
                       const InstallerSignatureReader &signatureReader,
                       const InstallerVersionReader &versionReader)
{
    // An empty reader falls back to the platform's own.
    const InstallerSignature signature =
        signatureReader ? signatureReader(installer) : readInstallerSignature(installer);
    if (!installerSignatureAccepted(signature, installerPublisher()))
        return false;
    const InstallerVersion version =
        versionReader ? versionReader(installer) : readInstallerVersion(installer);
    return installerVersionAccepted(version, expectedCode);
}

} // namespace tivu
