#pragma once
// Small helpers shared by the GStreamer-based services: one-time initialisation
// and handing work from GStreamer's threads to the UI thread.
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <gst/gst.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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

// Runs work on the media thread. Listing devices and starting or stopping them
// can block for seconds on a slow sound server or camera, so that never runs on
// the UI thread. One thread, first come first served: a device is stopped only
// after its start has finished.
void runOnMediaThread(std::function<void()> work);

// Runs work on the media thread and hands what it returns to done on the UI
// thread, unless owner has gone by then; a result nobody takes is destroyed.
template <class R> void mediaCall(QObject *owner, std::function<R()> work, std::function<void(R &)> done)
{
    auto result = std::make_shared<std::optional<R>>();
    runOnMediaThread(
        [result, work = std::move(work), guard = QPointer<QObject>(owner), done = std::move(done)] {
            result->emplace(work());
            if (QCoreApplication *app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app,
                    [result, guard, done] {
                        if (guard)
                            done(**result);
                    },
                    Qt::QueuedConnection);
        });
}

// Stops and frees a pipeline on the media thread (null does nothing). Its bus
// handler is cut at once, so the owner hears nothing more from it.
void disposePipe(GstElement *pipe);

// A pipeline handed back from the media thread: if nobody takes it, it is disposed.
class OwnedPipe
{
public:
    OwnedPipe() = default;
    explicit OwnedPipe(GstElement *pipe) : _pipe(pipe) {}
    OwnedPipe(OwnedPipe &&other) noexcept : _pipe(std::exchange(other._pipe, nullptr)) {}
    OwnedPipe &operator=(OwnedPipe &&other) noexcept
    {
        std::swap(_pipe, other._pipe);
        return *this;
    }
    ~OwnedPipe() { disposePipe(_pipe); }
    GstElement *get() const { return _pipe; }
    GstElement *take() { return std::exchange(_pipe, nullptr); }

private:
    GstElement *_pipe = nullptr;
};

// What a pipeline's streaming threads reach their owner through. The owner
// closes it before letting the pipeline go; a call already inside finishes
// first, so nothing reaches an owner that is stopping or gone while the
// pipeline is still being taken down on the media thread.
class CallbackGate
{
public:
    explicit CallbackGate(void *owner) : _owner(owner) {}
    void close()
    {
        std::lock_guard lock(_mutex);
        _owner = nullptr;
    }
    template <class T, class F> void with(F &&f)
    {
        std::lock_guard lock(_mutex);
        if (_owner)
            f(static_cast<T *>(_owner));
    }
    // User data for GStreamer callbacks: holds the gate until release is called.
    static gpointer data(const std::shared_ptr<CallbackGate> &gate)
    {
        return new std::shared_ptr<CallbackGate>(gate);
    }
    static void release(gpointer data) { delete static_cast<std::shared_ptr<CallbackGate> *>(data); }
    static CallbackGate &of(gpointer data) { return **static_cast<std::shared_ptr<CallbackGate> *>(data); }

private:
    std::mutex _mutex;
    void *_owner;
};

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
