#pragma once
// State-variable high-pass whose resonant peak is scaled back to unity, so raising the
// resonance reshapes the knee without making the filter louder.
#include "engine/filters/StateVariableFilterBase.h"

namespace tormeldrizzek
{
class TwoPoleHpfFilter final : public StateVariableFilterBase<TwoPoleHpfFilter>
{
public:
    static constexpr double outputTrim = 2.0;

    TwoPoleHpfFilter() noexcept;

    double getSample (double input) noexcept override;
    double getOutputTrim() const noexcept override { return outputTrim; }

private:
    friend class StateVariableFilterBase<TwoPoleHpfFilter>;
    void updateCoefficients() noexcept;
    void applyResonance() noexcept;
    void clearState() noexcept;

    double g = 0.0;
    double k = 2.0;
    double h = 1.0;
    double s1 = 0.0, s2 = 0.0;
    double peakGain = 1.0;
};
} // namespace tormeldrizzek
