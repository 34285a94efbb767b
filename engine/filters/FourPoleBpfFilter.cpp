#include "engine/filters/FourPoleBpfFilter.h"

#include "engine/filters/FilterMath.h"

#include <cmath>

namespace tormeldrizzek
{
void FourPoleBpfFilter::Section::setCoefficients (double newG, double newK) noexcept
{
    g = newG;
    k = newK;
    h = 1.0 / (1.0 + g * k + g * g);
}

double FourPoleBpfFilter::Section::getSample (double x) noexcept
{
    return stateVariableStep (x, g, k, h, s1, s2).band;
}

void FourPoleBpfFilter::Section::reset() noexcept
{
    s1 = 0.0;
    s2 = 0.0;
}

FourPoleBpfFilter::FourPoleBpfFilter() noexcept
{
    updateCoefficients();
}

void FourPoleBpfFilter::setSampleRate (double sampleRateHz)
{
    if (! (sampleRateHz > 0.0))
        return;
    sampleRate = sampleRateHz;
    resonanceAmountGlide.setSampleRate (sampleRate);
    resonanceAmountGlide.finish();
    cutoff = clampVoiceFilterCutoff (cutoff, sampleRate);
    updateCoefficients();
}

void FourPoleBpfFilter::setCutoff (double cutoffHz) noexcept
{
    const double clamped = clampVoiceFilterCutoff (cutoffHz, sampleRate);
    if (clamped == cutoff)
        return;
    cutoff = clamped;
    updateCoefficients();
}

void FourPoleBpfFilter::setResonance (double resonance) noexcept
{
    resonanceAmountGlide.moveTo (resonanceAmount (resonance), sounding);
    applyResonance();
}

void FourPoleBpfFilter::applyResonance() noexcept
{
    // k from 2 (gentle) down to 0.125 (Q 8) per section.
    damping = 1.0 / (7.5 * resonanceAmountGlide.getCurrent() + 0.5);
    dampingSquared = damping * damping;
    first.setCoefficients (g, damping);
    second.setCoefficients (g, damping);
}

double FourPoleBpfFilter::getSample (double input) noexcept
{
    sounding = true;
    if (resonanceAmountGlide.isGliding())
    {
        resonanceAmountGlide.next();
        applyResonance();
    }
    // Each section peaks at 1/k, so k^2 brings the pair back to unity at the centre.
    return second.getSample (first.getSample (input)) * dampingSquared;
}

void FourPoleBpfFilter::reset() noexcept
{
    first.reset();
    second.reset();
    sounding = false;
    if (resonanceAmountGlide.isGliding())
    {
        resonanceAmountGlide.finish();
        applyResonance();
    }
}

void FourPoleBpfFilter::updateCoefficients() noexcept
{
    g = std::tan (3.141592653589793 * cutoff / sampleRate);
    first.setCoefficients (g, damping);
    second.setCoefficients (g, damping);
}
} // namespace tormeldrizzek
