#include "platform/write_steps.h"

namespace tivu
{

namespace
{
WriteStepObserver &observer()
{
    static WriteStepObserver o;
    return o;
}
} // namespace

void setWriteStepObserver(WriteStepObserver o)
{
    observer() = std::move(o);
}

void reachedWriteStep(const QString &path, WriteStep step)
{
    if (const WriteStepObserver &o = observer())
        o(path, step);
}

} // namespace tivu
