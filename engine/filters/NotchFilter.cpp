#include "engine/filters/NotchFilter.h"

#include "engine/filters/FilterMath.h"

#include <cmath>

namespace tormeldrizzek
{
NotchFilter::NotchFilter() noexcept
{
    updateCoefficients();
}

void NotchFilter::setSampleRate (double sampleRateHz)
{
    if (! (sampleRateHz > 0.0))
        return;
    sampleRate = sampleRateHz;
    resonanceAmountGlide.setSampleRate (sampleRate);
    resonanceAmountGlide.finish();
    feedback = 0.85 * resonanceAmountGlide.getCurrent();
    cutoff = clampVoiceFilterCutoff (cutoff, sampleRate);
    updateCoefficients();
}

void NotchFilter::setCutoff (double cutoffHz) noexcept
{
    const double clamped = clampVoiceFilterCutoff (cutoffHz, sampleRate);
    if (clamped == cutoff)
        return;
    cutoff = clamped;
    updateCoefficients();
}

void NotchFilter::setResonance (double resonance) noexcept
{
    resonanceAmountGlide.moveTo (resonanceAmount (resonance), sounding);
    applyResonance();
}

void NotchFilter::applyResonance() noexcept
{
    // Kept below 1 so the loop gain |f x notch| < 1 at every frequency.
    feedback = 0.85 * resonanceAmountGlide.getCurrent();
    feedbackGain = 1.0 / (1.0 - feedback * c);
}

double NotchFilter::getSample (double input) noexcept
{
    sounding = true;
    if (resonanceAmountGlide.isGliding())
    {
        resonanceAmountGlide.next();
        applyResonance();
    }
    // The notch output is linear in this sample's input, so the feedback is solved in closed
    // form instead of being delayed by a sample.
    const double y = feedbackGain * (c * input - 2.0 * h * (s1 - g * s2));
    stateVariableStep (input + feedback * y, g, 2.0, h, s1, s2);
    return (1.0 - feedback) * y;
}

void NotchFilter::reset() noexcept
{
    s1 = 0.0;
    s2 = 0.0;
    sounding = false;
    if (resonanceAmountGlide.isGliding())
    {
        resonanceAmountGlide.finish();
        applyResonance();
    }
}

void NotchFilter::updateCoefficients() noexcept
{
    g = std::tan (3.141592653589793 * cutoff / sampleRate);
    h = 1.0 / (1.0 + 2.0 * g + g * g);
    c = 1.0 - 2.0 * g * h;
    feedbackGain = 1.0 / (1.0 - feedback * c);
}
} // namespace tormeldrizzek
