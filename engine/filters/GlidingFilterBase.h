#pragma once
// The settings wiring every voice filter shares: the cutoff the voice sets, follows or jumps to,
// clamped to the filter's own range, and the resonance, each gliding while the filter sounds (see
// SettingGlides). Each filter supplies four members, reached without a virtual call:
// clampCutoff(hz) for its range, takeCutoff(hz) when the cutoff in effect moves at once (to a
// clamped value), advanceCutoff() for one sample of a cutoff glide (taking nextCutoff()), and
// applyResonance() after the resonance in effect moved.
#include "engine/filters/FilterInterface.h"
#include "engine/primitives/SettingGlides.h"

namespace tormeldrizzek
{
template <class Filter>
class GlidingFilterBase : public FilterInterface
{
public:
    void setCutoff(double cutoffHz) noexcept override
    {
        if (glides.setCutoff(self().clampCutoff(cutoffHz)))
            takeCutoffInEffect();
    }

    void followCutoff(double cutoffHz, int samples) noexcept override
    {
        if (glides.followCutoff(self().clampCutoff(cutoffHz), samples))
            takeCutoffInEffect();
    }

    // While the filter sounds the cutoff glides (see CutoffGlide).
    void glideCutoff(double cutoffHz) noexcept override
    {
        if (glides.glideCutoff(self().clampCutoff(cutoffHz)))
            takeCutoffInEffect();
    }

    double getCutoff() const noexcept override { return glides.cutoffTarget(); }

    void setSettingLine(int samples) noexcept override { glides.setSettingLine(samples); }

protected:
    explicit GlidingFilterBase(double resonanceGlideSeconds = ParameterGlide::glideSeconds,
                               double cutoffStrideSeconds = CutoffGlide::defaultStrideSeconds) noexcept
        : glides(resonanceGlideSeconds, cutoffStrideSeconds)
    {
    }

    // The first thing of every sample: from now on setting changes glide. Written into each
    // filter's sample, with the cutoff glide's own work kept out of it and skipped between the
    // strides of a followed cutoff: a call on every sample cost the light filters about as much
    // again as their sections.
    __attribute__((always_inline)) void advanceSettings() noexcept
    {
        if (glides.advanceResonance())
            self().applyResonance();
        if (glides.cutoffMoves())
            self().advanceCutoff();
    }

    // One sample of the cutoff glide, clamped: the cutoff in effect on this sample.
    double nextCutoff() noexcept { return self().clampCutoff(glides.nextCutoff()); }

    void takeCutoffInEffect() noexcept { self().takeCutoff(self().clampCutoff(glides.cutoffInEffect())); }

    // The signal starts afresh: both glides end on their targets.
    void stopGlides() noexcept
    {
        if (glides.stopResonance())
            self().applyResonance();
        if (glides.stopCutoff())
            takeCutoffInEffect();
    }

    SettingGlides glides;

private:
    Filter& self() noexcept { return static_cast<Filter&>(*this); }
    const Filter& self() const noexcept { return static_cast<const Filter&>(*this); }
};
} // namespace tormeldrizzek
