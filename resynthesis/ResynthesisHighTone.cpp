/*
 * Finds and refines spectral peaks for tones pitched above the highest root.
 * strongestSpectralPeakHz picks the largest bin in a band and refines it on a parabola through log
 * magnitudes. spectralCentroidHz averages frequency by power over a band. subharmonicOfHighTone
 * chains them: the peak within a semitone of the rough pitch, then the centroid within a quarter
 * tone of that peak, then division by a whole number to bring it under 2000 Hz.
 */
#include "resynthesis/ResynthesisHighTone.h"

#include "resynthesis/ResynthesisLimits.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
namespace
{

// The power-weighted mean frequency of the bins within lowHz..highHz: for a wavering tone its
// mean pitch (the strongest bin of a vibrato lies at one of its turning points); 0 when silent.
double spectralCentroidHz(const std::vector<float>& spectrum, double sampleRate, int fftSize, double lowHz,
                          double highHz)
{
    // Band edges become bins rounded inward, and bin 0 (DC) is always excluded. An empty band
    // leaves the weight at 0, which returns 0.
    const int first = std::max(1, (int) std::ceil(lowHz * fftSize / sampleRate));
    const int last = std::min((int) spectrum.size() - 1, (int) std::floor(highHz * fftSize / sampleRate));
    double weight = 0.0, moment = 0.0;
    for (int k = first; k <= last; ++k)
    {
        // Power is the squared magnitude, so the strongest bins dominate the mean.
        const double power = (double) spectrum[(std::size_t) k] * spectrum[(std::size_t) k];
        weight += power;
        moment += power * k;
    }
    // The mean comes out in bins and is converted back to Hz. A non-finite moment gives 0.
    return weight > 0.0 && std::isfinite(moment) ? moment / weight * sampleRate / fftSize : 0.0;
}
} // namespace

double strongestSpectralPeakHz(const std::vector<float>& spectrum, double sampleRate, int fftSize, double lowHz,
                               double highHz)
{
    const int bins = (int) spectrum.size();
    // A peak needs a neighbour on each side, so fewer than three bins cannot hold one.
    if (bins < 3 || !(sampleRate > 0.0) || fftSize < 1)
        return 0.0;

    const int first = std::max(1, (int) std::ceil(lowHz * fftSize / sampleRate));
    // Keeping the search inside 1..bins-2 guarantees that p-1 and p+1 exist.
    const int last = std::min(bins - 2, (int) std::floor(highHz * fftSize / sampleRate));
    if (first > last)
        return 0.0;

    int p = first;
    // A strict comparison keeps the first bin on ties.
    for (int k = first + 1; k <= last; ++k)
        if (spectrum[(std::size_t) k] > spectrum[(std::size_t) p])
            p = k;
    const float peak = spectrum[(std::size_t) p];
    if (!(peak > 0.0f) || !std::isfinite(peak))
        return 0.0;

    // The 1e-12 floor keeps log away from zero bins.
    const float l = std::log(std::max(spectrum[(std::size_t) p - 1], 1e-12f));
    const float m = std::log(std::max(peak, 1e-12f));
    const float r = std::log(std::max(spectrum[(std::size_t) p + 1], 1e-12f));
    // The curvature is negative at a true peak. Near zero (a flat top), the integer bin is kept.
    const double curvature = (double) l - 2.0 * m + r;
    double position = p;
    if (std::abs(curvature) > 1e-12)
    {
        // Example: l = 0, m = 1, r = 0.5 gives curvature -1.5 and offset 0.5 x (-0.5) / (-1.5) ≈
        // 0.167, a sixth of a bin toward the louder right neighbour.
        const double offset = 0.5 * (l - r) / curvature;
        // An offset beyond half a bin would put the peak in another bin, so it is ignored.
        if (std::abs(offset) <= 0.5)
            position += offset;
    }
    return position * sampleRate / fftSize;
}

double subharmonicOfHighTone(double rough, const std::vector<float>& spectrum, double sampleRate, int fftSize)
{
    const double semitone = std::pow(2.0, 1.0 / 12.0);
    const double quarterTone = std::pow(2.0, 1.0 / 24.0);
    const double peak = strongestSpectralPeakHz(spectrum, sampleRate, fftSize, rough / semitone, rough * semitone);
    const double exact =
        peak > 0.0 ? spectralCentroidHz(spectrum, sampleRate, fftSize, peak / quarterTone, peak * quarterTone) : 0.0;
    // Falls back to the rough pitch when refinement finds nothing or lands at or below 2000 Hz.
    const double tone = exact > resynthesisHighestRootHz ? exact : rough;
    // Example: a tone of 4500 Hz gives ceil(2.25) = 3 and a root of 1500 Hz. A tone of 3000 Hz
    // gives ceil(1.5) = 2, also 1500 Hz. A positive tone at or below 2000 Hz is divided by 1.
    return tone / std::ceil(tone / resynthesisHighestRootHz);
}

} // namespace tormeldrizzek
