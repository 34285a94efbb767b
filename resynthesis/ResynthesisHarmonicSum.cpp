#include "resynthesis/ResynthesisHarmonicSum.h"

#include "resynthesis/ResynthesisHearingWeight.h"
#include "resynthesis/ResynthesisHighTone.h"
#include "resynthesis/ResynthesisLimits.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tormeldrizzek
{
namespace
{
// Partials above this say little about a pitch below 2 kHz and, in a voice, are mostly breath.
constexpr double topPartialHz = 5000.0;
constexpr int mostHarmonics = 30;
constexpr int stepsPerOctave = 48;
// Each harmonic weighs this much less than the one below it.
constexpr double harmonicDecay = 0.84;
// Levels count in decibels above this floor under the strongest partial.
constexpr double floorDb = -60.0;
// Peaks must stand this far (weighted mean, in dB) above the valleys halfway between them for
// the spectrum to be a harmonic series.
constexpr double harmonicContrastDb = 6.0;
constexpr double silentRatio = 0.01;     // -40 dB: nothing there
constexpr double strongRatio = 0.1;      // -20 dB: a strong partial
constexpr double oddShareOfDouble = 0.1; // odd multiples 20 dB under the double carry nothing

// The average spectrum read as levels around a frequency: a partial of a wavering sound (a
// choir's vibrato, an ensemble's detuned voices) spreads over a few bins, so a frequency's level
// is the largest within 2 % of it (at least a bin and a half either side).
class SpectrumLevels
{
public:
    SpectrumLevels(const std::vector<float>& s, double sampleRate, int fftSize)
        : spectrum(s),
          binHz(sampleRate / fftSize),
          lastBin((int) s.size() - 2),
          topHz(std::min(topPartialHz, 0.45 * sampleRate))
    {
        if (lastBin < 1 || !(binHz > 0.0))
            return;
        const int first = std::max(1, (int) std::ceil(resynthesisLowestRootHz / binHz));
        const int last = std::min(lastBin, (int) std::floor(topHz / binHz));
        for (int k = first; k <= last; ++k)
            highest = std::max(highest, (double) spectrum[(std::size_t) k]);
        if (!std::isfinite(highest))
            highest = 0.0;
    }

    bool usable() const { return highest > 0.0; }
    double strongest() const { return highest; }
    double top() const { return topHz; }
    double binWidth() const { return binHz; }

    double at(double hz) const
    {
        const double reach = std::max(1.5 * binHz, 0.02 * hz);
        const int first = std::max(1, (int) std::ceil((hz - reach) / binHz));
        const int last = std::min(lastBin, (int) std::floor((hz + reach) / binHz));
        double level = 0.0;
        for (int k = first; k <= last; ++k)
            level = std::max(level, (double) spectrum[(std::size_t) k]);
        return level;
    }

    // Decibels above the floor, 0 for anything below it.
    double weight(double hz) const
    {
        const double level = at(hz);
        return level > 0.0 ? std::max(0.0, 20.0 * std::log10(level / highest) - floorDb) : 0.0;
    }

private:
    const std::vector<float>& spectrum;
    double binHz;
    int lastBin;
    double topHz;
    double highest = 0.0;
};

// The spectrum's levels, where `hz` and the spectrum can be judged at all.
std::optional<SpectrumLevels> levelsToJudge(double hz, const std::vector<float>& spectrum, double sampleRate,
                                            int fftSize)
{
    if (!(hz > 0.0) || !std::isfinite(hz) || spectrum.size() < 3 || !(sampleRate > 0.0) || fftSize < 1)
        return std::nullopt;
    std::optional<SpectrumLevels> levels(std::in_place, spectrum, sampleRate, fftSize);
    if (!levels->usable())
        return std::nullopt;
    return levels;
}

int harmonicsOf(double hz, const SpectrumLevels& levels)
{
    return std::clamp((int) std::floor(levels.top() / hz), 1, mostHarmonics);
}

double harmonicSum(double hz, const SpectrumLevels& levels)
{
    double sum = 0.0, weight = 1.0;
    const int harmonics = harmonicsOf(hz, levels);
    for (int h = 1; h <= harmonics; ++h, weight *= harmonicDecay)
        sum += weight * levels.weight(h * hz);
    return sum;
}

// How far the harmonics of `hz` stand above the valleys halfway between them, in dB, each
// weighed as in the sum.
double harmonicContrast(double hz, const SpectrumLevels& levels)
{
    double contrast = 0.0, total = 0.0, weight = 1.0;
    const int harmonics = harmonicsOf(hz, levels);
    for (int h = 1; h <= harmonics; ++h, weight *= harmonicDecay)
    {
        contrast += weight * (levels.weight(h * hz) - levels.weight((h + 0.5) * hz));
        total += weight;
    }
    return total > 0.0 ? contrast / total : 0.0;
}
} // namespace

ResynthesisHarmonicFit harmonicSumFundamental(const std::vector<float>& spectrum, double sampleRate, int fftSize)
{
    if (spectrum.size() < 3 || !(sampleRate > 0.0) || fftSize < 1)
        return {};
    const SpectrumLevels levels(spectrum, sampleRate, fftSize);
    if (!levels.usable())
        return {};

    const double step = std::exp2(1.0 / stepsPerOctave);
    double best = 0.0, bestScore = -1.0;
    for (double hz = resynthesisLowestRootHz; hz <= resynthesisHighestRootHz * 1.0000001; hz *= step)
    {
        const double score = harmonicSum(hz, levels);
        if (score > bestScore)
        {
            bestScore = score;
            best = hz;
        }
    }
    if (!(bestScore > 0.0))
        return {};

    // Exact on the strongest of its first few partials.
    int strongestHarmonic = 1;
    double strongestLevel = -1.0;
    for (int h = 1; h <= std::min(8, harmonicsOf(best, levels)); ++h)
        if (levels.at(h * best) > strongestLevel)
        {
            strongestLevel = levels.at(h * best);
            strongestHarmonic = h;
        }
    const double reach = std::max(1.5 * levels.binWidth(), 0.02 * strongestHarmonic * best);
    const double partial = strongestSpectralPeakHz(spectrum, sampleRate, fftSize, strongestHarmonic * best - reach,
                                                   strongestHarmonic * best + reach);
    double hz = partial > 0.0 ? partial / strongestHarmonic : best;
    hz = std::clamp(hz, resynthesisLowestRootHz, resynthesisHighestRootHz);
    return { hz, harmonicContrast(hz, levels) >= harmonicContrastDb };
}

double partialLevelNear(double hz, const std::vector<float>& spectrum, double sampleRate, int fftSize)
{
    const auto judged = levelsToJudge(hz, spectrum, sampleRate, fftSize);
    return judged ? judged->at(hz) : 0.0;
}

bool spectrumHoldsPitch(double hz, const std::vector<float>& spectrum, double sampleRate, int fftSize)
{
    const auto judged = levelsToJudge(hz, spectrum, sampleRate, fftSize);
    if (!judged)
        return false;
    const SpectrumLevels& levels = *judged;
    // Levels as heard: a rumble far below a voice may be the strongest partial of the spectrum
    // without being what a listener hears.
    const auto heard = [&](double f) { return levels.at(f) * std::sqrt(hearingPowerGain(f)); };
    double strongest = 0.0;
    for (int k = 1; k * levels.binWidth() <= levels.top(); ++k)
        strongest = std::max(strongest, spectrum[(std::size_t) k] * std::sqrt(hearingPowerGain(k * levels.binWidth())));
    if (heard(hz) >= silentRatio * strongest)
        return true;
    int held = 0;
    for (int h = 2; h <= 8 && h * hz <= levels.top(); ++h)
        if (heard(h * hz) >= strongRatio * strongest)
            ++held;
    return held >= 2;
}

double pitchOnPartials(double hz, const std::vector<float>& spectrum, double sampleRate, int fftSize)
{
    const auto judged = levelsToJudge(hz, spectrum, sampleRate, fftSize);
    if (!judged)
        return hz;
    const SpectrumLevels& levels = *judged;
    const int harmonics = std::min(8, (int) std::floor(levels.top() / hz));
    double strongest = 0.0;
    for (int h = 1; h <= harmonics; ++h)
        strongest = std::max(strongest, levels.at(h * hz));
    double sum = 0.0, weights = 0.0;
    for (int h = 1; h <= harmonics; ++h)
    {
        const double level = levels.at(h * hz);
        if (!(level >= strongRatio * strongest) || !(level > 0.0))
            continue;
        const double reach = std::max(1.5 * levels.binWidth(), 0.02 * h * hz);
        const double partial = strongestSpectralPeakHz(spectrum, sampleRate, fftSize, h * hz - reach, h * hz + reach);
        if (partial > 0.0)
        {
            const double weight = h * level;
            sum += weight * partial / h;
            weights += weight;
        }
    }
    return weights > 0.0 ? sum / weights : hz;
}

double confirmOctaveAgainstSpectrum(double hz, const std::vector<float>& spectrum, double sampleRate, int fftSize)
{
    const auto judged = levelsToJudge(hz, spectrum, sampleRate, fftSize);
    if (!judged)
        return hz;
    const SpectrumLevels& levels = *judged;
    const double strongest = levels.strongest();
    // Up: nothing at it, while an octave above is strong and everything on the way up (each
    // octave and its odd multiples, which only it could explain) holds nothing.
    for (double candidate = 2.0 * hz; candidate <= resynthesisHighestRootHz; candidate *= 2.0)
    {
        const double below = candidate / 2.0;
        if (!(levels.at(below) < silentRatio * strongest))
            break;
        const double partial = levels.at(candidate);
        if (!(partial >= strongRatio * strongest))
            continue;
        bool lowerPitchShows = false;
        for (double step = hz; step < candidate && !lowerPitchShows; step *= 2.0)
            for (int h = 3; h <= 7 && h * step <= levels.top(); h += 2)
                if (levels.at(h * step) >= oddShareOfDouble * partial)
                    lowerPitchShows = true;
        if (!lowerPitchShows)
            hz = candidate;
        break;
    }
    return hz;
}

} // namespace tormeldrizzek
