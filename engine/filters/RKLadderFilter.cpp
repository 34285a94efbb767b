#include "engine/filters/RKLadderFilter.h"

#include "engine/filters/FilterMath.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
namespace
{
constexpr double twoPi = 6.283185307179586;
} // namespace

double RKLadderFilter::saturate (double v) noexcept
{
    const double u = v / 3.0;
    if (u < -1.0)
        return -2.0;
    if (u > 1.0)
        return 2.0;
    return 3.0 * u - u * u * u;
}

void RKLadderFilter::setSampleRate (double sampleRateHz)
{
    if (sampleRateHz > 0.0)
    {
        sampleRate = sampleRateHz;
        stepSize = 1.0 / (2.0 * sampleRate);
    }
    applyCutoffLimit();
}

void RKLadderFilter::setCutoff (double cutoffHz) noexcept
{
    const double clamped = cutoffHz > 20.0 ? std::min (cutoffHz, maximumCutoff()) : 20.0;
    if (clamped == cutoff)
        return;
    cutoff = clamped;
    angularCutoff = twoPi * cutoff;
}

void RKLadderFilter::setResonance (double resonance) noexcept
{
    ladderFeedback = 3.5 * resonanceAmount (resonance);
    applyCutoffLimit();
}

double RKLadderFilter::getSample (double input) noexcept
{
    rungeKuttaStep (input);
    rungeKuttaStep (input);
    // Flush what has decayed below audibility so a silent voice settles to exact zeros.
    for (double& s : stageStates.s)
        if (std::abs (s) < 1.0e-20)
            s = 0.0;
    return stageStates.s[3];
}

void RKLadderFilter::reset() noexcept
{
    stageStates = { { 0.0, 0.0, 0.0, 0.0 } };
}

RKLadderFilter::State RKLadderFilter::calculateDerivatives (double input, const State& state) const noexcept
{
    const double wc = angularCutoff;
    const double t0 = saturate (state.s[0]);
    const double t1 = saturate (state.s[1]);
    const double t2 = saturate (state.s[2]);
    const double t3 = saturate (state.s[3]);
    return { { wc * (saturate (input - ladderFeedback * state.s[3]) - t0),
               wc * (t0 - t1),
               wc * (t1 - t2),
               wc * (t2 - t3) } };
}

void RKLadderFilter::rungeKuttaStep (double input) noexcept
{
    const double h = stepSize;
    const State& s = stageStates;
    State probe {};

    const State k1 = calculateDerivatives (input, s);
    for (int i = 0; i < 4; ++i)
        probe.s[i] = s.s[i] + 0.5 * h * k1.s[i];
    const State k2 = calculateDerivatives (input, probe);
    for (int i = 0; i < 4; ++i)
        probe.s[i] = s.s[i] + 0.5 * h * k2.s[i];
    const State k3 = calculateDerivatives (input, probe);
    for (int i = 0; i < 4; ++i)
        probe.s[i] = s.s[i] + h * k3.s[i];
    const State k4 = calculateDerivatives (input, probe);

    for (int i = 0; i < 4; ++i)
        stageStates.s[i] += h / 6.0 * (k1.s[i] + 2.0 * k2.s[i] + 2.0 * k3.s[i] + k4.s[i]);
}

double RKLadderFilter::maximumCutoff() const noexcept
{
    // Keeps wc h b inside the stability range of the method (5.5 x rate x h = 2.75); b grows
    // with the feedback, which stiffens the system.
    const double k = ladderFeedback;
    const double b = std::sqrt (1.0 + 1.4142135623730951 * std::pow (k, 0.25) + std::sqrt (k));
    return std::min (5.5 * sampleRate / (twoPi * b), 20000.0);
}

void RKLadderFilter::applyCutoffLimit() noexcept
{
    cutoff = std::clamp (cutoff, 20.0, maximumCutoff());
    angularCutoff = twoPi * cutoff;
}
} // namespace tormeldrizzek
