#pragma once
// State-variable high-pass whose resonant peak is scaled back to unity, so raising the
// resonance reshapes the knee without making the filter louder.
#include "engine/filters/FilterInterface.h"
#include "engine/filters/ParameterGlide.h"

namespace tormeldrizzek
{
class TwoPoleHpfFilter final : public FilterInterface
{
public:
    static constexpr double outputTrim = 2.0;

    TwoPoleHpfFilter() noexcept;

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

    double g = 0.0;
    double k = 2.0;
    double h = 1.0;
    double s1 = 0.0, s2 = 0.0;
    double cutoff = 1000.0;
    double sampleRate = 44100.0;
    double peakGain = 1.0;
    ParameterGlide resonanceAmountGlide; // q, 0..1
    bool sounding = false;
};
} // namespace tormeldrizzek
