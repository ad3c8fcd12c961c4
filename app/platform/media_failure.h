#pragma once
// What the media layer tells the user when a device or the media stack lets a
// recording, a sound or a call down: one Turkish text per case, from this one
// table. The stack's own messages (GStreamer, PulseAudio, Qt Multimedia) are
// English and technical: they go to the log only.
#include <QString>
#include <QStringList>

namespace tivu
{

enum class MediaFailure {
    Microphone,      // no microphone, or it is busy or refuses to open
    Camera,          // no camera, or it cannot be opened: the call goes on without this side's picture
    SoundDeviceLost, // the sound device went away mid-call and did not come back
    Connection,      // the call's connection could not be set up
    Playback,        // a sound cannot be played
    Recording,       // a recording could not be written
    RecordingCut,    // the sound server stopped answering: what was recorded until then is kept
    Unavailable,     // this computer has no media support at all
};

// The user's text for a case.
QString mediaFailureText(MediaFailure failure);
// One participant of a group call is lost while the call goes on with the others.
QString peerLostText(const QString &name);
// Logs detail (the stack's own words, for diagnosis) and returns the user's text.
QString mediaFailure(MediaFailure failure, const QString &detail);
// Every text of the table: nothing else from the media layer reaches the user.
QStringList mediaFailureTexts();

} // namespace tivu
