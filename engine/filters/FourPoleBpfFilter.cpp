#include "engine/filters/FourPoleBpfFilter.h"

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

void FourPoleBpfFilter::applyResonance() noexcept
{
    // k from 2 (gentle) down to 0.125 (Q 8) per section.
    damping = 1.0 / (7.5 * currentResonanceAmount() + 0.5);
    dampingSquared = damping * damping;
    first.setCoefficients (g, damping);
    second.setCoefficients (g, damping);
}

double FourPoleBpfFilter::getSample (double input) noexcept
{
    advanceSettings();
    // Each section peaks at 1/k, so k^2 brings the pair back to unity at the centre.
    return second.getSample (first.getSample (input)) * dampingSquared;
}

void FourPoleBpfFilter::clearState() noexcept
{
    first.reset();
    second.reset();
}

void FourPoleBpfFilter::updateCoefficients() noexcept
{
    g = cutoffTangent();
    first.setCoefficients (g, damping);
    second.setCoefficients (g, damping);
}
} // namespace tormeldrizzek
