#pragma once
// A control value that moves to a new target along a straight line: the glide of a setting whose
// path has no resonance to kick, so its slope may start and stop at once (a modulation index, an
// overtone effect's base value). A line follows either one sample at a time (next) or a block
// at a time (advance); either way it ends exactly on its target.
#include <cmath>

namespace tormeldrizzek
{
class LinearGlide
{
public:
    explicit LinearGlide(double value = 0.0) noexcept : current(value), target(value) {}

    // Takes the value at once and ends any line.
    void jumpTo(double value) noexcept
    {
        current = target = value;
        step = 0.0;
        remaining = 0;
    }

    // A line from where the value is now to `value` over `samples` samples (positive; a length
    // in seconds times a rate need not come out whole).
    void glideTo(double value, double samples) noexcept
    {
        target = value;
        step = (value - current) / samples;
        remaining = (int) std::ceil(samples);
    }

    // One sample along the line; the sample that reaches or passes the target lands on it.
    double next() noexcept
    {
        if (step != 0.0)
        {
            current += step;
            if (step > 0.0 ? current >= target : current <= target)
                jumpTo(target);
        }
        return current;
    }

    // `samples` samples (not negative) along the line at once; the line's last sample lands on
    // the target.
    void advance(int samples) noexcept
    {
        if (remaining <= 0)
            return;
        if (samples >= remaining)
        {
            jumpTo(target);
            return;
        }
        current += step * samples;
        remaining -= samples;
    }

    bool isGliding() const noexcept { return remaining > 0; }
    double getCurrent() const noexcept { return current; }
    double getTarget() const noexcept { return target; }

private:
    double current;
    double target;
    double step = 0.0;
    int remaining = 0;
};
} // namespace tormeldrizzek
