#pragma once
// What the calls stack over GStreamer opens: which devices, and how.
#include <QString>

namespace tivu
{

// The elements capture and playback are made of; tests put test sources here.
struct GstRtcDevices {
    // Empty: the device the system lists (its default first), and none when it
    // lists none: never a generated tone or picture in place of a missing device.
    QString audioSource;
    QString videoSource;
    QString audioSink = QStringLiteral("autoaudiosink");
    // What the camera is scaled to before it is sent.
    int videoWidth = 640;
    int videoHeight = 480;
    int videoFps = 30;
    // How long a sound device that broke off mid-call is tried again before the call ends.
    int deviceRetryMs = 5000;
};

} // namespace tivu
