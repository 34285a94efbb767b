#pragma once
// What the state-variable voice filters share: the rate, and the cutoff (clamped to the common
// range) and resonance amount that glide while the filter sounds. Each filter supplies three
// members, reached without a virtual call: updateCoefficients() after the cutoff or rate moved,
// applyResonance() after the resonance amount moved, and clearState() for its signal state; it
// may name a longer resonanceGlideSeconds of its own.
#include "engine/filters/CutoffGlide.h"
#include "engine/filters/FilterInterface.h"
#include "engine/filters/FilterMath.h"
#include "engine/filters/ParameterGlide.h"

#include <cmath>

namespace tormeldrizzek
{
template <class Filter>
class StateVariableFilterBase : public FilterInterface
{
public:
    static constexpr double resonanceGlideSeconds = ParameterGlide::glideSeconds;

    StateVariableFilterBase() noexcept : resonanceAmountGlide (Filter::resonanceGlideSeconds) {}

    void setSampleRate (double sampleRateHz) override
    {
        if (! (sampleRateHz > 0.0))
            return;
        sampleRate = sampleRateHz;
        resonanceAmountGlide.setSampleRate (sampleRate);
        resonanceAmountGlide.finish();
        cutoffGlide.setSampleRate (sampleRate);
        cutoff = clampVoiceFilterCutoff (cutoffGlide.getTarget(), sampleRate);
        cutoffGlide.jumpTo (cutoff);
        self().applyResonance();
        self().updateCoefficients();
    }

    // Takes effect at once on a silent filter; while it sounds the cutoff glides over 5 ms.
    void setCutoff (double cutoffHz) noexcept override
    {
        const double clamped = clampVoiceFilterCutoff (cutoffHz, sampleRate);
        if (clamped == cutoffGlide.getTarget())
            return;
        cutoffGlide.moveTo (clamped, sounding);
        if (! sounding)
        {
            cutoff = clamped;
            self().updateCoefficients();
        }
    }

    // The cutoff the filter is at or gliding to.
    double getCutoff() const noexcept override { return cutoffGlide.getTarget(); }

    // Takes effect at once on a silent filter; while it sounds the resonance glides.
    void setResonance (double resonance) noexcept override
    {
        resonanceAmountGlide.moveTo (resonanceAmount (resonance), sounding);
        self().applyResonance();
    }

    void reset() noexcept override
    {
        self().clearState();
        sounding = false;
        if (resonanceAmountGlide.isGliding())
        {
            resonanceAmountGlide.finish();
            self().applyResonance();
        }
        if (cutoffGlide.isGliding())
        {
            cutoffGlide.finish();
            cutoff = cutoffGlide.getCurrent();
            self().updateCoefficients();
        }
    }

protected:
    // The first thing of every sample: from now on setting changes glide.
    void advanceSettings() noexcept
    {
        sounding = true;
        if (resonanceAmountGlide.isGliding())
        {
            resonanceAmountGlide.next();
            self().applyResonance();
        }
        if (cutoffGlide.isGliding())
        {
            cutoff = cutoffGlide.next();
            self().updateCoefficients();
        }
    }

    // The resonance amount in effect, 0..1.
    double currentResonanceAmount() const noexcept { return resonanceAmountGlide.getCurrent(); }

    // g of the trapezoidal core at the cutoff in effect.
    double cutoffTangent() const noexcept { return std::tan (3.141592653589793 * cutoff / sampleRate); }

    double cutoff = 1000.0; // in effect this sample
    double sampleRate = 44100.0;

private:
    Filter& self() noexcept { return static_cast<Filter&> (*this); }

    ParameterGlide resonanceAmountGlide; // q, 0..1
    CutoffGlide cutoffGlide;
    bool sounding = false;
};
} // namespace tormeldrizzek
