/*
 * Implements the Windows side of installer checks: opening a file to hold, reading its size and
 * bytes through the handle, verifying its Authenticode signature through that same handle, and
 * reading the version code from its version resource. The handle travels as void* so callers need
 * no Windows headers, and each function taking it returns a failure value for null. verifyHeld
 * follows its verify call with a close of the verification state, whatever the outcome.
 */
#include "platform/installer/installer_file_win.h"

#ifdef _WIN32
#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <vector>

namespace tivu::wininstaller
{

namespace
{
// The common name of the subject of the certificate that signed, from the
// state of a verification that succeeded.
std::wstring signerOf(HANDLE state)
{
    // Walks provider data to the first signer and that signer's first certificate, the one that
    // signed.
    CRYPT_PROVIDER_DATA *provider = WTHelperProvDataFromStateData(state);
    CRYPT_PROVIDER_SGNR *signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT *cert = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (!cert || !cert->pCert)
        return {};
    char oid[] = szOID_COMMON_NAME;
    // The first call asks for the length in characters, terminator included, so 1 or less means no
    // name.
    const DWORD n = CertGetNameStringW(cert->pCert, CERT_NAME_ATTR_TYPE, 0, oid, nullptr, 0);
    if (n <= 1)
        return {};
    std::vector<wchar_t> name(n);
    CertGetNameStringW(cert->pCert, CERT_NAME_ATTR_TYPE, 0, oid, name.data(), n);
    return std::wstring(name.data());
}
} // namespace

void *openHeld(const std::wstring &path)
{
    // The link itself is opened, not what it points to, and then refused.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    BY_HANDLE_FILE_INFORMATION info = {};
    // Refuses folders, links and handles that are not disk files, such as pipes or devices.
    if (!GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return nullptr;
    }
    return h;
}

void closeHeld(void *handle)
{
    if (handle)
        CloseHandle(static_cast<HANDLE>(handle));
}

std::int64_t heldSize(void *handle)
{
    LARGE_INTEGER size = {};
    if (!handle || !GetFileSizeEx(static_cast<HANDLE>(handle), &size))
        return -1;
    return size.QuadPart;
}

std::int64_t readHeld(void *handle, std::uint64_t offset, void *buffer, std::uint32_t size)
{
    if (!handle)
        return -1;
    OVERLAPPED at = {};
    // Splits the 64-bit offset into 32-bit halves: offset 0x100000010 gives Offset 0x10 and
    // OffsetHigh 1.
    at.Offset = DWORD(offset & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(offset >> 32);
    DWORD got = 0;
    // A read stopped by the end of the file is reported as 0 rather than as an error.
    if (!ReadFile(static_cast<HANDLE>(handle), buffer, size, &got, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return got;
}

Trust verifyHeld(void *handle, const std::wstring &path)
{
    // Starts untrusted with no signer, which is also what a null handle returns.
    Trust result;
    if (!handle)
        return result;
    WINTRUST_FILE_INFO info = {};
    info.cbStruct = sizeof(info);
    info.pcwszFilePath = path.c_str();
    // With hFile set, verification reads through the held handle; the path only names the file.
    info.hFile = static_cast<HANDLE>(handle);

    WINTRUST_DATA data = {};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &info;
    // Verification keeps its state so the signer can be read from it after success.
    data.dwStateAction = WTD_STATEACTION_VERIFY;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    // INVALID_HANDLE_VALUE as the window means no interactive user, so no prompt can appear.
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    // Any status other than success leaves trusted false.
    if (status == ERROR_SUCCESS) {
        result.trusted = true;
        result.signer = signerOf(data.hWVTStateData);
    }
    // The state of the check is released whatever it found.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return result;
}

std::optional<std::uint64_t> versionCode(const std::wstring &path)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    // A size of zero means the file has no version resource.
    if (size == 0)
        return std::nullopt;
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        return std::nullopt;
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    // Requires the fixed block to be present, long enough and carrying the expected signature.
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &length) || !fixed ||
        length < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != 0xFEEF04BD)
        return std::nullopt;
    return LOWORD(fixed->dwFileVersionLS);
}

} // namespace tivu::wininstaller
#endif
