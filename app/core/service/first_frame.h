#pragma once
// Work that can wait for the window's first frame, such as opening the
// connection: while a start's first frame is still to come it runs right after
// that frame, otherwise at once.
#include <QObject>

#include <functional>

namespace tivu::first_frame
{

// A start has begun and its first frame is still to come.
void hold();
// The first frame is on screen: what waited runs, in the order it came.
void release();
// Runs work now, or at release while held; dropped when context is gone by then.
void after(QObject *context, std::function<void()> work);

} // namespace tivu::first_frame
