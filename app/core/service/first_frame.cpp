#include "core/service/first_frame.h"

#include <QPointer>

#include <utility>
#include <vector>

namespace tivu::first_frame
{

namespace
{

struct Waiting {
    QPointer<QObject> context;
    std::function<void()> work;
};

// GUI thread only, like the start itself.
bool held = false;
std::vector<Waiting> &waiting()
{
    static std::vector<Waiting> list;
    return list;
}

} // namespace

void hold()
{
    held = true;
}

void release()
{
    held = false;
    // Taken first: work may ask for more, which then runs at once.
    const std::vector<Waiting> list = std::exchange(waiting(), {});
    for (const Waiting &w : list)
        if (w.context)
            w.work();
}

void after(QObject *context, std::function<void()> work)
{
    if (!work || !context)
        return;
    if (!held) {
        work();
        return;
    }
    waiting().push_back({context, std::move(work)});
}

} // namespace tivu::first_frame
