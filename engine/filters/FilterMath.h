#pragma once
// Shared pieces of the voice filters: the resonance curve and the cutoff range of the
// state-variable and comb filters.
#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
// Maps resonance 0..100 (clamped; NaN reads as 0) to 0..1, rising steeply at first so the
// lower half of the control does most of the audible work.
inline double resonanceAmount(double resonance) noexcept
{
    const double r = resonance > 0.0 ? std::min(resonance, 100.0) : 0.0;
    return (1.0 - std::exp(-0.03 * r)) / 0.950212931632136; // 1 - e^-3
}

// Cutoff range shared by the voice filters: `lowest` (20 Hz unless a filter says otherwise) up to
// 0.45 of the rate, never above 20 kHz, keeping tan(pi fc / rate) well away from its pole and the
// fitted ladder coefficients inside their stable range. NaN reads as the lowest cutoff.
inline double clampVoiceFilterCutoff(double cutoffHz, double sampleRateHz, double lowest = 20.0) noexcept
{
    const double upper = std::min(0.45 * sampleRateHz, 20000.0);
    if (!(cutoffHz > lowest))
        return lowest;
    return std::min(cutoffHz, upper);
}
} // namespace tormeldrizzek
