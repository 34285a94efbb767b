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

    // Both sections share their coefficients, kept apart from the states the sample writes: a
    // coefficient the compiler loads in a pair with its neighbour must not share those bytes with
    // a state stored just before, or every sample waits on that store.
    double g = 0.0;
    double damping = 2.0;
    double h = 1.0; // 1 / (1 + g k + g^2) of the core
    double dampingSquared = 4.0;
    double first[2] = { 0.0, 0.0 }, second[2] = { 0.0, 0.0 }; // s1, s2 of each section
};
} // namespace tormeldrizzek
