#pragma once
// The cutoff of a sounding voice filter glides to each new value over 5 ms instead of stepping:
// a jump from host automation, and the 1 % steps in which the voice pushes a moving cutoff,
// both become one smooth path that the filter follows sample by sample.
#include "engine/filters/ParameterGlide.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
class CutoffGlide
{
public:
    // Length of one glide at this rate; a rate that is not positive keeps the previous length.
    void setSampleRate (double sampleRateHz) noexcept
    {
        if (sampleRateHz > 0.0 && std::isfinite (sampleRateHz))
            length = std::max (1, (int) std::lround (ParameterGlide::glideSeconds * sampleRateHz));
    }

    // Takes the cutoff (Hz, positive) at once: for a filter that is not sounding there is
    // nothing to smooth.
    void jumpTo (double hz) noexcept
    {
        targetHz = currentHz = hz;
        logTarget = logCurrent = std::log (hz);
        velocity = 0.0;
        remaining = 0;
    }

    // Starts a glide (Hz, positive) from wherever the cutoff is now, moving on at the speed it
    // has: the voice pushes a moving cutoff every few samples, and a glide that set out from rest
    // each time would stall behind it.
    void glideTo (double hz) noexcept
    {
        if (hz == targetHz)
            return;
        start = logCurrent;
        startVelocity = velocity;
        targetHz = hz;
        logTarget = std::log (hz);
        lowest = std::min (start, logTarget);
        highest = std::max (start, logTarget);
        step = 0;
        remaining = length;
    }

    // A sounding filter glides to the new cutoff; a silent one takes it at once.
    void moveTo (double hz, bool sounding) noexcept
    {
        if (sounding)
            glideTo (hz);
        else
            jumpTo (hz);
    }

    // Moves toward a new clamped cutoff (Hz) as moveTo does; true when the filter is to take it
    // at once: it is silent and the value is new.
    bool takesAtOnce (double hz, bool sounding) noexcept
    {
        if (hz == targetHz)
            return false;
        moveTo (hz, sounding);
        return ! sounding;
    }

    // Ends a running glide on its target.
    void finish() noexcept { jumpTo (targetHz); }

    bool isGliding() const noexcept { return remaining > 0; }

    // One sample along a cubic in the logarithm of the cutoff, from the position and speed at
    // the start to the target at rest; held between the two ends, so the filter never sees a
    // cutoff outside the range it clamped them to. The last sample lands exactly on the target.
    double next() noexcept
    {
        if (--remaining > 0)
        {
            const double t = (double) ++step / length;
            const double t2 = t * t;
            const double value = start + startVelocity * length * (t - 2.0 * t2 + t2 * t)
                               + (logTarget - start) * (t2 * (3.0 - 2.0 * t));
            const double held = std::clamp (value, lowest, highest);
            velocity = held - logCurrent;
            logCurrent = held;
            // e^v for the step v of this sample (|v| < 0.1 even for a full-range jump at 8 kHz),
            // to 1e-8 by its series: a library exponential per sample cost more than the
            // filter itself, and the glide ends exactly on its target.
            const double v = velocity;
            currentHz *= 1.0 + v * (1.0 + v * (0.5 + v * (1.0 / 6.0 + v * (1.0 / 24.0))));
        }
        else
        {
            jumpTo (targetHz);
        }
        return currentHz;
    }

    double getCurrent() const noexcept { return currentHz; }
    double getTarget() const noexcept { return targetHz; }

private:
    double currentHz = 1000.0, targetHz = 1000.0;
    double logCurrent = 6.907755278982137, logTarget = 6.907755278982137; // ln 1000
    double start = 0.0, startVelocity = 0.0, velocity = 0.0; // velocity: log units per sample
    double lowest = 0.0, highest = 0.0;
    int step = 0;
    int remaining = 0;
    int length = 221; // 5 ms at 44.1 kHz until a rate is set
};
} // namespace tormeldrizzek
