#pragma once
// State-variable notch with its own output fed back into its input: the feedback narrows the
// notch as the resonance rises, and the output is scaled back by (1 - f).
#include "engine/filters/StateVariableFilterBase.h"
#include "engine/primitives/StateVariableSection.h"

namespace tormeldrizzek
{
class NotchFilter final : public StateVariableFilterBase<NotchFilter>
{
public:
    static constexpr double outputTrim = 1.15;

    NotchFilter() noexcept;

    double getSample(double input) noexcept override;
    double getOutputTrim() const noexcept override { return outputTrim; }

private:
    friend class StateVariableFilterBase<NotchFilter>;
    friend class GlidingFilterBase<NotchFilter>;
    void updateCoefficients() noexcept;
    void applyResonance() noexcept;
    void clearState() noexcept;

    StateVariableSection section; // k = 2: the notch output is the input less 2 x the band
    double c = 1.0;               // notch gain on the input inside one step, 1 - 2 g h
    double feedbackGain = 1.0;    // 1 / (1 - f c): solves the feedback loop without a delay
    double feedback = 0.0;
};
} // namespace tormeldrizzek
