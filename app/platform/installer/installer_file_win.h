#pragma once
// The Windows side of an installer's checks, apart from the toolkit so that the
// cross-built checks can run it under Wine as the application does.
#include <cstdint>
#include <optional>
#include <string>

namespace tivu::wininstaller
{

// Opens path for reading and shares only reading: while the handle is held
// nobody can write, rename or delete the file. A link (reparse point), a folder
// or a missing file gives null.
void *openHeld(const std::wstring &path);
void closeHeld(void *handle);
// The file's size through the handle; -1 on error.
std::int64_t heldSize(void *handle);
// Up to size bytes from offset through the handle: the count read, -1 on error.
std::int64_t readHeld(void *handle, std::uint64_t offset, void *buffer, std::uint32_t size);

struct Trust {
    bool trusted = false;
    std::wstring signer; // the signing certificate's subject common name
};
// The Authenticode signature of the held file, verified through its handle
// (no user interface, revocation checked along the whole chain).
Trust verifyHeld(void *handle, const std::wstring &path);

// The fourth field of the file version in the file's version resource (the
// version code); none without one.
std::optional<std::uint64_t> versionCode(const std::wstring &path);

} // namespace tivu::wininstaller
