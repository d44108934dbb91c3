#pragma once

namespace ferlune {

// Seconds of monotonic time ("system uptime"), the time base of touch frames and every timer.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
};

// CLOCK_MONOTONIC.
class SystemClock final : public Clock {
public:
    double now() const override;
    static SystemClock& shared();
};

} // namespace ferlune
