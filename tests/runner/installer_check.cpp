// The installer's Windows checks against the real system calls: a held file
// cannot be written, replaced or deleted but can still be read and started,
// its version code is read from its version resource, and an unsigned file is
// not trusted. Given the built program (which carries the product's version),
// prints what it found and fails on a mismatch.
#include "platform/installer/installer_file_win.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// Runs one fixed sequence of checks in wmain, each reported through check, which tallies failures
// into the exit code. A copy of the given program is held open with openHeld, and the same handle
// is used for reads, size, trust and version tests until closeHeld releases it. Order matters: the
// write, replace, delete and rename attempts must come while the handle is held, and the final
// delete only after it is closed. Scratch files live in a fixed temp folder and are removed at the
// end.
int failures = 0;

// Prints "ok  " or "FAIL" so the descriptions line up, and counts each failure.
void check(bool ok, const char *what)
{
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok)
        ++failures;
}

// CREATE_ALWAYS truncates any earlier file. Returns true only if the whole text was written.
bool writeFile(const std::wstring &path, const char *text)
{
    HANDLE h =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok =
        WriteFile(h, text, DWORD(std::strlen(text)), &written, nullptr) && written == std::strlen(text);
    CloseHandle(h);
    return ok;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    using namespace tivu::wininstaller;
    if (argc < 2) {
        std::printf("usage: installer_check <program.exe>\n");
        return 2;
    }
    // GetTempPathW's result ends in a backslash, so the folder name is appended directly.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"tivu-installer-check";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring installer = folder + L"\\tivu-update-64.exe";
    const std::wstring other = folder + L"\\other.exe";
    const std::wstring text = folder + L"\\notes.txt";
    DeleteFileW(installer.c_str());
    check(CopyFileW(argv[1], installer.c_str(), FALSE), "the program copied as an installer");
    check(writeFile(other, "MZ something else") && writeFile(text, "no resources here"),
          "other files written");

    void *held = openHeld(installer);
    check(held != nullptr, "held open");

    // This open grants full sharing itself, so a sharing violation can only come from the held
    // handle. GetLastError is read at once, before another call can change it.
    HANDLE writer =
        CreateFileW(installer.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    const DWORD writeError = GetLastError();
    check(writer == INVALID_HANDLE_VALUE && writeError == ERROR_SHARING_VIOLATION,
          "writing it is denied while held");
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    check(!MoveFileExW(other.c_str(), installer.c_str(), MOVEFILE_REPLACE_EXISTING),
          "another file cannot replace it while held");
    check(!DeleteFileW(installer.c_str()), "it cannot be deleted while held");
    const std::wstring moved = folder + L"\\moved.exe";
    check(!MoveFileW(installer.c_str(), moved.c_str()), "it cannot be renamed while held");

    // Success shows that the held handle still lets others open it for read and execute.
    HANDLE reader = CreateFileW(installer.c_str(), GENERIC_READ | GENERIC_EXECUTE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    check(reader != INVALID_HANDLE_VALUE, "the system can still open it to run it");
    if (reader != INVALID_HANDLE_VALUE)
        CloseHandle(reader);

    char head[2] = {};
    check(readHeld(held, 0, head, 2) == 2 && head[0] == 'M' && head[1] == 'Z', "read through the handle");
    WIN32_FILE_ATTRIBUTE_DATA attributes = {};
    // The copy matches argv[1] byte for byte, so its size is the reference; only the low 32 bits
    // are compared.
    GetFileAttributesExW(argv[1], GetFileExInfoStandard, &attributes);
    check(heldSize(held) == std::int64_t(attributes.nFileSizeLow) && heldSize(held) > 0,
          "its size through the handle");
    // Reading at offset equal to the size must return zero bytes.
    check(readHeld(held, std::uint64_t(heldSize(held)), head, 2) == 0, "nothing past its end");

    const std::optional<std::uint64_t> code = versionCode(installer);
    char line[64];
    // Prints -1 when no version code was found.
    std::snprintf(line, sizeof(line), "version code %lld read while held",
                  code ? static_cast<long long>(*code) : -1LL);
    check(code && *code == 64, line);
    check(!versionCode(text), "a file without a version resource has none");

    check(!verifyHeld(held, installer).trusted, "an unsigned program is not trusted");
    check(!verifyHeld(nullptr, installer).trusted, "nothing held, nothing trusted");

    // Must precede the delete below, which succeeds only once the hold is released.
    closeHeld(held);
    check(DeleteFileW(installer.c_str()), "deleted once let go");
    check(openHeld(installer) == nullptr, "a missing file is not held");
    check(openHeld(folder) == nullptr, "a folder is not held");

    DeleteFileW(other.c_str());
    DeleteFileW(text.c_str());
    RemoveDirectoryW(folder.c_str());
    // Exit codes: 0 all passed, 1 any failure, 2 usage.
    return failures == 0 ? 0 : 1;
}
