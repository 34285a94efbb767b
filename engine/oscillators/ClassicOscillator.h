#pragma once

#include "engine/oscillators/AdditiveOscillator.h"

namespace tormeldrizzek
{

// Fourteen fixed waveforms as sine-partial series: nine from their Fourier series and five from
// fixed tables of partial ratios. Module parameter 0 is the waveform (index / 13).
class ClassicOscillator : public AdditiveOscillator
{
public:
    enum Waveform : int
    {
        sine = 0,
        warm,
        triangle,
        semisine,
        sawtooth,
        square,
        pulse3,
        pulse4,
        pulse5,
        golden,
        majMinStack,
        major,
        neutralStack,
        primes,
    };
    static constexpr int waveformCount = 14;

    struct SeriesRow
    {
        double ratio;
        double amplitude;
        double phase; // cycles
    };

    ClassicOscillator() noexcept = default;

    const char* getName() const override { return "Classic"; }
    int getNumParameters() const noexcept override { return 2; }
    void buildSeries(AdditiveEngine::Rebuild kind) noexcept override;
    void setModuleParameter(int index, float value) noexcept override;
    float getModuleParameter(int index) const noexcept override;

    int getWaveform() const noexcept { return waveform; }
    // The number being divided into the partial amplitudes for the current limit and waveform.
    double getNormaliser() noexcept;

    // The table of a table waveform (golden..primes) and its row count; null for the others.
    static const SeriesRow* tableFor(int waveform, int& rows) noexcept;

private:
    void updateNormalisation() noexcept;

    int waveform = semisine;
    double magnitudeSum = 1.0;
    double level = 1.0;
    int cachedLimit = -1;
    int cachedWaveform = -1;
};

} // namespace tormeldrizzek
