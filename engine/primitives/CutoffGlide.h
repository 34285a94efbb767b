#pragma once
// A jump of the cutoff parameter under a sounding voice filter glides instead of stepping, while
// what the voice does to the cutoff from sample to sample (its filter envelope, keytracking and
// own smoothing) keeps taking effect at once: an envelope's attack must open the filter as fast as
// the voice moves it. The glide is a factor on the voice's cutoff. A jump sets it to the ratio of
// the cutoff before the jump to the new one, from where it comes back to 1 along the path a jump
// of the voice's own cutoff would take: a 2 ms one-pole, moves of more than 1 %, and each move
// along a cubic in the logarithm over 5 ms, starting at the speed the factor already has. The
// voice's own motion rides on the factor unchanged.
// The voice hands over its moving cutoff in steps of about 1 %; the glide follows it between them
// along a line over as many samples as the voice took for the step, so a slow sweep reaches the
// filter as a continuous path while a fast one (a step every sample) still takes effect on the
// next sample. The line moves in strides of a few samples (the filter's coefficient work is then
// shared by them): at two octaves a second a stride of 16 samples at 48 kHz moves the cutoff by
// 0.05 %, a twentieth of the voice's step. A line ends only once its last stride has passed with
// no new push: while the voice keeps pushing, the strides run on from one line to the next, and
// the filter takes its cutoff afresh (its exact coefficients) only where the motion stops.
#include "engine/primitives/GlideLength.h"
#include "engine/primitives/OnePole.h"
#include "engine/primitives/ParameterGlide.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tormeldrizzek
{
class CutoffGlide
{
public:
    // Length of one glide and the one-pole at this rate; a rate that is not positive keeps the
    // previous ones.
    // 16 samples at 48 kHz.
    static constexpr double defaultStrideSeconds = 1.0 / 3000.0;

    // Strides of the followed line of strideSeconds (positive).
    explicit CutoffGlide(double strideSeconds = defaultStrideSeconds) noexcept : stride(strideSeconds) {}

    void setSampleRate(double sampleRateHz) noexcept
    {
        if (length.setSampleRate(sampleRateHz))
            coefficient = onePole::coefficient(onePole::voiceSeconds, sampleRateHz);
        stride.setSampleRate(sampleRateHz);
    }

    // The voice's cutoff (Hz, positive, clamped by the filter): true when it is new, and the
    // filter is to take getCurrent() at once; a running glide goes on as a factor on it.
    bool set(double hz) noexcept
    {
        const bool followed = following > 0;
        following = 0;
        if (hz == pushedHz && !followed)
            return false;
        voiceHz = pushedHz = hz;
        quiet = 0;
        settling = false;
        return true;
    }

    // The voice's cutoff moved on to hz (positive, clamped) over the last `samples` samples: the
    // voice's part of the cutoff in effect goes there along a line in the same number of samples,
    // from where it is now. One sample or fewer takes it at once, as set does (true when new).
    bool follow(double hz, int samples) noexcept
    {
        if (samples <= 1)
            return set(hz);
        if (hz == pushedHz)
            return false;
        pushedHz = hz;
        following = samples;
        untilStride = quiet = 0;
        settling = false;
        followStep = (hz - voiceHz) / samples;
        return false;
    }

    // A jump of the cutoff parameter to hz (positive, clamped). A sounding filter keeps the cutoff
    // in effect and glides to hz from the next sample on; a glide under way goes on along the same
    // path, now toward hz. True when the filter is to take getCurrent() at once: it is silent,
    // where there is nothing to smooth, and the value is new.
    bool jump(double hz, bool sounding) noexcept
    {
        if (!sounding)
        {
            const bool gliding = isGliding();
            finish();
            return set(hz) || gliding;
        }
        if (hz == pushedHz && following == 0)
            return false;
        // Everything measured against the voice's cutoff is measured against the new one; the
        // voice's own path ends where it is, the cutoff in effect does not move.
        const double ratio = voiceHz / hz, shift = std::log(ratio);
        voiceHz = pushedHz = hz;
        following = quiet = 0;
        settling = false;
        lag *= ratio;
        movedLag *= ratio;
        factor *= ratio;
        logFactor += shift;
        movePending = true;
        return false;
    }

    // Takes hz (positive) at once and ends any glide: a new rate or a filter that starts afresh.
    void jumpTo(double hz) noexcept
    {
        pushedHz = hz;
        finish();
    }

    // Ends a running glide on the voice's cutoff.
    void finish() noexcept
    {
        voiceHz = pushedHz;
        following = untilStride = quiet = 0;
        settling = false;
        lag = movedLag = factor = 1.0;
        logFactor = logTarget = velocity = 0.0;
        remaining = 0;
        movePending = false;
    }

    bool isGliding() const noexcept { return lag != 1.0 || movePending || remaining > 0 || following > 0 || settling; }

    // The first thing of every sample: true when the cutoff in effect moves on it, and next() is
    // to take it. Between the strides of a followed line, and while no glide runs, one count says
    // there is nothing to do: a still or slowly moving cutoff then costs the sample next to nothing.
    bool moves() noexcept
    {
        if (quiet > 0)
        {
            --quiet;
            return false;
        }
        if (isGliding())
            return true;
        quiet = std::numeric_limits<int>::max();
        return false;
    }

    // One sample of the glide; returns the cutoff in effect (Hz) for the filter to clamp. It
    // ends exactly on the voice's cutoff.
    double next() noexcept
    {
        if (following > 0 && untilStride == 0)
        {
            // Each stride takes the place on the line where it ends, counted from the line's end
            // so that the strides add no rounding; the last one lands exactly on it.
            untilStride = std::min(stride.inSamples(), following);
            following -= untilStride;
            voiceHz = pushedHz - followStep * following;
            settling = following == 0;
        }
        else if (untilStride == 0)
        {
            settling = false;
        }
        if (untilStride > 0)
            --untilStride;
        // No jump glides: the voice's line alone.
        if (passesRestOfStride())
            return voiceHz * factor;
        if (lag != 1.0)
        {
            lag += (1.0 - lag) * coefficient;
            // The last move (under 1 %) goes all the way, so that the glide ends on the voice's cutoff.
            if (std::abs(lag - 1.0) < 0.01)
                lag = 1.0;
        }
        if (movePending || std::abs(lag - movedLag) > 0.01 * movedLag || (lag == 1.0 && movedLag != 1.0))
            moveTo(lag);
        if (remaining > 0)
            step();
        passesRestOfStride();
        return voiceHz * factor;
    }

    // While a glide runs, the samples from the last next() on for which the cutoff it gave stays:
    // the rest of its stride along a followed line, otherwise 1.
    int staysFor() const noexcept { return quiet + 1; }

    // The cutoff in effect (Hz) before the filter's clamp: the voice's, while no glide runs.
    double getCurrent() const noexcept { return voiceHz * factor; }
    // The voice's cutoff last handed over (Hz), where a glide ends.
    double getTarget() const noexcept { return pushedHz; }

private:
    // Once no jump glides, the rest of a stride along the line, where the cutoff in effect stays,
    // passes without a call: true then.
    bool passesRestOfStride() noexcept
    {
        if (lag != 1.0 || movePending || remaining > 0)
            return false;
        quiet = untilStride;
        untilStride = 0;
        return true;
    }

    // Sets out for a new factor from where the factor is, at the speed it has.
    void moveTo(double newFactor) noexcept
    {
        movePending = false;
        movedLag = newFactor;
        start = logFactor;
        startVelocity = velocity;
        logTarget = std::log(newFactor);
        lowest = std::min(start, logTarget);
        highest = std::max(start, logTarget);
        steps = 0;
        remaining = length.inSamples();
    }

    // One sample along a cubic in the logarithm of the factor, from its value and speed at the
    // start of the move to its target at rest, held between the two ends so it never overshoots.
    void step() noexcept
    {
        if (--remaining > 0)
        {
            const double t = (double) ++steps / length.inSamples();
            const double t2 = t * t;
            const double value = start + startVelocity * length.inSamples() * (t - 2.0 * t2 + t2 * t)
                                 + (logTarget - start) * (t2 * (3.0 - 2.0 * t));
            const double held = std::clamp(value, lowest, highest);
            velocity = held - logFactor;
            logFactor = held;
            // e^v for this sample's step v by its series instead of a library exponential per
            // sample, which cost more than the filter itself. A jump across the whole range steps
            // by up to 0.107 at 8 kHz (20 Hz to 3.6 kHz), where the series is within 2e-9 of e^v,
            // and by up to 0.028 at 44.1 kHz, within 1e-12; each move ends exactly on its target.
            const double v = velocity;
            factor *= 1.0 + v * (1.0 + v * (0.5 + v * (1.0 / 6.0 + v * (1.0 / 24.0 + v * (1.0 / 120.0)))));
        }
        else
        {
            logFactor = logTarget;
            factor = movedLag;
            velocity = 0.0;
        }
    }

    double voiceHz = 1000.0;  // the voice's part of the cutoff in effect
    double pushedHz = 1000.0; // the voice's cutoff last handed over
    double followStep = 0.0;  // Hz per sample along the line to pushedHz
    int following = 0;        // samples left on that line
    int untilStride = 0;      // samples until the next stride along it
    int quiet = 0;            // samples on which the cutoff in effect stays and no call is due
    // The line's last stride has been taken: the line ends once that stride has passed, when the
    // voice has not pushed a new one by then.
    bool settling = false;
    GlideLength stride;
    double lag = 1.0;         // the one-pole's factor
    double movedLag = 1.0;    // the factor of the last move
    bool movePending = false; // a jump moves on its first sample, as the voice pushes a changed parameter at once
    double factor = 1.0, logFactor = 0.0;
    double start = 0.0, startVelocity = 0.0, velocity = 0.0; // velocity: log units per sample
    double logTarget = 0.0, lowest = 0.0, highest = 0.0;
    int steps = 0;
    int remaining = 0;
    GlideLength length{ ParameterGlide::glideSeconds };
    double coefficient = onePole::voiceCoefficientAt44100;
};
} // namespace tormeldrizzek
