#pragma once
// Model of the 303 bass-synthesizer diode ladder: four coupled one-pole stages with the output
// fed back through a 150 Hz high-pass, coefficients from fitted approximations so the cutoff
// can move every sample without trigonometry.
#include "engine/filters/GlidingFilterBase.h"

namespace tormeldrizzek
{
class TeeBeeFilter final : public GlidingFilterBase<TeeBeeFilter>
{
public:
    static constexpr double outputTrim = 2.53;

    // First-order high-pass in the feedback path; it keeps the resonance from eating the bass.
    struct FeedbackHighpass
    {
        double x1 = 0.0, y1 = 0.0;
        double b0 = 0.0, b1 = 0.0, a1 = 0.0; // zero until the sample rate is set
        double cutoff = 150.0;
        double sampleRate = 44100.0;

        void setSampleRate(double sampleRateHz) noexcept;
        double getSample(double x) noexcept;
        void reset() noexcept;
    };

    TeeBeeFilter() noexcept;

    void setSampleRate(double sampleRateHz) override;
    // Takes effect at once on a silent filter; while it sounds the resonance glides over 5 ms.
    void setResonance(double resonance) noexcept override;
    double getSample(double input) noexcept override;
    void reset() noexcept override;
    double getOutputTrim() const noexcept override { return outputTrim; }

private:
    friend class GlidingFilterBase<TeeBeeFilter>;
    // 200 Hz .. min(0.45 rate, 20 kHz): the fitted coefficients turn the ladder unstable at full
    // resonance from about 0.456 of the rate.
    double clampCutoff(double cutoffHz) const noexcept;
    void takeCutoff(double cutoffHz) noexcept;
    void advanceCutoff() noexcept;
    void calculateCoefficientsApprox4() noexcept;
    void applyResonance() noexcept;
    void calculateCoefficientsExact() noexcept;
    static double ceilingFactorFor(double fx) noexcept;

    double stageCoefficient = 1.0; // b0
    double poleCoefficient = 0.0;  // a1
    double y1 = 0.0, y2 = 0.0, y3 = 0.0, y4 = 0.0;
    double feedbackFactor = 0.0; // k
    double outputFactor = 1.0;   // g
    double cutoff = 1000.0;      // in effect this sample
    double resonanceRaw = 0.0;
    double feedbackPolynomial = 0.0;     // P of the fit, which depends on the cutoff only
    double resonanceCeilingFactor = 1.0; // eases the resonance at the top of the range
    double sampleRate = 44100.0;
    double twoPiOverSampleRate = 6.283185307179586 / 44100.0;
    FeedbackHighpass feedbackHighpass;
};
} // namespace tormeldrizzek
