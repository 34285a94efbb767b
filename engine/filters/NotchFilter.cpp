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

double NotchFilter::getSample (double input) noexcept
{
    advanceSettings();
    // The notch output is linear in this sample's input, so the feedback is solved in closed
    // form instead of being delayed by a sample.
    const double y = feedbackGain * (c * input - 2.0 * h * (s1 - g * s2));
    stateVariableStep (input + feedback * y, g, 2.0, h, s1, s2);
    return (1.0 - feedback) * y;
}

void NotchFilter::clearState() noexcept
{
    s1 = 0.0;
    s2 = 0.0;
}

void NotchFilter::updateCoefficients() noexcept
{
    g = cutoffTangent();
    h = 1.0 / (1.0 + 2.0 * g + g * g);
    c = 1.0 - 2.0 * g * h;
    feedbackGain = 1.0 / (1.0 - feedback * c);
}
} // namespace tormeldrizzek
