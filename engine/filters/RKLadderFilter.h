#pragma once
// Four-stage transistor-ladder lowpass with a saturating nonlinearity in every stage and in the
// feedback, integrated in continuous time with classic fourth-order Runge-Kutta, two steps per
// sample. The highest cutoff falls with the resonance to keep the integration stable.
#include "engine/filters/FilterInterface.h"

namespace tormeldrizzek
{
class RKLadderFilter final : public FilterInterface
{
public:
    static constexpr double outputTrim = 2.66;

    void setSampleRate (double sampleRateHz) override;
    void setCutoff (double cutoffHz) noexcept override;
    double getCutoff() const noexcept override { return cutoff; }
    void setResonance (double resonance) noexcept override;
    double getSample (double input) noexcept override;
    void reset() noexcept override;
    double getOutputTrim() const noexcept override { return outputTrim; }

    // v - v^3/27 inside |v| <= 3, held at +-2 beyond: smooth where it meets the limits.
    static double saturate (double v) noexcept;

private:
    struct State
    {
        double s[4];
    };

    State calculateDerivatives (double input, const State& state) const noexcept;
    void rungeKuttaStep (double input) noexcept;
    double maximumCutoff() const noexcept;
    void applyCutoffLimit() noexcept;

    State stageStates { { 0.0, 0.0, 0.0, 0.0 } };
    double cutoff = 1000.0;
    double angularCutoff = 6283.185307179586;
    double ladderFeedback = 1.0;          // k
    double stepSize = 1.0 / 88200.0;      // h, two steps per sample
    double sampleRate = 44100.0;
};
} // namespace tormeldrizzek
