#pragma once
// Small helpers shared by the GStreamer-based services: one-time initialisation
// and handing work from GStreamer's threads to the UI thread.
#include <QCoreApplication>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <gst/gst.h>

#include <atomic>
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

// Runs work on the media thread. Listing devices and starting them can block
// for seconds on a slow sound server or camera, so that never runs on the UI
// thread. One thread, first come first served.
void runOnMediaThread(std::function<void()> work);
// Runs work on the thread that stops devices, first come first served. A device
// that takes long to close holds up only other closes, never the next open; a
// pipeline reaches it only once its start has finished.
void runOnCloseThread(std::function<void()> work);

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

// Stops and frees a pipeline on the close thread (null does nothing). Its bus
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

// A bin from a pipeline description, its unlinked pads ghosted; a missing
// element fails the whole description. Null, with error set, when it fails.
GstElement *gstParseBin(const QString &description, QString *error);

// Adds element to pipe and links it into the element named slot, which the
// pipeline's description holds in its place; false when they do not link.
bool linkIntoSlot(GstElement *pipe, GstElement *element, const char *slot);

// Stops and frees a pipeline on this thread, its bus handler cut first: for a
// pipeline that never got going, on the media thread where it was started.
void stopPipeHere(GstElement *pipe);

// Counts the buffers that pass pad (on the streaming thread); counter outlives the pad's pipeline.
void countBuffers(GstPad *pad, std::atomic<quint64> *counter);

// How often a sound device that broke off mid-call is tried again.
constexpr int kDeviceRetryStepMs = 250;

namespace gst_detail
{
// A bus handler's state; the owner is the one behind gate.
struct BusWatch {
    std::shared_ptr<CallbackGate> gate;
    int generation = 0;
    QString endDetail;
    std::function<void(void *owner, int generation, const QString &detail)> broke;
    std::function<void(void *owner, int generation, GstMessage *message)> element;
};
void watchBus(GstElement *pipe, BusWatch watch);

struct SampleWatch {
    std::shared_ptr<CallbackGate> gate;
    std::function<void(void *owner, GstElement *sink)> sample;
};
void watchSamples(GstElement *sink, SampleWatch watch);
} // namespace gst_detail

// Hands what a pipeline's bus says to the owner behind gate while the gate is
// open; generation tells the owner this pipeline's reports from a later one's.
// broke(owner, generation, detail) runs on the owner's thread after an error
// (its text) and, when endDetail is given, after the end of the stream (a live
// device never ends by itself). element, when given, runs on the streaming
// thread inside the gate for each element message. Nothing else is kept.
template <class T>
void watchPipeBus(GstElement *pipe, const std::shared_ptr<CallbackGate> &gate, int generation,
                  std::function<void(T *owner, int generation, const QString &detail)> broke,
                  const QString &endDetail = {},
                  std::function<void(T *owner, int generation, GstMessage *message)> element = {})
{
    gst_detail::BusWatch watch{gate, generation, endDetail, nullptr, nullptr};
    watch.broke = [broke = std::move(broke)](void *owner, int gen, const QString &detail) {
        T *target = static_cast<T *>(owner);
        postTo(target, [target, gen, detail, broke] { broke(target, gen, detail); });
    };
    if (element)
        watch.element = [element = std::move(element)](void *owner, int gen, GstMessage *message) {
            element(static_cast<T *>(owner), gen, message);
        };
    gst_detail::watchBus(pipe, std::move(watch));
}

// Hands each sample of the app sink named sinkName in pipe to sample(owner,
// sink) on the streaming thread, inside the gate, while it is open.
template <class T>
void watchAppSink(GstElement *pipe, const char *sinkName, const std::shared_ptr<CallbackGate> &gate,
                  std::function<void(T *owner, GstElement *sink)> sample)
{
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipe), sinkName);
    gst_detail::watchSamples(sink, {gate, [sample = std::move(sample)](void *owner, GstElement *s) {
                                        sample(static_cast<T *>(owner), s);
                                    }});
    gst_object_unref(sink);
}

// Whether a listed sound source is a loopback of an output (the monitor of a
// sink): it records what the speakers play, so it is never taken as a
// microphone. Decided on the device's class and properties alone; every
// provider's marking counts: PulseAudio's "monitor" device class, PipeWire's
// monitor names and sink media classes, and the loopback flags of WASAPI
// (wasapi2 lists every output again as a source).
bool isSpeakerLoopback(const GstStructure *properties, const QString &deviceClass);
// Whether a listed device is its provider's default, under the provider's own
// name for it ("device.default" for wasapi2, "is-default" elsewhere).
bool isDefaultDevice(const GstStructure *properties);
// Of listed sound sources (class and properties each), the one to record
// from: the default among those that are no loopback, else the first of them;
// -1 when every one is a loopback.
struct ListedSource {
    QString deviceClass;
    const GstStructure *properties = nullptr;
};
int chooseMicrophoneIndex(const QList<ListedSource> &sources);
// isSpeakerLoopback for a listed device.
bool isSinkMonitor(GstDevice *device);
// The sound server's name of a listed device (what its element is opened with).
QString gstDeviceName(GstDevice *device);
// The microphone to record from (chooseMicrophoneIndex over what the system
// lists); none when there is no real input. The caller owns the reference.
// Lists devices, which may block on a slow sound server: never on the UI thread.
GstDevice *chooseMicrophone();

} // namespace tivu
