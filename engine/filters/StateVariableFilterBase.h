#pragma once
// What the state-variable voice filters share: the rate, the cutoff (clamped to the common range)
// and the resonance amount, with their glides (see SettingGlides). Each filter supplies three
// members, reached without a virtual call: updateCoefficients() after the cutoff or rate moved,
// applyResonance() after the resonance amount moved, and clearState() for its signal state; it
// may name a longer resonanceGlideSeconds of its own.
#include "engine/filters/FilterInterface.h"
#include "engine/filters/FilterMath.h"
#include "engine/primitives/SettingGlides.h"
#include "engine/primitives/StateVariableSection.h"

#include <cmath>

namespace tormeldrizzek
{
template <class Filter>
class StateVariableFilterBase : public FilterInterface
{
public:
    static constexpr double resonanceGlideSeconds = ParameterGlide::glideSeconds;

    StateVariableFilterBase() noexcept : glides(Filter::resonanceGlideSeconds) {}

    void setSampleRate(double sampleRateHz) override
    {
        if (!(sampleRateHz > 0.0))
            return;
        sampleRate = sampleRateHz;
        glides.setSampleRate(sampleRate);
        glides.jumpCutoffTo(clampVoiceFilterCutoff(glides.cutoffTarget(), sampleRate));
        takeCutoff(glides.cutoffInEffect());
        self().applyResonance();
        self().updateCoefficients();
    }

    void setCutoff(double cutoffHz) noexcept override
    {
        if (glides.setCutoff(clampVoiceFilterCutoff(cutoffHz, sampleRate)))
            takeCutoffInEffect();
    }

    void followCutoff(double cutoffHz, int samples) noexcept override
    {
        if (glides.followCutoff(clampVoiceFilterCutoff(cutoffHz, sampleRate), samples))
            takeCutoffInEffect();
    }

    // While the filter sounds the cutoff glides (see CutoffGlide).
    void glideCutoff(double cutoffHz) noexcept override
    {
        if (glides.glideCutoff(clampVoiceFilterCutoff(cutoffHz, sampleRate)))
            takeCutoffInEffect();
    }

    double getCutoff() const noexcept override { return glides.cutoffTarget(); }

    // Takes effect at once on a silent filter; while it sounds the resonance glides.
    void setResonance(double resonance) noexcept override
    {
        glides.setResonance(resonanceAmount(resonance));
        self().applyResonance();
    }
    void setSettingLine(int samples) noexcept override { glides.setSettingLine(samples); }

    void reset() noexcept override
    {
        self().clearState();
        if (glides.stopResonance())
            self().applyResonance();
        if (glides.stopCutoff())
            takeCutoffInEffect();
    }

protected:
    // The first thing of every sample: from now on setting changes glide. Written into each
    // filter's sample, with the glide's own work kept out of it and skipped between the strides
    // of a followed cutoff: a call on every sample cost these light filters about as much again
    // as their sections.
    __attribute__((always_inline)) void advanceSettings() noexcept
    {
        if (glides.advanceResonance())
            self().applyResonance();
        if (glides.isCutoffGliding() && !glides.cutoffSkipsSample())
            advanceCutoff();
    }

    // The resonance amount in effect, 0..1.
    double currentResonanceAmount() const noexcept { return glides.resonanceInEffect(); }

    // g of the trapezoidal core at the cutoff in effect.
    double cutoffTangent() const noexcept { return tangent; }

    double cutoff = 1000.0; // in effect this sample
    double sampleRate = 44100.0;

private:
    // One sample of a cutoff glide.
    __attribute__((noinline)) void advanceCutoff() noexcept
    {
        const double next = clampVoiceFilterCutoff(glides.nextCutoff(), sampleRate);
        if (!glides.isCutoffGliding())
        {
            takeCutoff(next);
            self().updateCoefficients();
        }
        else if (next != cutoff)
        {
            // tan (a + d) = (tan a + tan d) / (1 - tan a tan d), with tan d = d + d^3/3 for
            // the small angle of one sample's (or one stride's) move: one division instead of
            // a tangent.
            const double d = 3.141592653589793 * (next - cutoff) / sampleRate;
            const double t = d + d * d * d * (1.0 / 3.0);
            tangent = (tangent + t) / (1.0 - tangent * t);
            cutoff = next;
            self().updateCoefficients();
        }
    }

    Filter& self() noexcept { return static_cast<Filter&>(*this); }

    void takeCutoff(double cutoffHz) noexcept
    {
        cutoff = cutoffHz;
        tangent = std::tan(3.141592653589793 * cutoff / sampleRate);
    }

    void takeCutoffInEffect() noexcept
    {
        takeCutoff(clampVoiceFilterCutoff(glides.cutoffInEffect(), sampleRate));
        self().updateCoefficients();
    }

    double tangent = std::tan(3.141592653589793 * 1000.0 / 44100.0);
    SettingGlides glides; // the resonance amount q, 0..1
};
} // namespace tormeldrizzek
