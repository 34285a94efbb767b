#pragma once
// Two identical state-variable band-pass sections in series, normalised to unity gain at the
// centre frequency whatever the resonance.
#include "engine/filters/FilterInterface.h"
#include "engine/filters/ParameterGlide.h"

namespace tormeldrizzek
{
class FourPoleBpfFilter final : public FilterInterface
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

    void setSampleRate (double sampleRateHz) override;
    void setCutoff (double cutoffHz) noexcept override;
    double getCutoff() const noexcept override { return cutoff; }
    // Takes effect at once on a silent filter; while it sounds the resonance glides over 5 ms.
    void setResonance (double resonance) noexcept override;
    double getSample (double input) noexcept override;
    void reset() noexcept override;
    double getOutputTrim() const noexcept override { return outputTrim; }

private:
    void updateCoefficients() noexcept;
    void applyResonance() noexcept;

    Section first, second;
    double cutoff = 1000.0;
    double sampleRate = 44100.0;
    double damping = 2.0;
    double dampingSquared = 4.0;
    double g = 0.0;
    ParameterGlide resonanceAmountGlide; // q, 0..1
    bool sounding = false;
};
} // namespace tormeldrizzek
