#include "engine/filters/TwoPoleHpfFilter.h"

#include "engine/filters/FilterMath.h"

#include <cmath>

namespace tormeldrizzek
{
TwoPoleHpfFilter::TwoPoleHpfFilter() noexcept
{
    updateCoefficients();
}

void TwoPoleHpfFilter::setSampleRate (double sampleRateHz)
{
    if (! (sampleRateHz > 0.0))
        return;
    sampleRate = sampleRateHz;
    cutoff = clampVoiceFilterCutoff (cutoff, sampleRate);
    updateCoefficients();
}

void TwoPoleHpfFilter::setCutoff (double cutoffHz) noexcept
{
    const double clamped = clampVoiceFilterCutoff (cutoffHz, sampleRate);
    if (clamped == cutoff)
        return;
    cutoff = clamped;
    updateCoefficients();
}

void TwoPoleHpfFilter::setResonance (double resonance) noexcept
{
    k = 1.0 / (7.5 * resonanceAmount (resonance) + 0.5);
    // Below k = sqrt 2 the high-pass response peaks at 1 / (k sqrt(1 - k^2/4)); undo that peak.
    peakGain = k >= 1.4142135623730951 ? 1.0 : k * std::sqrt (1.0 - 0.25 * k * k);
    updateCoefficients();
}

double TwoPoleHpfFilter::getSample (double input) noexcept
{
    return stateVariableStep (input, g, k, h, s1, s2).high * peakGain;
}

void TwoPoleHpfFilter::reset() noexcept
{
    s1 = 0.0;
    s2 = 0.0;
}

void TwoPoleHpfFilter::updateCoefficients() noexcept
{
    g = std::tan (3.141592653589793 * cutoff / sampleRate);
    h = 1.0 / (1.0 + g * k + g * g);
}
} // namespace tormeldrizzek
