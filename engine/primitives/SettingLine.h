#pragma once
// A setting the host sends once per block, followed along a straight line across the block, so
// that a ramp the host draws reaches the sound as a ramp and not as a staircase at the block
// rate. A line never takes less than ParameterGlide::glideSeconds, so a single jump still glides.
// The price is up to one block of lag behind the host.
#include "engine/primitives/GlideLength.h"
#include "engine/primitives/ParameterGlide.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
class SettingLine
{
public:
    void setSampleRate(double sampleRateHz) noexcept { shortest.setSampleRate(sampleRateHz); }

    // Takes value at once and ends a running line.
    void jumpTo(double value) noexcept
    {
        current = target = value;
        remaining = 0;
    }

    // Sets out from where it is to value over `samples` samples, or the shortest line when that is
    // longer; a value that is not finite, or a start that is not, is taken at once.
    void moveTo(double value, int samples) noexcept
    {
        if (!std::isfinite(value) || !std::isfinite(current))
        {
            jumpTo(value);
            return;
        }
        target = value;
        remaining = std::max(samples, shortest.inSamples());
        step = (target - current) / remaining;
    }

    void finish() noexcept { jumpTo(target); }

    bool isMoving() const noexcept { return remaining > 0; }

    // One sample along the line, counted from its end so the steps add no rounding; the last
    // sample lands exactly on the target.
    double next() noexcept
    {
        if (remaining > 0)
            current = --remaining == 0 ? target : target - step * remaining;
        return current;
    }

    double getCurrent() const noexcept { return current; }
    double getTarget() const noexcept { return target; }

private:
    double current = 0.0, target = 0.0, step = 0.0;
    int remaining = 0;
    GlideLength shortest{ ParameterGlide::glideSeconds };
};
} // namespace tormeldrizzek
