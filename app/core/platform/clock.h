#pragma once

#include <QDateTime>
#include <memory>

namespace tavrin {

// The one source of "now". Tests install a FixedClock to be tomorrow or 23:59:59.999.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    static const Clock& current();
    static void install(std::shared_ptr<Clock> clock); // null restores the system clock
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime at) : m_at(std::move(at)) {}
    QDateTime now() const override { return m_at; }
    void set(const QDateTime& at) { m_at = at; }
    void advanceMs(qint64 ms) { m_at = m_at.addMSecs(ms); }
    void advanceDays(int days) { m_at = m_at.addDays(days); }

private:
    QDateTime m_at;
};

inline QDateTime now() { return Clock::current().now(); }

} // namespace tavrin
