/*
 * Tracks a portamento glide as an offset in cents from the target pitch, which moves linearly to
 * zero, and turns that offset into a frequency ratio. noteOn sets the offset and slope; each step
 * then moves slope/(rate·time) cents per sample until moveBy lands on zero. noteOff and reset drop
 * the offset at once.
 */
#include "engine/voice/PitchGlide.h"

#include <cmath>

namespace tormeldrizzek
{

void PitchGlide::prepare(double rate) noexcept
{
    sampleRate = rate > 0.0 && std::isfinite(rate) ? rate : 44100.0;
}

void PitchGlide::setPortamentoTime(double seconds) noexcept
{
    portamentoTime.store(seconds > 0.0 ? seconds : 0.0, std::memory_order_relaxed);
}

void PitchGlide::noteOn(double fromHz, double toHz, double time) noexcept
{
    // A NaN time fails time > 0.0, so it ends the glide like any other unusable input.
    const bool usable = fromHz > 0.0 && toHz > 0.0 && time > 0.0 && std::isfinite(fromHz) && std::isfinite(toHz);
    if (!usable)
    {
        noteOff();
        return;
    }
    portamentoTime.store(time, std::memory_order_relaxed);
    // From 220 Hz to 440 Hz gives 1200·log2(0.5) = -1200 cents and a slope of +1200. At 44100 Hz
    // over 0.1 s, each sample moves about 0.272 cents.
    startCents = currentCents = 1200.0 * std::log2(fromHz / toHz);
    slopeCents = -startCents;
}

void PitchGlide::noteOff() noexcept
{
    startCents = slopeCents = currentCents = 0.0;
}

void PitchGlide::reset() noexcept
{
    noteOff();
}

double PitchGlide::centsPerSample() const noexcept
{
    // A portamento time set to 0 mid-glide gives an infinite step, which ends the glide.
    return slopeCents / (sampleRate * portamentoTime.load(std::memory_order_relaxed));
}

double PitchGlide::advance(int n) noexcept
{
    if (n > 0 && currentCents != 0.0)
        moveBy(n * centsPerSample());
    return currentRatio();
}

double PitchGlide::currentRatio() const noexcept
{
    return std::exp2(currentCents / 1200.0);
}

} // namespace tormeldrizzek
