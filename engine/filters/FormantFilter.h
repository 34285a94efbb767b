#pragma once
// Three band-pass formants in parallel; the cutoff glides them through a table of five vowels
// (20 Hz gives the first vowel, 20 kHz the last, logarithmically in between).
#include "engine/filters/StateVariableFilterBase.h"
#include "engine/primitives/StateVariableSection.h"

namespace tormeldrizzek
{
class FormantFilter final : public StateVariableFilterBase<FormantFilter>
{
public:
    static constexpr double outputTrim = 11.91;

    // Formant frequencies in Hz (first, second, third) of the five vowels.
    static constexpr double vowels[5][3] = {
        { 300.0, 870.0, 2240.0 },  { 450.0, 800.0, 2830.0 },  { 730.0, 1090.0, 2440.0 },
        { 530.0, 1840.0, 2480.0 }, { 270.0, 2290.0, 3010.0 },
    };

    FormantFilter() noexcept;

    double getSample(double input) noexcept override;
    double getOutputTrim() const noexcept override { return outputTrim; }

private:
    friend class StateVariableFilterBase<FormantFilter>;
    friend class GlidingFilterBase<FormantFilter>;
    void updateCoefficients() noexcept;
    void applyResonance() noexcept;
    void clearState() noexcept;

    // One band-pass formant; gain = weight x k, so it peaks at its weight.
    struct Band
    {
        StateVariableSection section;
        double gain = 0.0;

        double getSample(double x) noexcept { return gain * section.band(x); }
    };

    void setFormant(int n, double g, double k) noexcept;

    Band bands[3];
    double bandwidthFactor = 1.0;
    double bandSharpness[3] = { 1.0, 1.0, 1.0 }; // F / W of each formant at resonance 0
};
} // namespace tormeldrizzek
