#pragma once
// Small helpers shared by the GStreamer-based services: one-time initialisation
// and handing work from GStreamer's threads to the UI thread.
#include <QMetaObject>
#include <QObject>

#include <gst/gst.h>

#include <utility>

namespace tivu
{

// Initialises GStreamer once per process; safe to call from anywhere.
void ensureGstInit();

// Runs f on the thread of target (the UI thread for our objects). A target that
// is deleted before the call drops it.
template <class F> void postTo(QObject *target, F &&f)
{
    QMetaObject::invokeMethod(target, std::forward<F>(f), Qt::QueuedConnection);
}

// The text of a bus ERROR message.
QString gstErrorText(GstMessage *message);

// Whether a listed sound source is the monitor of an output: it records what the
// speakers play, so it is never taken as a microphone. Sound servers mark it in
// different ways (device class, name, property); any of them counts.
bool isSinkMonitor(GstDevice *device);
// The sound server's name of a listed device (what its element is opened with).
QString gstDeviceName(GstDevice *device);
// The microphone to record from: among the real inputs the system lists, the
// default one, else the first; none when there is no real input. The caller
// owns the reference. Lists devices, which may block on a slow sound server.
GstDevice *chooseMicrophone();

} // namespace tivu
