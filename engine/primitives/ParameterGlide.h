#pragma once
// A filter setting that moves to a new value along a smooth curve over a few milliseconds, so a
// control read once per block changes the coefficients without a step in the sound.
#include "engine/primitives/GlideLength.h"
#include "engine/primitives/LinearGlide.h"
#include "engine/primitives/OnePole.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
class ParameterGlide
{
public:
    // Long enough that a full-range resonance jump under a steady tone adds no step beyond the
    // tone's own, short enough to follow automation within a typical host block.
    static constexpr double glideSeconds = 0.005;

    // A glide of the given length in seconds (positive), glideSeconds unless a setting needs longer.
    explicit ParameterGlide(double lengthSeconds = glideSeconds) noexcept : length(lengthSeconds) {}

    // Length of one glide at this rate; a rate that is not positive keeps the previous length.
    void setSampleRate(double sampleRateHz) noexcept
    {
        if (length.setSampleRate(sampleRateHz))
            follower = onePole::coefficient(onePole::voiceSeconds, sampleRateHz);
    }

    // Takes the value at once: for a filter that is not sounding there is nothing to smooth.
    void jumpTo(double value) noexcept
    {
        current = target = value;
        line.jumpTo(value);
        remaining = 0;
        straight = false;
    }

    // Starts a glide from wherever the value is now.
    void glideTo(double value) noexcept
    {
        if (value == target)
            return;
        start = current;
        target = value;
        remaining = total = length.inSamples();
        straight = false;
    }

    // Starts a straight line from where the line is now (the value, when none runs), over `samples`
    // samples or the glide's length when that is longer: a value the host sends once per block of
    // that many samples then reaches the sound as the ramp the host drew, where S-curves would
    // join into a staircase. The value follows the line through a 2 ms one-pole, so that it starts
    // and stops without a kink that would kick a resonant filter into ringing.
    void lineTo(double value, int samples) noexcept
    {
        if (value == target && !isGliding())
            return;
        if (!straight)
            line.jumpTo(current);
        straight = true;
        target = value;
        line.glideTo(value, std::max(samples, length.inSamples()));
    }

    // A sounding filter glides to the new value; a silent one takes it at once.
    void moveTo(double value, bool sounding) noexcept
    {
        if (sounding)
            glideTo(value);
        else
            jumpTo(value);
    }

    // Ends a running glide on its target.
    void finish() noexcept { jumpTo(target); }

    bool isGliding() const noexcept { return remaining > 0 || straight; }

    // One sample along an S-curve (smoothstep): starting and ending with zero slope, the glide
    // does not kick a resonant filter into ringing. The last sample lands exactly on the target.
    // A line's follower lands on the target once within a millionth of it.
    double next() noexcept
    {
        if (straight)
        {
            current += (line.next() - current) * follower;
            if (!line.isGliding() && std::abs(target - current) < 1e-6)
                jumpTo(target);
            return current;
        }
        if (--remaining > 0)
        {
            const double t = 1.0 - (double) remaining / total;
            current = start + (target - start) * (t * t * (3.0 - 2.0 * t));
        }
        else
        {
            jumpTo(target);
        }
        return current;
    }

    double getCurrent() const noexcept { return current; }
    double getTarget() const noexcept { return target; }

private:
    double current = 0.0;
    double start = 0.0;
    double target = 0.0;
    int remaining = 0, total = 1;
    bool straight = false; // along a line, through the follower
    LinearGlide line;
    double follower = onePole::voiceCoefficientAt44100;
    GlideLength length;
};
} // namespace tormeldrizzek
