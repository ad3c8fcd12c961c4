#include "core/app_snack.h"

namespace tivu
{

namespace
{
SnackSink &sink()
{
    static SnackSink s;
    return s;
}
} // namespace

void setSnackSink(SnackSink s)
{
    sink() = std::move(s);
}

bool hasSnackSink()
{
    return bool(sink());
}

void showAppSnack(const QString &text)
{
    // Copy first: the sink may replace itself while it runs.
    const SnackSink s = sink();
    if (s)
        s(text, kSnackApp);
}

} // namespace tivu
