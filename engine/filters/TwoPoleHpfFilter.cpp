#include "engine/filters/TwoPoleHpfFilter.h"

#include <cmath>

namespace tormeldrizzek
{
TwoPoleHpfFilter::TwoPoleHpfFilter() noexcept
{
    updateCoefficients();
}

void TwoPoleHpfFilter::applyResonance() noexcept
{
    const double k = 1.0 / (7.5 * currentResonanceAmount() + 0.5);
    // Below k = sqrt 2 the high-pass response peaks at 1 / (k sqrt(1 - k^2/4)); undo that peak.
    peakGain = k >= 1.4142135623730951 ? 1.0 : k * std::sqrt(1.0 - 0.25 * k * k);
    section.setCoefficients(section.g, k);
}

double TwoPoleHpfFilter::getSample(double input) noexcept
{
    advanceSettings();
    // The peak correction scales the input rather than the output: the same for a steady
    // setting, but when the resonance falls the energy stored in the high-Q state is not
    // multiplied up by a correction that rises faster than that energy dies away.
    return section.process(input * peakGain).high;
}

void TwoPoleHpfFilter::clearState() noexcept
{
    section.reset();
}

void TwoPoleHpfFilter::updateCoefficients() noexcept
{
    section.setCoefficients(cutoffTangent(), section.k);
}
} // namespace tormeldrizzek
