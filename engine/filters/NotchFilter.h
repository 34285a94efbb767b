#pragma once
// State-variable notch with its own output fed back into its input: the feedback narrows the
// notch as the resonance rises, and the output is scaled back by (1 - f).
#include "engine/filters/FilterInterface.h"
#include "engine/filters/ParameterGlide.h"

namespace tormeldrizzek
{
class NotchFilter final : public FilterInterface
{
public:
    static constexpr double outputTrim = 1.15;

    NotchFilter() noexcept;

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
    double h = 1.0;
    double c = 1.0;            // notch gain on the input inside one step, 1 - 2 g h
    double feedbackGain = 1.0; // 1 / (1 - f c): solves the feedback loop without a delay
    double feedback = 0.0;
    double s1 = 0.0, s2 = 0.0;
    double cutoff = 1000.0;
    double sampleRate = 44100.0;
    ParameterGlide resonanceAmountGlide; // q, 0..1
    bool sounding = false;
};
} // namespace tormeldrizzek
