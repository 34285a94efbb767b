#include "engine/filters/NotchFilter.h"

namespace tormeldrizzek
{
NotchFilter::NotchFilter() noexcept
{
    updateCoefficients();
}

void NotchFilter::applyResonance() noexcept
{
    // Kept below 1 so the loop gain |f x notch| < 1 at every frequency.
    feedback = 0.85 * currentResonanceAmount();
    feedbackGain = 1.0 / (1.0 - feedback * c);
}

double NotchFilter::getSample(double input) noexcept
{
    advanceSettings();
    // The notch output is linear in this sample's input, so the feedback is solved in closed
    // form instead of being delayed by a sample.
    const double y = feedbackGain * (c * input - 2.0 * section.h * (section.s1 - section.g * section.s2));
    section.process(input + feedback * y);
    return (1.0 - feedback) * y;
}

void NotchFilter::clearState() noexcept
{
    section.reset();
}

void NotchFilter::updateCoefficients() noexcept
{
    section.setCoefficients(cutoffTangent(), 2.0);
    c = 1.0 - 2.0 * section.g * section.h;
    feedbackGain = 1.0 / (1.0 - feedback * c);
}
} // namespace tormeldrizzek
