#pragma once
// Comb whose delay is one period of the cutoff: a feed-forward path that notches multiples of
// the cutoff at resonance 0 crossfades into a feedback path that rings at them at resonance 100.
// The delay follows the cutoff in effect, gliding or followed, behind a 3 ms one-pole of its own.
#include "engine/filters/GlidingFilterBase.h"

#include <vector>

namespace tormeldrizzek
{
class CombFilter final : public GlidingFilterBase<CombFilter>
{
public:
    static constexpr double outputTrim = 1.93;

    CombFilter();

    // Reallocates both histories (long enough for a 20 Hz period); not for the sample loop.
    void setSampleRate(double sampleRateHz) override;
    // Takes effect at once on a silent filter; while it sounds the resonance glides over 5 ms.
    void setResonance(double resonance) noexcept override;
    double getSample(double input) noexcept override;
    void reset() noexcept override;
    double getOutputTrim() const noexcept override { return outputTrim; }

private:
    friend class GlidingFilterBase<CombFilter>;
    double clampCutoff(double cutoffHz) const noexcept;
    void takeCutoff(double cutoffHz) noexcept;
    void advanceCutoff() noexcept;
    void calculateCoefficients() noexcept;
    void applyResonance() noexcept;

    std::vector<double> inputLine, outputLine;
    int writeIndex = 0;
    bool fillPending = true; // the next input primes the input history, so a constant cancels at once
    double delaySamples = 0.0;
    double targetDelay = 0.0;
    double delayStep = 0.0; // per sample along a moving cutoff's stride, as the two below
    double feedbackStep = 0.0, outputStep = 0.0;
    double ringDelay = 0.0;        // the delay ringPerPeriod was taken for
    double delayCoefficient = 1.0; // one-pole glide of the delay, 3 ms
    unsigned movingSamples = 0;    // counts the strides of a moving cutoff
    double ringExponent = 0.0;     // ln of the ringing per sample of delay
    double ringPerPeriod = 0.0;    // feedback that decays 60 dB in 0.5 s at this delay
    double dryGain = -1.0;
    double feedbackGain = 0.0;
    double outputGain = 0.5;
    double cutoff = 1000.0; // in effect this sample
    double sampleRate = 44100.0;
};
} // namespace tormeldrizzek
