/*
 * Sums three band-pass sections that share one input. updateCoefficients places their centres from
 * the cutoff and applyResonance only narrows them, both through setFormant. updateCoefficients
 * must run first, because applyResonance reuses each band's stored tangent and sharpness.
 */
#include "engine/filters/FormantFilter.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
namespace
{
// Bandwidths (at resonance 0) and peak weights of the three formants.
constexpr double formantBandwidthHz[3] = { 80.0, 110.0, 160.0 };
constexpr double formantWeight[3] = { 1.0, 0.6, 0.3 };
} // namespace

// Gain and damping are set together, so every change of width also rescales that band's output.
void FormantFilter::setFormant(int n, double g, double k) noexcept
{
    bands[n].section.setCoefficients(g, k);
    bands[n].gain = formantWeight[n] * k;
}

FormantFilter::FormantFilter() noexcept
{
    updateCoefficients();
}

void FormantFilter::applyResonance() noexcept
{
    // Narrows every formant up to three times.
    bandwidthFactor = 2.0 * currentResonanceAmount() + 1.0;
    for (int n = 0; n < 3; ++n)
    {
        const double k = 1.0 / (bandSharpness[n] * bandwidthFactor);
        // Reuses the stored tangent, so a resonance change never recomputes tan.
        setFormant(n, bands[n].section.g, k);
    }
}

double FormantFilter::getSample(double input) noexcept
{
    advanceSettings();
    return bands[0].getSample(input) + bands[1].getSample(input) + bands[2].getSample(input);
}

void FormantFilter::clearState() noexcept
{
    for (auto& band : bands)
        band.section.reset();
}

void FormantFilter::updateCoefficients() noexcept
{
    // Position 0..4 through the vowel table, logarithmic in the cutoff (ln 1000 spans 20 Hz..20 kHz).
    const double position = 4.0 * std::log(cutoff / 20.0) / 6.907755278982137;
    // Row is capped at 3 so that row + 1 stays inside the table: at 20 kHz the position is 4,
    // giving row 3 with fraction 1, which is exactly the last vowel.
    const int row = (int) std::clamp(std::trunc(position), 0.0, 3.0);
    const double fraction = std::clamp(position - row, 0.0, 1.0);
    const double highest = 0.45 * sampleRate;

    for (int n = 0; n < 3; ++n)
    {
        const double from = vowels[row][n];
        double frequency = from + (vowels[row + 1][n] - from) * fraction;
        // Held at or below 0.45 of the rate so the tangent stays away from its pole at half the
        // rate.
        frequency = std::min(std::max(frequency, 10.0), highest);
        const double g = std::tan(3.141592653589793 * frequency / sampleRate);
        bandSharpness[n] = frequency / formantBandwidthHz[n];
        const double k = 1.0 / (bandSharpness[n] * bandwidthFactor);
        setFormant(n, g, k);
    }
}
} // namespace tormeldrizzek
