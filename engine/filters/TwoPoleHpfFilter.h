#pragma once
// State-variable high-pass whose resonant peak is scaled back to unity, so raising the
// resonance reshapes the knee without making the filter louder.
#include "engine/filters/StateVariableFilterBase.h"
#include "engine/primitives/StateVariableSection.h"

namespace tormeldrizzek
{
class TwoPoleHpfFilter final : public StateVariableFilterBase<TwoPoleHpfFilter>
{
public:
    static constexpr double outputTrim = 2.0;
    // The peak correction moves the whole level by up to 18 dB with the resonance; over the
    // usual 5 ms that move is itself a sound the high-pass lets through (a tone far below the
    // cutoff, whose output is small, heard a burst 12 times its own step). Over 20 ms it is not.
    static constexpr double resonanceGlideSeconds = 0.02;

    TwoPoleHpfFilter() noexcept;

    double getSample(double input) noexcept override;
    double getOutputTrim() const noexcept override { return outputTrim; }

private:
    friend class StateVariableFilterBase<TwoPoleHpfFilter>;
    friend class GlidingFilterBase<TwoPoleHpfFilter>;
    void updateCoefficients() noexcept;
    void applyResonance() noexcept;
    void clearState() noexcept;

    StateVariableSection section;
    double peakGain = 1.0;
};
} // namespace tormeldrizzek
