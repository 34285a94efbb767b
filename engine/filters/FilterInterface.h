#pragma once
// The voice filter seen by the voice renderer: one double sample in and out, with the cutoff
// pushed from outside and the clamped value read back.

namespace tormeldrizzek
{
// Which voice filter every voice runs. Values 0..7 name a filter; any other value is legal and
// means the voices run unfiltered, so this stays a plain int rather than a closed enum.
using FilterType = int;

inline constexpr FilterType filterTypeCount = 8;

class FilterInterface
{
public:
    virtual ~FilterInterface() = default;

    // A rate that is not positive keeps the previous one; coefficients follow the new rate.
    // Not noexcept: a filter may size its delay lines here (creation and prepare only).
    virtual void setSampleRate(double sampleRateHz) = 0;

    // Hz; the filter clamps it to its own range and takes it at once: a voice's first cutoff, or
    // one it must reach at once.
    virtual void setCutoff(double cutoffHz) noexcept = 0;

    // The voice's moving cutoff (Hz, clamped as setCutoff does), which it reached over the last
    // `samples` samples: a sounding filter follows it along a line over as many samples from the
    // cutoff in effect, so the steps in which the voice hands it over do not reach the sound; one
    // sample, or a silent filter, takes it at once.
    virtual void followCutoff(double cutoffHz, int samples) noexcept
    {
        (void) samples;
        setCutoff(cutoffHz);
    }

    // A jump of the cutoff parameter (Hz), clamped as setCutoff does. A sounding filter moves from
    // the cutoff in effect to the new one over a few milliseconds, so the jump does not click, and
    // setCutoff calls meanwhile still take effect at once on top of that move; a silent filter
    // takes it at once.
    virtual void glideCutoff(double cutoffHz) noexcept { setCutoff(cutoffHz); }

    // The cutoff last given, after clamping, in Hz: the one in effect, or the one a glide of a
    // parameter jump is on its way to.
    virtual double getCutoff() const noexcept = 0;

    // Nominally 0..100; the filter clamps and maps it.
    virtual void setResonance(double resonance) noexcept = 0;
    // The next setResonance is a value the host sends once per block of `samples` samples, which
    // a sounding filter follows along a line across the block.
    virtual void setSettingLine(int samples) noexcept { (void) samples; }

    // One sample through the filter; audio thread.
    virtual double getSample(double input) noexcept = 0;

    // Filters that can run two voices' samples side by side give the same non-zero kind; the
    // voice renderer then hands such pairs to getSamplePair, where the two computations overlap
    // instead of one waiting on the other's chain. 0: never paired.
    virtual int pairedKind() const noexcept { return 0; }

    // One sample through this filter and one through other, a filter of the same paired kind;
    // each gives exactly what its own getSample would.
    virtual void getSamplePair(FilterInterface& other, double input, double otherInput, double& output,
                               double& otherOutput) noexcept
    {
        output = getSample(input);
        otherOutput = other.getSample(otherInput);
    }

    // Clears the signal state; settings and coefficients stay.
    virtual void reset() noexcept = 0;

    // Fixed gain per filter type that the voice applies after the filter.
    virtual double getOutputTrim() const noexcept = 0;
};
} // namespace tormeldrizzek
