#pragma once
// Where the assistant's voice recordings wait for their upload: a folder only
// this user can read, and the one place that deletes them again.
#include <QString>

namespace tivu
{

// The folder, made (owner-only) on first use.
QString qiroRecordingDir();
// A new recording's path: the folder, "/qiro_ses_", the milliseconds since the epoch, ".wav".
QString qiroNewRecordingPath();
// Deletes path when it is a recording of that folder; any other file (a
// document the user sent) is never touched.
void qiroDropRecording(const QString &path);
// Deletes every recording of that folder (the account they were made for is gone).
void qiroDropAllRecordings();

} // namespace tivu
