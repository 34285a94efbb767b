#pragma once
// What the state-variable voice filters share: the rate, the cutoff (clamped to the common range),
// which glides while the filter sounds only after a jump of the cutoff parameter, and the resonance
// amount, which glides while the filter sounds. Each filter supplies three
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
        cutoffGlide.jumpTo (clampVoiceFilterCutoff (cutoffGlide.getTarget(), sampleRate));
        takeCutoff (cutoffGlide.getCurrent());
        self().applyResonance();
        self().updateCoefficients();
    }

    void setCutoff (double cutoffHz) noexcept override
    {
        if (cutoffGlide.set (clampVoiceFilterCutoff (cutoffHz, sampleRate)))
            takeCutoffInEffect();
    }

    // While the filter sounds the cutoff glides (see CutoffGlide).
    void glideCutoff (double cutoffHz) noexcept override
    {
        if (cutoffGlide.jump (clampVoiceFilterCutoff (cutoffHz, sampleRate), sounding))
            takeCutoffInEffect();
    }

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
            takeCutoffInEffect();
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
            const double previous = cutoff;
            cutoff = clampVoiceFilterCutoff (cutoffGlide.next(), sampleRate);
            if (cutoffGlide.isGliding())
            {
                // tan (a + d) = (tan a + tan d) / (1 - tan a tan d), with tan d = d + d^3/3 for
                // the small angle of one sample's move: one division instead of a tangent.
                const double d = 3.141592653589793 * (cutoff - previous) / sampleRate;
                const double t = d + d * d * d * (1.0 / 3.0);
                tangent = (tangent + t) / (1.0 - tangent * t);
            }
            else
            {
                takeCutoff (cutoff);
            }
            self().updateCoefficients();
        }
    }

    // The resonance amount in effect, 0..1.
    double currentResonanceAmount() const noexcept { return resonanceAmountGlide.getCurrent(); }

    // g of the trapezoidal core at the cutoff in effect.
    double cutoffTangent() const noexcept { return tangent; }

    double cutoff = 1000.0; // in effect this sample
    double sampleRate = 44100.0;

private:
    Filter& self() noexcept { return static_cast<Filter&> (*this); }

    void takeCutoff (double cutoffHz) noexcept
    {
        cutoff = cutoffHz;
        tangent = std::tan (3.141592653589793 * cutoff / sampleRate);
    }

    void takeCutoffInEffect() noexcept
    {
        takeCutoff (clampVoiceFilterCutoff (cutoffGlide.getCurrent(), sampleRate));
        self().updateCoefficients();
    }

    double tangent = std::tan (3.141592653589793 * 1000.0 / 44100.0);
    ParameterGlide resonanceAmountGlide; // q, 0..1
    CutoffGlide cutoffGlide;
    bool sounding = false;
};
} // namespace tormeldrizzek
