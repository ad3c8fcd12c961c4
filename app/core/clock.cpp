/*
 * Provides the system clock and a switch to an installed replacement clock.
 */
#include "core/clock.h"

#include <QElapsedTimer>

namespace tivu
{
namespace
{

class SystemClock final : public Clock
{
public:
    SystemClock() { m_timer.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    QDateTime nowUtc() const override { return QDateTime::currentDateTimeUtc(); }
    qint64 elapsedMs() const override { return m_timer.elapsed(); }

private:
    QElapsedTimer m_timer;
};

// Not owned; the installer must keep it alive until it calls setClock(nullptr).
Clock *g_clock = nullptr;

} // namespace

Clock &clock()
{
    static SystemClock system;
    // The system clock is built on first use, which also starts its monotonic timer then.
    return g_clock ? *g_clock : system;
}

void setClock(Clock *c)
{
    g_clock = c;
}

} // namespace tivu
