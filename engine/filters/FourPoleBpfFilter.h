#pragma once
// Two identical state-variable band-pass sections in series, normalised to unity gain at the
// centre frequency whatever the resonance.
#include "engine/filters/StateVariableFilterBase.h"
#include "engine/primitives/StateVariableSection.h"

namespace tormeldrizzek
{
class FourPoleBpfFilter final : public StateVariableFilterBase<FourPoleBpfFilter>
{
public:
    static constexpr double outputTrim = 2.0;

    FourPoleBpfFilter() noexcept;

    double getSample(double input) noexcept override;
    double getOutputTrim() const noexcept override { return outputTrim; }

private:
    friend class StateVariableFilterBase<FourPoleBpfFilter>;
    friend class GlidingFilterBase<FourPoleBpfFilter>;
    void updateCoefficients() noexcept;
    void applyResonance() noexcept;
    void clearState() noexcept;

    StateVariableSection first, second;
    double damping = 2.0;
    double dampingSquared = 4.0;
    double g = 0.0;
};
} // namespace tormeldrizzek
