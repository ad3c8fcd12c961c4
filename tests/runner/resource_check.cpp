// Reads the resources back from the built program: the version block, the
// manifest and icon group 101. Prints what it found and fails on a mismatch.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

// Count of failed checks; the exit code is 0 only while it stays zero.
int failures = 0;

// Prints one line per check and counts each failure. The "ok  " marker is padded to the width of
// "FAIL" so the labels line up in a column.
void check(bool ok, const std::string &what)
{
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok)
        ++failures;
}

#pragma pack(push, 2)
// One entry of the icon group resource, four BYTEs, two WORDs, a DWORD and a WORD. Packing at 2
// keeps it at 14 bytes with no padding before bytesInResource, so entries[i] steps through the
// array as it is stored. Default alignment would make it 16 bytes.
struct GroupIconEntry {
    BYTE width;
    BYTE height;
    BYTE colourCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytesInResource;
    WORD id;
};
// The 6-byte header of the group; count entries follow it directly.
struct GroupIconHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
#pragma pack(pop)

// Looks up a named string under the first language and code page in the block's translation table.
// It returns a marker text instead of failing when either lookup misses, so the caller's
// comparison simply fails.
std::wstring versionString(const std::vector<BYTE> &block, const wchar_t *name)
{
    struct Translation {
        WORD language;
        WORD codePage;
    } *translations = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                          reinterpret_cast<void **>(&translations), &length) ||
        length < sizeof(Translation))
        return L"(no translation)";
    wchar_t path[128];
    // Language and code page are written as four hex digits each: language 0x1 and code page 0x2
    // give "\StringFileInfo\00010002\" followed by the name.
    std::swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translations[0].language,
                  translations[0].codePage, name);
    wchar_t *value = nullptr;
    if (!::VerQueryValueW(block.data(), path, reinterpret_cast<void **>(&value), &length))
        return L"(missing)";
    return value;
}

void checkVersion(const wchar_t *program)
{
    DWORD handle = 0;
    // The size is 0 when the file has no version block. The block then stays empty and the first
    // check fails.
    const DWORD size = ::GetFileVersionInfoSizeW(program, &handle);
    std::vector<BYTE> block(size);
    check(size > 0 && ::GetFileVersionInfoW(program, 0, size, block.data()), "version block present");
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    // The root path "\" selects the fixed-size part of the version information.
    if (::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &length) && fixed) {
        char text[64];
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u", HIWORD(fixed->dwFileVersionMS),
                      LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                      LOWORD(fixed->dwFileVersionLS));
        check(std::string(text) == "1.49.1.64", std::string("file version ") + text);
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u", HIWORD(fixed->dwProductVersionMS),
                      LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
                      LOWORD(fixed->dwProductVersionLS));
        check(std::string(text) == "1.49.1.64", std::string("product version ") + text);
    } else {
        check(false, "fixed version information");
    }
    // The string values write the fourth part after a "+", unlike the dotted fixed form checked
    // above.
    const struct {
        const wchar_t *name;
        const wchar_t *expected;
    } strings[] = {{L"FileVersion", L"1.49.1+64"}, {L"ProductVersion", L"1.49.1+64"},
                   {L"ProductName", L"tivu"},      {L"FileDescription", L"tivu"},
                   {L"InternalName", L"tivu"},     {L"OriginalFilename", L"tivu.exe"}};
    for (const auto &s : strings) {
        const std::wstring value = versionString(block, s.name);
        char line[160];
        std::snprintf(line, sizeof(line), "%ls = \"%ls\"", s.name, value.c_str());
        check(value == s.expected, line);
    }
}

void checkManifest(HMODULE module)
{
    // The manifest is looked up as resource 1 of type 24. Its text is built from the resource
    // size, so no terminator is needed before searching it.
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    check(found != nullptr, "manifest resource 1");
    if (!found)
        return;
    const char *data = static_cast<const char *>(::LockResource(::LoadResource(module, found)));
    const std::string manifest(data, ::SizeofResource(module, found));
    check(manifest.find("level=\"asInvoker\"") != std::string::npos, "manifest runs as invoker");
    check(manifest.find(">PerMonitorV2</dpiAwareness>") != std::string::npos, "manifest per-monitor DPI v2");
    check(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}") != std::string::npos,
          "manifest Windows 10 compatibility");
}

void checkIcons(HMODULE module)
{
    // Group 101 is read as a header followed by count entries; each entry names one image resource
    // by its id.
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14));
    check(found != nullptr, "icon group 101");
    if (!found)
        return;
    const auto *data = static_cast<const BYTE *>(::LockResource(::LoadResource(module, found)));
    const auto *header = reinterpret_cast<const GroupIconHeader *>(data);
    const auto *entries = reinterpret_cast<const GroupIconEntry *>(data + sizeof(GroupIconHeader));
    check(header->count == 10, "icon group has " + std::to_string(header->count) + " images");
    std::string foundImages;
    for (WORD i = 0; i < header->count; ++i) {
        // A width byte of 0 stands for 256 pixels, since one byte cannot hold 256.
        const int size = entries[i].width == 0 ? 256 : entries[i].width;
        foundImages += std::to_string(size) + "@" + std::to_string(entries[i].bitCount) + " ";
        HRSRC image = ::FindResourceW(module, MAKEINTRESOURCEW(entries[i].id), MAKEINTRESOURCEW(3));
        // Each image must exist as a type 3 resource whose size equals the bytesInResource its
        // group entry records.
        check(image != nullptr && ::SizeofResource(module, image) == entries[i].bytesInResource,
              "icon image " + std::to_string(size) + "@" + std::to_string(entries[i].bitCount) + " present");
    }
    // Entries are appended in stored order, each followed by a space. So this comparison also
    // fixes the order of the ten images, not only their set.
    check(foundImages == "256@32 48@4 48@8 48@32 32@4 32@8 32@32 16@4 16@8 16@32 ", "images " + foundImages);
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    // Exit code 2 keeps a usage error apart from failed checks, which give 1.
    if (argc < 2) {
        std::printf("usage: resource_check <program.exe>\n");
        return 2;
    }
    checkVersion(argv[1]);
    // The file is loaded only as data and image resources, so none of its code runs. The version
    // check reads the file by path and needs no module.
    HMODULE module =
        ::LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    check(module != nullptr, "program loads as a resource file");
    if (module) {
        checkManifest(module);
        checkIcons(module);
        ::FreeLibrary(module);
    }
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
