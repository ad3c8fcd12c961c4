#include "platform/installer_signature.h"

#ifdef Q_OS_WIN
#include <windows.h>

#include <softpub.h>
#include <wintrust.h>
#endif

namespace tivu
{

#ifdef Q_OS_WIN
bool installerSignatureTrusted(const QString &path)
{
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
    data.dwStateAction = WTD_STATEACTION_VERIFY;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    // The state of the check is released whatever it found.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return status == ERROR_SUCCESS;
}
#else
bool installerSignatureTrusted(const QString &)
{
    return true;
}
#endif

} // namespace tivu
