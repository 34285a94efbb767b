#pragma once
// The two glides of a voice filter's settings and when they run: the cutoff glides only after a
// jump of the cutoff parameter (see CutoffGlide), the resonance setting whenever it changes, and
// both only once the filter sounds; a silent filter takes every change at once. The filter
// clamps the values it hands in and takes the values in effect whenever a call reports a move.
#include "engine/primitives/CutoffGlide.h"
#include "engine/primitives/ParameterGlide.h"

namespace tormeldrizzek
{
class SettingGlides
{
public:
    explicit SettingGlides(double resonanceSeconds = ParameterGlide::glideSeconds,
                           double cutoffStrideSeconds = CutoffGlide::defaultStrideSeconds) noexcept
        : resonance(resonanceSeconds),
          cutoff(cutoffStrideSeconds)
    {
    }

    // Both glides at this rate, the resonance on its target; the cutoff is the caller's to settle.
    void setSampleRate(double sampleRateHz) noexcept
    {
        resonance.setSampleRate(sampleRateHz);
        resonance.finish();
        cutoff.setSampleRate(sampleRateHz);
    }

    // The voice's cutoff: true when the filter is to take cutoffInEffect() at once.
    bool setCutoff(double hz) noexcept { return cutoff.set(hz); }
    // The voice's cutoff reached over the last `samples` samples, followed along a line while the
    // filter sounds: true when the filter is to take cutoffInEffect() at once.
    bool followCutoff(double hz, int samples) noexcept { return cutoff.follow(hz, sounding ? samples : 1); }
    // A jump of the cutoff parameter: true when the filter is to take cutoffInEffect() at once.
    bool glideCutoff(double hz) noexcept { return cutoff.jump(hz, sounding); }
    // Takes hz at once and ends a cutoff glide.
    void jumpCutoffTo(double hz) noexcept { cutoff.jumpTo(hz); }
    void finishCutoff() noexcept { cutoff.finish(); }

    // The next setResonance comes from a host that sends it once per block of `samples` samples.
    void setSettingLine(int samples) noexcept { lineSamples = samples; }

    // A sounding filter follows the resonance along a line over the block it came with (or the
    // glide's length, when longer), a silent one takes it at once.
    void setResonance(double value) noexcept
    {
        if (sounding)
            resonance.lineTo(value, lineSamples);
        else
            resonance.jumpTo(value);
        lineSamples = 0;
    }

    // The first thing of every sample, from when on changes glide: true when the resonance moved.
    bool advanceResonance() noexcept
    {
        sounding = true;
        if (!resonance.isGliding())
            return false;
        resonance.next();
        return true;
    }

    bool isCutoffGliding() const noexcept { return cutoff.isGliding(); }
    bool isResonanceGliding() const noexcept { return resonance.isGliding(); }
    // Every sample: true when the cutoff in effect moves on it (see CutoffGlide).
    bool cutoffMoves() noexcept { return cutoff.moves(); }
    // One sample of the cutoff glide; the cutoff in effect, for the filter to clamp.
    double nextCutoff() noexcept { return cutoff.next(); }
    // The samples for which the cutoff nextCutoff() gave stays, while it glides (see CutoffGlide).
    int cutoffStaysFor() const noexcept { return cutoff.staysFor(); }

    // The filter falls silent: true when a resonance glide ended, for the filter to take it.
    bool stopResonance() noexcept
    {
        sounding = false;
        if (!resonance.isGliding())
            return false;
        resonance.finish();
        return true;
    }

    // True when a cutoff glide ended, for the filter to take cutoffInEffect().
    bool stopCutoff() noexcept
    {
        if (!cutoff.isGliding())
            return false;
        cutoff.finish();
        return true;
    }

    double cutoffInEffect() const noexcept { return cutoff.getCurrent(); }
    double cutoffTarget() const noexcept { return cutoff.getTarget(); }
    double resonanceInEffect() const noexcept { return resonance.getCurrent(); }
    bool isSounding() const noexcept { return sounding; }

private:
    ParameterGlide resonance;
    CutoffGlide cutoff;
    int lineSamples = 0;
    bool sounding = false;
};
} // namespace tormeldrizzek
