#include "engine/filters/FourPoleBpfFilter.h"

namespace tormeldrizzek
{
FourPoleBpfFilter::FourPoleBpfFilter() noexcept
{
    updateCoefficients();
}

void FourPoleBpfFilter::applyResonance() noexcept
{
    // k from 2 (gentle) down to 0.125 (Q 8) per section.
    damping = 1.0 / (7.5 * currentResonanceAmount() + 0.5);
    dampingSquared = damping * damping;
    first.setCoefficients(g, damping);
    second.setCoefficients(g, damping);
}

double FourPoleBpfFilter::getSample(double input) noexcept
{
    advanceSettings();
    // Each section peaks at 1/k, so k^2 brings the pair back to unity at the centre.
    return second.band(first.band(input)) * dampingSquared;
}

void FourPoleBpfFilter::clearState() noexcept
{
    first.reset();
    second.reset();
}

void FourPoleBpfFilter::updateCoefficients() noexcept
{
    g = cutoffTangent();
    first.setCoefficients(g, damping);
    second.setCoefficients(g, damping);
}
} // namespace tormeldrizzek
