#pragma once
// Shared pieces of the voice filters: the resonance curve, the cutoff range of the
// state-variable and comb filters, and one step of the trapezoidal state-variable core.
#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
// Maps resonance 0..100 (clamped; NaN reads as 0) to 0..1, rising steeply at first so the
// lower half of the control does most of the audible work.
inline double resonanceAmount (double resonance) noexcept
{
    const double r = resonance > 0.0 ? std::min (resonance, 100.0) : 0.0;
    return (1.0 - std::exp (-0.03 * r)) / 0.950212931632136; // 1 - e^-3
}

// Cutoff range shared by the voice filters: `lowest` (20 Hz unless a filter says otherwise) up to
// 0.45 of the rate, never above 20 kHz, keeping tan(pi fc / rate) well away from its pole and the
// fitted ladder coefficients inside their stable range. NaN reads as the lowest cutoff.
inline double clampVoiceFilterCutoff (double cutoffHz, double sampleRateHz, double lowest = 20.0) noexcept
{
    const double upper = std::min (0.45 * sampleRateHz, 20000.0);
    if (! (cutoffHz > lowest))
        return lowest;
    return std::min (cutoffHz, upper);
}

struct StateVariableOutputs
{
    double band, low, high;
};

// One sample of the topology-preserving (trapezoidal) state-variable filter, with
// g = tan(pi fc / rate), damping k and h = 1 / (1 + g k + g^2).
inline StateVariableOutputs stateVariableStep (double u, double g, double k, double h,
                                               double& s1, double& s2) noexcept
{
    const double band = h * (g * (u - s2) + s1);
    const double low = s2 + g * band;
    const double high = u - k * band - low;
    s1 = g * high + band;
    s2 = low + g * band;
    return { band, low, high };
}
} // namespace tormeldrizzek
