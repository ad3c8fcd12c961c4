#pragma once
// One source of time for code that compares times, so tests can move it.
#include <QDateTime>

namespace tivu
{

class Clock
{
public:
    virtual ~Clock() = default;
    // Local wall-clock time, for time stamps.
    virtual QDateTime now() const = 0;
    // The same instant in UTC; cheap (no time-zone lookup), for per-frame stamps.
    virtual QDateTime nowUtc() const { return now().toUTC(); }
    // Monotonic milliseconds, for measuring intervals; unaffected by clock changes.
    virtual qint64 elapsedMs() const = 0;
};

// The clock in use: the system clock unless a test installed another.
Clock &clock();
// Installs a clock (not owned); nullptr restores the system clock.
void setClock(Clock *c);

// A clock that only moves when told to; for tests.
class ManualClock : public Clock
{
public:
    ManualClock() : m_wallUtc(QDateTime::currentDateTimeUtc()) {}
    QDateTime now() const override { return nowUtc().toLocalTime(); }
    // Kept in UTC: moving a local time looks the time zone up on every call,
    // and the service stamps every frame.
    QDateTime nowUtc() const override { return m_wallUtc.addMSecs(m_ms); }
    qint64 elapsedMs() const override { return m_ms; }
    void advance(qint64 ms) { m_ms += ms; }

private:
    QDateTime m_wallUtc;
    qint64 m_ms = 0;
};

} // namespace tivu
