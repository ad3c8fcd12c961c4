#include "platform/write_steps.h"

#include <mutex>

namespace tivu
{

namespace
{
std::mutex &observerMutex()
{
    static std::mutex m;
    return m;
}
WriteStepObserver &observer()
{
    static WriteStepObserver o;
    return o;
}
} // namespace

void setWriteStepObserver(WriteStepObserver o)
{
    std::lock_guard<std::mutex> lock(observerMutex());
    observer() = std::move(o);
}

void reachedWriteStep(const QString &path, WriteStep step)
{
    // A copy, called outside the lock: steps come from more than one thread,
    // and an observer may block.
    WriteStepObserver o;
    {
        std::lock_guard<std::mutex> lock(observerMutex());
        o = observer();
    }
    if (o)
        o(path, step);
}

} // namespace tivu
