#pragma once
// What the state-variable voice filters share: the rate, the cutoff (clamped to the common range)
// and the resonance amount, with their glides (see GlidingFilterBase). Each filter supplies three
// members, reached without a virtual call: updateCoefficients() after the cutoff or rate moved,
// applyResonance() after the resonance amount moved, and clearState() for its signal state; it
// may name a longer resonanceGlideSeconds of its own.
#include "engine/filters/FilterMath.h"
#include "engine/filters/GlidingFilterBase.h"
#include "engine/primitives/StateVariableSection.h"

#include <cmath>

namespace tormeldrizzek
{
template <class Filter>
class StateVariableFilterBase : public GlidingFilterBase<Filter>
{
public:
    static constexpr double resonanceGlideSeconds = ParameterGlide::glideSeconds;

    StateVariableFilterBase() noexcept : GlidingFilterBase<Filter>(Filter::resonanceGlideSeconds) {}

    void setSampleRate(double sampleRateHz) override
    {
        if (!(sampleRateHz > 0.0))
            return;
        sampleRate = sampleRateHz;
        glides.setSampleRate(sampleRate);
        glides.jumpCutoffTo(clampCutoff(glides.cutoffTarget()));
        setCutoffInEffect(glides.cutoffInEffect());
        self().applyResonance();
        self().updateCoefficients();
    }

    // Takes effect at once on a silent filter; while it sounds the resonance glides.
    void setResonance(double resonance) noexcept override
    {
        glides.setResonance(resonanceAmount(resonance));
        self().applyResonance();
    }

    void reset() noexcept override
    {
        self().clearState();
        this->stopGlides();
    }

protected:
    using GlidingFilterBase<Filter>::glides;

    // The resonance amount in effect, 0..1.
    double currentResonanceAmount() const noexcept { return glides.resonanceInEffect(); }

    // g of the trapezoidal core at the cutoff in effect.
    double cutoffTangent() const noexcept { return tangent; }

    double cutoff = 1000.0; // in effect this sample
    double sampleRate = 44100.0;

private:
    friend class GlidingFilterBase<Filter>;

    double clampCutoff(double cutoffHz) const noexcept { return clampVoiceFilterCutoff(cutoffHz, sampleRate); }

    void takeCutoff(double cutoffHz) noexcept
    {
        setCutoffInEffect(cutoffHz);
        self().updateCoefficients();
    }

    // One sample of a cutoff glide.
    __attribute__((noinline)) void advanceCutoff() noexcept
    {
        const double next = this->nextCutoff();
        if (!glides.isCutoffGliding())
        {
            takeCutoff(next);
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

    void setCutoffInEffect(double cutoffHz) noexcept
    {
        cutoff = cutoffHz;
        tangent = std::tan(3.141592653589793 * cutoff / sampleRate);
    }

    double tangent = std::tan(3.141592653589793 * 1000.0 / 44100.0);
};
} // namespace tormeldrizzek
