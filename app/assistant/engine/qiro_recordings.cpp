/*
 * Keeps voice recordings in one owner-only cache folder. New paths are named "qiro_ses_" plus a
 * timestamp. Deleting one checks both the folder and that prefix, so files elsewhere, such as sent
 * documents, are left alone.
 */
#include "assistant/engine/qiro_recordings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace tivu
{

QString qiroRecordingDir()
{
    // Under the user's own cache folder rather than the shared temporary one,
    // so no other user can guess, replace or read a recording.
    const QString dir =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/qiro_recordings");
    if (!QFileInfo::exists(dir))
        QDir().mkpath(dir);
    // Permissions are set again on every call, also for a folder that already exists.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir;
}

QString qiroNewRecordingPath()
{
    return qiroRecordingDir() + QStringLiteral("/qiro_ses_") +
           QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".wav");
}

void qiroDropRecording(const QString &path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    // Canonical paths resolve links and "..", so a path that only seems to lie inside the folder
    // is skipped.
    if (info.absoluteDir().canonicalPath() != QDir(qiroRecordingDir()).canonicalPath())
        return;
    if (!info.fileName().startsWith(QLatin1String("qiro_ses_")))
        return;
    QFile::remove(info.absoluteFilePath());
}

void qiroDropAllRecordings()
{
    const QString dir =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/qiro_recordings");
    if (!QFileInfo::exists(dir))
        return;
    const QDir folder(dir);
    for (const QString &name : folder.entryList({QStringLiteral("qiro_ses_*")}, QDir::Files | QDir::Hidden))
        QFile::remove(folder.filePath(name));
}

} // namespace tivu
