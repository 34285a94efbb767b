#pragma once
// Four-stage transistor-ladder lowpass with a saturating nonlinearity in every stage and in the
// feedback, integrated in continuous time with classic fourth-order Runge-Kutta, two steps per
// sample. The highest cutoff falls with the resonance to keep the integration stable.
#include "engine/filters/GlidingFilterBase.h"

namespace tormeldrizzek
{
class RKLadderFilter final : public GlidingFilterBase<RKLadderFilter>
{
public:
    static constexpr double outputTrim = 2.66;

    void setSampleRate(double sampleRateHz) override;
    // Takes effect at once on a silent filter; while it sounds the feedback glides over 5 ms.
    void setResonance(double resonance) noexcept override;
    double getSample(double input) noexcept override;
    int pairedKind() const noexcept override { return 1; }
    void getSamplePair(FilterInterface& other, double input, double otherInput, double& output,
                       double& otherOutput) noexcept override;
    void reset() noexcept override;
    double getOutputTrim() const noexcept override { return outputTrim; }

    // v - v^3/27 inside |v| <= 3, held at +-2 beyond: smooth where it meets the limits.
    static double saturate(double v) noexcept;

private:
    friend class GlidingFilterBase<RKLadderFilter>;
    double maximumCutoffFor(double feedback) const noexcept;
    // 20 Hz up to the limit that the feedback sets.
    double clampCutoff(double cutoffHz) const noexcept;
    void applyCutoffLimit() noexcept;
    void takeCutoff(double cutoffHz) noexcept;
    void advanceCutoff() noexcept { takeCutoff(nextCutoff()); }
    // The feedback in effect moved: once its glide has ended, the cutoff limit follows it.
    void applyResonance() noexcept;
    void updateStepScale() noexcept;

    double stageStates[4] = { 0.0, 0.0, 0.0, 0.0 };
    double cutoff = 1000.0; // in effect this sample
    double angularCutoff = 6283.185307179586;
    double stepSize = 1.0 / 88200.0;                // h, two steps per sample
    double stepScale = 6283.185307179586 / 88200.0; // wc h: the derivatives come out per step
    double sampleRate = 44100.0;
    double maximumCutoff = 20000.0; // for the larger of the current and target feedback
};
} // namespace tormeldrizzek
