#pragma once
// Four-stage transistor-ladder lowpass with a saturating nonlinearity in every stage and in the
// feedback, integrated in continuous time with classic fourth-order Runge-Kutta, two steps per
// sample. The highest cutoff falls with the resonance to keep the integration stable.
#include "engine/filters/FilterInterface.h"
#include "engine/primitives/SettingGlides.h"

namespace tormeldrizzek
{
class RKLadderFilter final : public FilterInterface
{
public:
    static constexpr double outputTrim = 2.66;

    void setSampleRate(double sampleRateHz) override;
    void setCutoff(double cutoffHz) noexcept override;
    void followCutoff(double cutoffHz, int samples) noexcept override;
    // While the filter sounds the cutoff glides (see CutoffGlide).
    void glideCutoff(double cutoffHz) noexcept override;
    double getCutoff() const noexcept override { return glides.cutoffTarget(); }
    // Takes effect at once on a silent filter; while it sounds the feedback glides over 5 ms.
    void setResonance(double resonance) noexcept override;
    void setSettingLine(int samples) noexcept override { glides.setSettingLine(samples); }
    double getSample(double input) noexcept override;
    int pairedKind() const noexcept override { return 1; }
    void getSamplePair(FilterInterface& other, double input, double otherInput, double& output,
                       double& otherOutput) noexcept override;
    void reset() noexcept override;
    double getOutputTrim() const noexcept override { return outputTrim; }

    // v - v^3/27 inside |v| <= 3, held at +-2 beyond: smooth where it meets the limits.
    static double saturate(double v) noexcept;

private:
    double maximumCutoffFor(double feedback) const noexcept;
    // 20 Hz up to the limit that the feedback sets.
    double clampCutoff(double cutoffHz) const noexcept;
    void applyCutoffLimit() noexcept;
    void takeCutoff(double cutoffHz) noexcept;
    void updateStepScale() noexcept;
    // The per-sample work around the integration: the feedback and cutoff glides before it.
    void beginSample() noexcept;

    double stageStates[4] = { 0.0, 0.0, 0.0, 0.0 };
    double cutoff = 1000.0; // in effect this sample
    double angularCutoff = 6283.185307179586;
    SettingGlides glides;                           // the ladder feedback k
    double stepSize = 1.0 / 88200.0;                // h, two steps per sample
    double stepScale = 6283.185307179586 / 88200.0; // wc h: the derivatives come out per step
    double sampleRate = 44100.0;
    double maximumCutoff = 20000.0; // for the larger of the current and target feedback
};
} // namespace tormeldrizzek
