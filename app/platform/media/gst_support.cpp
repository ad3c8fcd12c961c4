/*
 * Holds the GStreamer plumbing the media services share: one-time init, two single-thread pools
 * (the media thread for opening, the close thread for stopping), pipeline teardown, bus and
 * app-sink hookups that reach their owner only through a CallbackGate, and microphone selection.
 * Bus messages are handled synchronously on the posting thread and always dropped; errors are
 * forwarded to the owner's thread, while element messages and samples run inside the gate.
 * Microphone choice reads the class and properties of each Audio/Source device, skips those marked
 * as a speaker loopback and prefers the provider's default.
 */
#include "platform/media/gst_support.h"

#include <gst/app/gstappsink.h>

#include <mutex>

namespace tivu
{

void ensureGstInit()
{
    static std::once_flag once;
    // call_once makes concurrent first callers wait until gst_init has returned.
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

namespace
{
// Never freed: a device that hangs at exit must not hold the process up.
// GStreamer is initialised there too: reading its plug-in registry for the
// first time takes a while.
GThreadPool *oneThread()
{
    // Each call makes a new pool limited to one thread, so the media and close threads are
    // separate and a slow close never delays an open.
    return g_thread_pool_new(
        [](gpointer data, gpointer) {
            // The job is owned from here and deleted after it runs.
            std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()> *>(data));
            ensureGstInit();
            (*job)();
        },
        nullptr, 1, FALSE, nullptr);
}
} // namespace

void runOnMediaThread(std::function<void()> work)
{
    static GThreadPool *pool = oneThread();
    g_thread_pool_push(pool, new std::function<void()>(std::move(work)), nullptr);
}

void runOnCloseThread(std::function<void()> work)
{
    static GThreadPool *pool = oneThread();
    g_thread_pool_push(pool, new std::function<void()>(std::move(work)), nullptr);
}

void disposePipe(GstElement *pipe)
{
    if (!pipe)
        return;
    GstBus *bus = gst_element_get_bus(pipe);
    // Cutting the sync handler here, on the caller's thread, means no bus message reaches the
    // owner once this returns, even though the stop itself happens later.
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    // The lambda takes over the caller's reference; the caller must not use the pipeline after
    // this call.
    runOnCloseThread([pipe] {
        gst_element_set_state(pipe, GST_STATE_NULL);
        gst_object_unref(pipe);
    });
}

QString gstErrorText(GstMessage *message)
{
    GError *error = nullptr;
    gchar *debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    // A message with no GError still yields text; the debug string is parsed but not used.
    const QString text = QString::fromUtf8(error ? error->message : "unknown error");
    if (error)
        g_error_free(error);
    g_free(debug);
    return text;
}

GstElement *gstParseBin(const QString &description, QString *error)
{
    GError *err = nullptr;
    // TRUE ghosts the bin's unlinked pads so it can be linked like one element; FATAL_ERRORS turns
    // a missing element into a failure instead of a partial bin. error must not be null, as it is
    // written without a check.
    GstElement *bin = gst_parse_bin_from_description_full(description.toUtf8().constData(), TRUE, nullptr,
                                                          GST_PARSE_FLAG_FATAL_ERRORS, &err);
    // A bin that comes back together with an error is still discarded.
    if (!bin || err) {
        *error = QString::fromUtf8(err ? err->message : "cannot build the media chain");
        if (err)
            g_error_free(err);
        if (bin)
            gst_object_unref(bin);
        return nullptr;
    }
    return bin;
}

bool linkIntoSlot(GstElement *pipe, GstElement *element, const char *slot)
{
    // Precondition: pipe holds an element named slot.
    GstElement *slotElement = gst_bin_get_by_name(GST_BIN(pipe), slot);
    // pipe takes ownership of element here, so on a false result the caller frees only pipe.
    gst_bin_add(GST_BIN(pipe), element);
    const bool linked = gst_element_link(element, slotElement);
    gst_object_unref(slotElement);
    return linked;
}

void stopPipeHere(GstElement *pipe)
{
    GstBus *bus = gst_element_get_bus(pipe);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    // Unlike disposePipe, the stop runs on the calling thread and blocks it.
    gst_element_set_state(pipe, GST_STATE_NULL);
    gst_object_unref(pipe);
}

void countBuffers(GstPad *pad, std::atomic<quint64> *counter)
{
    // Only single buffers are counted; buffers passed as lists are not seen by this probe type. No
    // destroy notify is given, so the counter stays the caller's.
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad *, GstPadProbeInfo *, gpointer c) -> GstPadProbeReturn {
            ++*static_cast<std::atomic<quint64> *>(c);
            return GST_PAD_PROBE_OK;
        },
        counter, nullptr);
}

namespace gst_detail
{

void watchBus(GstElement *pipe, BusWatch watch)
{
    GstBus *bus = gst_element_get_bus(pipe);
    gst_bus_set_sync_handler(
        bus,
        [](GstBus *, GstMessage *message, gpointer data) -> GstBusSyncReply {
            const BusWatch &w = *static_cast<BusWatch *>(data);
            const auto type = GST_MESSAGE_TYPE(message);
            // ERROR is always reported; EOS only when endDetail is set. The detail text is built
            // before entering the gate.
            if (type == GST_MESSAGE_ERROR || (type == GST_MESSAGE_EOS && !w.endDetail.isEmpty())) {
                const QString detail = type == GST_MESSAGE_ERROR ? gstErrorText(message) : w.endDetail;
                w.gate->with<void>([&](void *owner) { w.broke(owner, w.generation, detail); });
            } else if (type == GST_MESSAGE_ELEMENT && w.element) {
                w.gate->with<void>([&](void *owner) { w.element(owner, w.generation, message); });
            }
            // Every message is dropped, handled or not, so nothing collects on the bus for lack of
            // an async watch.
            return GST_BUS_DROP;
        },
        new BusWatch(std::move(watch)), [](gpointer data) { delete static_cast<BusWatch *>(data); });
    gst_object_unref(bus);
}

void watchSamples(GstElement *sink, SampleWatch watch)
{
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = [](GstAppSink *s, gpointer data) -> GstFlowReturn {
        const SampleWatch &w = *static_cast<SampleWatch *>(data);
        // The gate's mutex is held while sample runs, so close() waits for a sample being
        // processed.
        w.gate->with<void>([&](void *owner) { w.sample(owner, GST_ELEMENT(s)); });
        return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, new SampleWatch(std::move(watch)),
                               [](gpointer data) { delete static_cast<SampleWatch *>(data); });
}

} // namespace gst_detail

namespace
{

QString structureString(const GstStructure *props, const char *field)
{
    const gchar *value = props ? gst_structure_get_string(props, field) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

bool structureTrue(const GstStructure *props, const char *field)
{
    if (!props || !gst_structure_has_field(props, field))
        return false;
    gboolean flag = FALSE;
    // A boolean field gives its value directly; otherwise the field is read as a string.
    if (gst_structure_get_boolean(props, field, &flag))
        return flag;
    // Given as a sink's name or index: present means it is a monitor.
    const QString text = structureString(props, field);
    // Examples: "false" or "0" give false, "1" or a sink's name give true; a field of another type
    // reads as an empty string and so counts as true.
    return text.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0 && text != QLatin1String("0");
}

} // namespace

QString gstDeviceName(GstDevice *device)
{
    // internal-name is tried only when the device's class has that property; an empty value falls
    // through to node.name, then device.name, and an empty string comes back when none is set.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name")) {
        gchar *name = nullptr;
        g_object_get(device, "internal-name", &name, nullptr);
        const QString out = QString::fromUtf8(name ? name : "");
        g_free(name);
        if (!out.isEmpty())
            return out;
    }
    GstStructure *props = gst_device_get_properties(device);
    QString out = structureString(props, "node.name");
    if (out.isEmpty())
        out = structureString(props, "device.name");
    if (props)
        gst_structure_free(props);
    return out;
}

bool isSpeakerLoopback(const GstStructure *props, const QString &deviceClass)
{
    // A class containing Monitor, or one ending in /Sink such as "Audio/Sink", counts at once,
    // whatever the properties say.
    if (deviceClass.contains(QLatin1String("Monitor")) || deviceClass.endsWith(QLatin1String("/Sink")))
        return true;
    // PulseAudio (and PipeWire's PulseAudio service): a sink's monitor source.
    if (structureString(props, "device.class") == QLatin1String("monitor") ||
        structureTrue(props, "sink-monitor"))
        return true;
    // PipeWire: a monitor by its name, a sink's node offered for capture, or a
    // node that captures what a sink plays.
    if (structureString(props, "node.name").endsWith(QLatin1String(".monitor")) ||
        structureString(props, "media.class").endsWith(QLatin1String("/Sink")) ||
        structureTrue(props, "stream.capture.sink"))
        return true;
    // WASAPI: every output listed again as a source.
    return structureTrue(props, "wasapi2.device.loopback") || structureTrue(props, "wasapi.device.loopback");
}

bool isDefaultDevice(const GstStructure *props)
{
    // Under wasapi2 only device.default is consulted; is-default is not read there.
    if (structureString(props, "device.api") == QLatin1String("wasapi2"))
        return structureTrue(props, "device.default");
    return structureTrue(props, "is-default");
}

int chooseMicrophoneIndex(const QList<ListedSource> &sources)
{
    int first = -1;
    // Example: [monitor, mic A, mic B marked default] gives 2; [monitor, mic A] gives 1, as
    // nothing is default; [monitor] gives -1. The first default that is no loopback wins, and a
    // default loopback is skipped.
    for (int i = 0; i < sources.size(); ++i) {
        if (isSpeakerLoopback(sources[i].properties, sources[i].deviceClass))
            continue;
        if (isDefaultDevice(sources[i].properties))
            return i;
        if (first < 0)
            first = i;
    }
    return first;
}

namespace
{
QString deviceClassOf(GstDevice *device)
{
    gchar *klass = gst_device_get_device_class(device);
    const QString out = QString::fromUtf8(klass ? klass : "");
    g_free(klass);
    return out;
}
} // namespace

bool isSinkMonitor(GstDevice *device)
{
    GstStructure *props = gst_device_get_properties(device);
    const bool loopback = isSpeakerLoopback(props, deviceClassOf(device));
    if (props)
        gst_structure_free(props);
    return loopback;
}

GstDevice *chooseMicrophone()
{
    ensureGstInit();
    GstDeviceMonitor *monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
    GList *devices = gst_device_monitor_get_devices(monitor);
    QList<ListedSource> sources;
    for (GList *l = devices; l; l = l->next)
        sources.append({deviceClassOf(GST_DEVICE(l->data)), gst_device_get_properties(GST_DEVICE(l->data))});
    const int chosen = chooseMicrophoneIndex(sources);
    GstDevice *out =
        chosen >= 0 ? GST_DEVICE(gst_object_ref(g_list_nth_data(devices, guint(chosen)))) : nullptr;
    for (const ListedSource &source : std::as_const(sources))
        if (source.properties)
            gst_structure_free(const_cast<GstStructure *>(source.properties));
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
    return out;
}

} // namespace tivu
