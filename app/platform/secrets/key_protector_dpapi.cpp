// Store key protected by DPAPI for the current Windows user.
#if defined(_WIN32)

#include "platform/secrets/key_protector.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <wincrypt.h>
#include <windows.h>

namespace tivu
{

namespace
{
// Ties the blob to this use, so another program's DPAPI blob cannot be
// passed off as ours.
const BYTE kEntropy[] = "tivu secret store key";
// The blob is small; anything much larger is not ours.
constexpr qint64 kMaxBlob = 64 * 1024;
} // namespace

KeyProtector::Status DpapiKeyProtector::load(StoreKey &key)
{
    QFile f(m_path);
    if (!f.exists())
        return Status::Absent;
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxBlob)
        return Status::Unreadable;
    QByteArray blob = f.readAll();
    DATA_BLOB in{static_cast<DWORD>(blob.size()), reinterpret_cast<BYTE *>(blob.data())};
    DATA_BLOB entropy{static_cast<DWORD>(sizeof kEntropy), const_cast<BYTE *>(kEntropy)};
    DATA_BLOB out{0, nullptr};
    if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return Status::Unreadable;
    const bool ok = key.assign(out.pbData, out.cbData);
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return ok ? Status::Ok : Status::Unreadable;
}

bool DpapiKeyProtector::create(const StoreKey &key)
{
    if (QFile::exists(m_path))
        return false; // never replace a key that may still open a store
    DATA_BLOB in{StoreKey::kSize, const_cast<BYTE *>(key.data())};
    DATA_BLOB entropy{static_cast<DWORD>(sizeof kEntropy), const_cast<BYTE *>(kEntropy)};
    DATA_BLOB out{0, nullptr};
    if (!CryptProtectData(&in, L"Tivu", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return false;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile f(m_path);
    const bool ok = f.open(QIODevice::WriteOnly) &&
                    f.write(reinterpret_cast<const char *>(out.pbData), out.cbData) == qint64(out.cbData) &&
                    f.commit();
    LocalFree(out.pbData);
    return ok;
}

} // namespace tivu

#endif
