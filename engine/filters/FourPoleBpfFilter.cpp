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
    h = 1.0 / (1.0 + g * damping + g * g);
}

double FourPoleBpfFilter::getSample(double input) noexcept
{
    advanceSettings();
    const double band = stateVariableStep(input, g, damping, h, first[0], first[1]).band;
    // Each section peaks at 1/k, so k^2 brings the pair back to unity at the centre.
    return stateVariableStep(band, g, damping, h, second[0], second[1]).band * dampingSquared;
}

void FourPoleBpfFilter::clearState() noexcept
{
    first[0] = first[1] = second[0] = second[1] = 0.0;
}

void FourPoleBpfFilter::updateCoefficients() noexcept
{
    g = cutoffTangent();
    h = 1.0 / (1.0 + g * damping + g * g);
}
} // namespace tormeldrizzek
