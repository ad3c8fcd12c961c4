#pragma once
// The steps of every write of a stored file, reported to one optional
// observer. Tests use it to stop a real process at each step and check what
// a restart finds; the program itself installs none. The observer runs on the
// thread that writes (the preference store's own writer thread included) and
// changes nothing about how or when the writes are made.
#include <QString>

#include <functional>

namespace tivu
{

enum class WriteStep {
    Opened,    // the new file (or its temporary) exists, nothing is in it yet
    Written,   // its bytes are written, not yet in place
    Committed, // the file is in place
};

using WriteStepObserver = std::function<void(const QString &path, WriteStep step)>;

// Replaces the observer; an empty function removes it.
void setWriteStepObserver(WriteStepObserver observer);
void reachedWriteStep(const QString &path, WriteStep step);

} // namespace tivu
