#pragma once
// The application's private folder inside the system's temporary folder, for
// decrypted copies of attachments that another application must open.
#include <QByteArray>
#include <QString>

#include <optional>

namespace tivu::tempfiles
{

// "<temp>/tivu-<uid>" (on Windows, where the temporary folder is per user,
// "<temp>/tivu"). Only a path; nothing is created.
QString privateFolderPath();

// Creates the folder when needed and makes it owner-only (0700). None when it
// cannot be made private: a symbolic link or a folder of another user in its
// place is never used.
std::optional<QString> ensurePrivateFolder();
// The same for any folder (its parents are made as needed).
std::optional<QString> ensureOwnerOnlyFolder(const QString &path);

// Removes the folder and everything in it; a link in its place or a folder of
// another user is left alone. True when no folder of ours is left.
bool removePrivateFolder();

// The file name as written: every run of characters other than ASCII letters,
// digits, "_", "." and "-" becomes one "_" (so no separator or control
// character survives), "dosya" stands in for a missing name, and very long
// names are shortened keeping their extension.
QString cleanFileName(const std::optional<QString> &fileName);

// Writes bytes to name inside the private folder, replacing any file of that
// name; the file is owner-only. The path written, or none on any failure.
std::optional<QString> writePrivateFile(const QString &name, const QByteArray &bytes);

// Creates an empty owner-only file of that name inside the private folder, for
// a recorder to fill: made exclusively, so a link or file planted under the
// name is never written through. The path, or none.
std::optional<QString> createPrivateFile(const QString &name);

// Reads at most maxBytes of a file without following a link in its place; only
// a regular file of this user is read. None on any failure or when larger.
std::optional<QByteArray> readFileNoFollow(const QString &path, qint64 maxBytes);

} // namespace tivu::tempfiles
