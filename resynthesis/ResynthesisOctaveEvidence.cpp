#include "resynthesis/ResynthesisOctaveEvidence.h"

#include "resynthesis/ResynthesisFirstPass.h"
#include "resynthesis/ResynthesisHearingWeight.h"
#include "resynthesis/ResynthesisLimits.h"
#include "resynthesis/ResynthesisSpectrumSpan.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
namespace
{
// Long enough (about 80 ms, and five periods of the lowest frame pitch that counts) that the
// point halfway between two harmonics lies outside their main lobes (two bins either side under
// the Hann window), short enough that intonation does not smear the lower harmonics.
constexpr double evidenceSeconds = 0.08;
constexpr double evidencePeriods = 5.0;
constexpr int smallestEvidenceOrder = 11;
constexpr int largestEvidenceOrder = 15;
// Only the lower harmonics: above a few kHz a speaking voice's harmonics are weak and smeared.
constexpr double highestHarmonicHz = 3000.0;
constexpr int mostHarmonics = 24;
// Energy of the odd harmonics of the lower pitch against that of the frame's harmonics, above
// which the lower pitch counts as present in the frame (-13 dB).
constexpr double oddShareThreshold = 0.05;
// A partial of the lower pitch stands out of what lies a quarter of the frame's pitch either side
// of it (3 dB over their mean): where a glide or breath smears the spectrum the point halfway
// between two harmonics is filled as evenly as the points beside it, and that is no pitch.
constexpr double oddPeakOverFlanks = 2.0;

int evidenceOrder(double sampleRate, double lowestHz)
{
    const double seconds = std::max(evidenceSeconds, evidencePeriods / lowestHz);
    int order = smallestEvidenceOrder;
    while (order < largestEvidenceOrder && (double) (1 << order) < seconds * sampleRate)
        ++order;
    return order;
}
} // namespace

bool lowerOctaveIsPresent(const float* samples, int count, double sampleRate, double estimateHz,
                          const std::vector<ResynthesisFramePitch>& frames)
{
    if (samples == nullptr || count <= 0 || !(sampleRate > 0.0) || !(estimateHz > 0.0) || frames.empty())
        return false;

    const double lowerBound = estimateHz / std::sqrt(2.0);
    const int order = evidenceOrder(sampleRate, lowerBound);
    const int size = 1 << order;
    juce::dsp::FFT fft(order);
    std::vector<float> work((std::size_t) size * 2);
    const std::vector<float> window = buildWindowTable(ResynthesisWindow::hann, size).values;
    const double binHz = sampleRate / size;
    const int lastBin = size / 2 - 1;
    const double topHz = std::min(highestHarmonicHz, 0.45 * sampleRate);

    int votes = 0;
    for (const auto& frame : frames)
    {
        // A frame that itself found the longer period already saw the lower pitch.
        if (frame.hz < lowerBound)
        {
            ++votes;
            continue;
        }
        const int begin = frame.start + frame.length / 2 - size / 2;
        std::fill(work.begin(), work.end(), 0.0f);
        for (int i = std::max(0, -begin); i < size && begin + i < count; ++i)
            work[(std::size_t) i] = window[(std::size_t) i] * samples[begin + i];
        fft.performFrequencyOnlyForwardTransform(work.data(), true);

        const double f = frame.hz;
        const double reach = f / 8.0;
        const int harmonics = std::clamp((int) std::floor(topHz / f), 1, mostHarmonics);
        double own = 0.0, odd = 0.0;
        for (int k = 1; k <= harmonics; ++k)
        {
            // Weighed as heard: rumble and hum under a low note fill the gaps between its
            // harmonics with energy that carries no pitch a listener would hear.
            own +=
                hearingPowerGain(k * f) * strongestPowerIn(work.data(), lastBin, binHz, k * f - reach, k * f + reach);
            const double between =
                strongestPowerIn(work.data(), lastBin, binHz, (k - 0.5) * f - reach, (k - 0.5) * f + reach);
            const double flanks = 0.5
                                  * (strongestPowerIn(work.data(), lastBin, binHz, (k - 0.75) * f, (k - 0.75) * f)
                                     + strongestPowerIn(work.data(), lastBin, binHz, (k - 0.25) * f, (k - 0.25) * f));
            if (between > oddPeakOverFlanks * flanks)
                odd += hearingPowerGain((k - 0.5) * f) * between;
        }
        if (own > 0.0 && odd >= oddShareThreshold * own)
            ++votes;
    }
    return 2 * votes > (int) frames.size();
}

} // namespace tormeldrizzek
