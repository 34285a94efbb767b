#pragma once
// Two identical state-variable band-pass sections in series, normalised to unity gain at the
// centre frequency whatever the resonance.
#include "engine/filters/StateVariableFilterBase.h"

namespace tormeldrizzek
{
class FourPoleBpfFilter final : public StateVariableFilterBase<FourPoleBpfFilter>
{
public:
    static constexpr double outputTrim = 2.0;

    // One trapezoidal band-pass section; its band output peaks at 1/k.
    struct Section
    {
        double g = 0.0, k = 2.0, h = 1.0, s1 = 0.0, s2 = 0.0;

        void setCoefficients (double newG, double newK) noexcept;
        double getSample (double x) noexcept;
        void reset() noexcept;
    };

    FourPoleBpfFilter() noexcept;

    double getSample (double input) noexcept override;
    double getOutputTrim() const noexcept override { return outputTrim; }

private:
    friend class StateVariableFilterBase<FourPoleBpfFilter>;
    void updateCoefficients() noexcept;
    void applyResonance() noexcept;
    void clearState() noexcept;

    Section first, second;
    double damping = 2.0;
    double dampingSquared = 4.0;
    double g = 0.0;
};
} // namespace tormeldrizzek
