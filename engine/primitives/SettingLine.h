#pragma once
// A setting the host sends once per block, followed along a straight line across the block, so
// that a ramp the host draws reaches the sound as a ramp and not as a staircase at the block
// rate. A line never takes less than ParameterGlide::glideSeconds, so a single jump still glides.
// The price is up to one block of lag behind the host.
#include "engine/primitives/GlideLength.h"
#include "engine/primitives/LinearGlide.h"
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
    void jumpTo(double value) noexcept { line.jumpTo(value); }

    // Sets out from where it is to value over `samples` samples, or the shortest line when that is
    // longer; a value that is not finite, or a start that is not, is taken at once.
    void moveTo(double value, int samples) noexcept
    {
        if (!std::isfinite(value) || !std::isfinite(line.getCurrent()))
            line.jumpTo(value);
        else
            line.glideTo(value, std::max(samples, shortest.inSamples()));
    }

    void finish() noexcept { line.finish(); }

    bool isMoving() const noexcept { return line.isGliding(); }

    // One sample along the line; the last sample lands exactly on the target.
    double next() noexcept { return line.next(); }

    double getCurrent() const noexcept { return line.getCurrent(); }
    double getTarget() const noexcept { return line.getTarget(); }

private:
    LinearGlide line;
    GlideLength shortest{ ParameterGlide::glideSeconds };
};
} // namespace tormeldrizzek
