/*
 * Provides the shared GStreamer helpers: one-time initialisation, a single background thread for
 * media work, disposal of pipelines on that thread, error text from bus messages, and choosing a
 * microphone among the listed audio sources. runOnMediaThread initialises GStreamer before its
 * pool is first used, so work queued through it may use GStreamer. The device helpers read each
 * device's property structure, free every copy they take, and treat a missing structure or field
 * as absent.
 */
#include "platform/gst_support.h"

#include <QString>

#include <mutex>

namespace tivu
{

void ensureGstInit()
{
    static std::once_flag once;
    // call_once makes concurrent first callers wait until gst_init has finished; no command-line
    // arguments are passed.
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

void runOnMediaThread(std::function<void()> work)
{
    ensureGstInit();
    // Never freed: a device that hangs at exit must not hold the process up.
    static GThreadPool *pool = g_thread_pool_new(
        [](gpointer data, gpointer) {
            // Takes ownership of the heap copy pushed below, so each job is deleted after it has
            // run.
            std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()> *>(data));
            (*job)();
        },
        nullptr, 1, FALSE, nullptr);
    // The pool has at most one thread, so jobs run one at a time in the order pushed; the function
    // is moved to the heap because the pool carries only a pointer.
    g_thread_pool_push(pool, new std::function<void()>(std::move(work)), nullptr);
}

void disposePipe(GstElement *pipe)
{
    if (!pipe)
        return;
    GstBus *bus = gst_element_get_bus(pipe);
    // Cleared on the calling thread at once, before the pipeline is stopped later on the media
    // thread.
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    // Releases the reference that gst_element_get_bus returned.
    gst_object_unref(bus);
    // The lambda takes over the caller's reference; the change to NULL may block, so it runs off
    // the calling thread.
    runOnMediaThread([pipe] {
        gst_element_set_state(pipe, GST_STATE_NULL);
        gst_object_unref(pipe);
    });
}

QString gstErrorText(GstMessage *message)
{
    GError *error = nullptr;
    gchar *debug = nullptr;
    // Both outputs are allocated by the parse and freed below; the debug text is not used.
    gst_message_parse_error(message, &error, &debug);
    const QString text = QString::fromUtf8(error ? error->message : "unknown error");
    if (error)
        g_error_free(error);
    g_free(debug);
    return text;
}

namespace
{

// Empty when the structure is null, the field is missing or it is not a string.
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
    if (gst_structure_get_boolean(props, field, &flag))
        return flag;
    // Given as a sink's name or index: present means it is a monitor.
    const QString text = structureString(props, field);
    // A field of another type reads as empty text here and so also counts as true.
    return text != QLatin1String("false") && text != QLatin1String("0");
}

} // namespace

QString gstDeviceName(GstDevice *device)
{
    // Only some device classes have this property, so it is looked up first rather than read
    // blindly.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name")) {
        gchar *name = nullptr;
        g_object_get(device, "internal-name", &name, nullptr);
        const QString out = QString::fromUtf8(name ? name : "");
        g_free(name);
        if (!out.isEmpty())
            return out;
    }
    // Falls back to node.name, then device.name; empty when neither is set.
    GstStructure *props = gst_device_get_properties(device);
    QString out = structureString(props, "node.name");
    if (out.isEmpty())
        out = structureString(props, "device.name");
    if (props)
        gst_structure_free(props);
    return out;
}

bool isSinkMonitor(GstDevice *device)
{
    GstStructure *props = gst_device_get_properties(device);
    // Any one of the three property tests marks a monitor; the structure is freed before the class
    // and name are tried.
    const bool monitor = structureString(props, "device.class") == QLatin1String("monitor") ||
                         structureTrue(props, "sink-monitor") ||
                         structureString(props, "node.name").endsWith(QLatin1String(".monitor"));
    if (props)
        gst_structure_free(props);
    if (monitor)
        return true;
    gchar *klass = gst_device_get_device_class(device);
    // Matched case-sensitively within the device class text.
    const bool monitorClass = klass && QString::fromUtf8(klass).contains(QLatin1String("Monitor"));
    g_free(klass);
    return monitorClass || gstDeviceName(device).endsWith(QLatin1String(".monitor"));
}

GstDevice *chooseMicrophone()
{
    ensureGstInit();
    GstDeviceMonitor *monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
    GList *devices = gst_device_monitor_get_devices(monitor);
    GstDevice *first = nullptr, *chosen = nullptr;
    // Stops at the first default input; the first non-monitor is kept as the fallback.
    for (GList *l = devices; l && !chosen; l = l->next) {
        GstDevice *device = GST_DEVICE(l->data);
        if (isSinkMonitor(device))
            continue;
        if (!first)
            first = device;
        GstStructure *props = gst_device_get_properties(device);
        gboolean isDefault = FALSE;
        // A device without is-default counts as not default.
        if (props && gst_structure_get_boolean(props, "is-default", &isDefault) && isDefault)
            chosen = device;
        if (props)
            gst_structure_free(props);
    }
    if (!chosen)
        chosen = first;
    // Referenced before the list is freed, because freeing the list drops its own reference on
    // every device.
    if (chosen)
        gst_object_ref(chosen);
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
    return chosen;
}

} // namespace tivu
