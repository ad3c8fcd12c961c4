#include "platform/gst_support.h"

#include <QString>

#include <mutex>

namespace tivu
{

void ensureGstInit()
{
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

QString gstErrorText(GstMessage *message)
{
    GError *error = nullptr;
    gchar *debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    const QString text = QString::fromUtf8(error ? error->message : "unknown error");
    if (error)
        g_error_free(error);
    g_free(debug);
    return text;
}

} // namespace tivu
