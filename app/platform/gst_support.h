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

} // namespace tivu
