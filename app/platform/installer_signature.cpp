/*
 * Decides whether a downloaded installer may be run. On Windows, WinVerifyTrust checks the file's
 * Authenticode signature, and the signing certificate's common name is read from the verification
 * state before that state is closed; on other platforms the reading is NotChecked.
 * installerSignatureTrusted passes that reading, or one from an injected reader, together with the
 * configured publisher to installerSignatureAccepted, which makes the decision.
 */
#include "platform/installer_signature.h"

#include "publisher.h"

#ifdef Q_OS_WIN
#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <vector>
#endif

namespace tivu
{

#ifdef Q_OS_WIN
namespace
{
// The common name of the subject of the certificate that signed, from the
// state of a verification that succeeded.
QString signerName(HANDLE state)
{
    CRYPT_PROVIDER_DATA *provider = WTHelperProvDataFromStateData(state);
    // Signer 0 is the primary signer, and certificate 0 of its chain is the certificate that
    // signed; a null at any step gives an empty name.
    CRYPT_PROVIDER_SGNR *signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT *cert = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (!cert || !cert->pCert)
        return {};
    // A writable copy, since the call takes the OID through a non-const pointer.
    char oid[] = szOID_COMMON_NAME;
    // With no buffer the call returns the size needed, including the terminating null, so 1 means
    // an empty name.
    const DWORD n = CertGetNameStringW(cert->pCert, CERT_NAME_ATTR_TYPE, 0, oid, nullptr, 0);
    if (n <= 1)
        return {};
    std::vector<wchar_t> name(n);
    CertGetNameStringW(cert->pCert, CERT_NAME_ATTR_TYPE, 0, oid, name.data(), n);
    return QString::fromWCharArray(name.data());
}
} // namespace

InstallerSignature readInstallerSignature(const QString &path)
{
    // The file info points into this string, so it must outlive both WinVerifyTrust calls.
    const std::wstring file = path.toStdWString();
    WINTRUST_FILE_INFO info = {};
    info.cbStruct = sizeof(info);
    info.pcwszFilePath = file.c_str();

    WINTRUST_DATA data = {};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &info;
    // VERIFY keeps the verification state in hWVTStateData, which signerName reads; the CLOSE call
    // below must release it.
    data.dwStateAction = WTD_STATEACTION_VERIFY;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    InstallerSignature result;
    // Any other status (unsigned, tampered, untrusted or revoked) leaves the default Untrusted
    // with no signer.
    if (status == ERROR_SUCCESS) {
        result.state = InstallerSignature::State::Trusted;
        result.signer = signerName(data.hWVTStateData);
    }
    // The state of the check is released whatever it found.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return result;
}
#else
InstallerSignature readInstallerSignature(const QString &)
{
    return {InstallerSignature::State::NotChecked, {}};
}
#endif

QString installerPublisher()
{
    return QString::fromUtf8(config::kUpdatePublisher);
}

bool installerSignatureAccepted(const InstallerSignature &signature, const QString &publisher)
{
    switch (signature.state) {
    case InstallerSignature::State::NotChecked:
        return true;
    case InstallerSignature::State::Trusted:
        // An empty publisher rejects every signer, so a certificate with no common name never
        // matches it. The comparison is exact: a publisher name with extra words appended is
        // refused.
        return !publisher.isEmpty() && signature.signer == publisher;
    case InstallerSignature::State::Untrusted:
        break;
    }
    return false;
}

bool installerSignatureTrusted(const QString &path, const InstallerSignatureReader &reader)
{
    // An empty reader falls back to the system's check.
    return installerSignatureAccepted(reader ? reader(path) : readInstallerSignature(path),
                                      installerPublisher());
}

} // namespace tivu
