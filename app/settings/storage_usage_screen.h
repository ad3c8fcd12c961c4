#pragma once
// What this device holds, by kind, for the storage usage page.
#include <QString>

namespace tivu
{

struct StorageUsage {
    // Where each kind lives: the preference file (settings, outbox and the
    // assistant history), the private folder of decrypted attachments, the
    // assistant's recordings and the map's tile cache.
    QString prefsPath;
    QString attachmentsPath;
    QString recordingsPath;
    QString tilesPath;
    // Their sizes in bytes, once measured.
    qint64 prefs = 0;
    qint64 attachments = 0;
    qint64 recordings = 0;
    qint64 tiles = 0;

    // Walks the folders; may run on any thread.
    void measure();
};

// The places of this run, not yet measured.
StorageUsage measureStorageUsage();
// "12,3 KB" and the like.
QString storageSizeText(qint64 bytes);

} // namespace tivu
