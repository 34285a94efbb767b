#pragma once
// A value that moves to a new target along a straight line: the one straight line of the engine,
// for a setting whose path has no resonance to kick, so its slope may start and stop at once (a
// modulation index, an overtone effect's base value, a setting a host sends once per block).
// Every value on the line is counted from its end, the target less the step times the samples
// still to go, so a long line gathers no rounding and its last sample lands exactly on the
// target. A line is followed one sample at a time (next) or a block at a time (advance), to the
// same values.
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
        remaining = 0.0;
    }

    // A line from where the value is now to `value` over `samples` samples (positive; a length
    // in seconds times a rate need not come out whole, and the line then ends on the sample after
    // its length runs out).
    void glideTo(double value, double samples) noexcept
    {
        target = value;
        remaining = samples;
        step = (value - current) / samples;
    }

    // Ends a running line on its target.
    void finish() noexcept { jumpTo(target); }

    // One sample along the line; the value after it.
    double next() noexcept
    {
        if (remaining > 0.0)
            moveOn(1.0);
        return current;
    }

    // `samples` samples along the line at once; none, or fewer, leave it where it is.
    void advance(int samples) noexcept
    {
        if (remaining > 0.0 && samples > 0)
            moveOn(static_cast<double>(samples));
    }

    bool isGliding() const noexcept { return remaining > 0.0; }
    double getCurrent() const noexcept { return current; }
    double getTarget() const noexcept { return target; }

private:
    void moveOn(double samples) noexcept
    {
        remaining -= samples;
        current = remaining > 0.0 ? target - step * remaining : target;
    }

    double current;
    double target;
    double step = 0.0;
    double remaining = 0.0; // samples to the line's end; whole unless the length was not
};
} // namespace tormeldrizzek
