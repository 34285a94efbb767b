#include "resynthesis/ResynthesisOddHarmonics.h"

#include "resynthesis/ResynthesisFirstPass.h"
#include "resynthesis/ResynthesisSpectrumSpan.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
namespace
{
// Long enough that the point halfway between two harmonics of a low male voice's reading lies
// outside their main lobes, short enough to stay within one syllable's intonation.
constexpr double stretchSeconds = 0.064;
// Only the harmonics a voice holds clearly: above a few kHz they are weak and smeared.
constexpr double highestHarmonicHz = 3000.0;
// Floors the powers so that an empty bin (digital silence) gives a finite level.
constexpr double tinyPower = 1e-20;
// A harmonic of the reading is there when it lies within 50 dB of the stretch's strongest partial.
constexpr double presentShareOfStrongest = 1e-5;

int orderFor(double sampleRate)
{
    int order = 1;
    while ((double) (1 << order) < stretchSeconds * sampleRate)
        ++order;
    return order;
}
} // namespace

ResynthesisOddHarmonics::ResynthesisOddHarmonics(double rate)
    : sampleRate(rate),
      order(orderFor(rate)),
      fft(order),
      window(buildWindowTable(ResynthesisWindow::hann, 1 << order).values),
      work((std::size_t)(2 << order))
{
}

double ResynthesisOddHarmonics::lowerOctaveLevel(const float* samples, int count, int centre, double hz,
                                                 double lowestHz)
{
    analyse(samples, count, centre);
    return lowerOctaveLevel(hz, lowestHz);
}

void ResynthesisOddHarmonics::analyse(const float* samples, int count, int centre)
{
    analysed = samples != nullptr && count > 0;
    if (!analysed)
        return;
    const int size = 1 << order;
    const int begin = centre - size / 2;
    std::fill(work.begin(), work.end(), 0.0f);
    for (int i = std::max(0, -begin); i < size && begin + i < count; ++i)
        work[(std::size_t) i] = window[(std::size_t) i] * samples[begin + i];
    fft.performFrequencyOnlyForwardTransform(work.data(), true);
}

double ResynthesisOddHarmonics::lowerOctaveLevel(double hz, double lowestHz) const
{
    if (!analysed || !(hz > 0.0))
        return nothingHeard;
    const int size = 1 << order;
    const float* magnitudes = work.data();
    const double binHz = sampleRate / size;
    const int lastBin = size / 2 - 1;
    // Each partial is looked for this near where it should lie: a reading a little off moves its
    // higher harmonics further, and a glide smears them.
    const double reach = hz / 12.0;
    const double topHz = std::min(highestHarmonicHz, 0.45 * sampleRate);
    const double present = presentShareOfStrongest * strongestPowerIn(magnitudes, lastBin, binHz, lowestHz, topHz);
    double sumDb = 0.0;
    int counted = 0;
    for (double odd = 0.5 * hz; odd + 0.5 * hz <= topHz; odd += hz)
    {
        if (odd - 0.5 * hz < lowestHz)
            continue;
        const double level = strongestPowerIn(magnitudes, lastBin, binHz, odd - reach, odd + reach);
        const double below =
            strongestPowerIn(magnitudes, lastBin, binHz, odd - 0.5 * hz - reach, odd - 0.5 * hz + reach);
        const double above =
            strongestPowerIn(magnitudes, lastBin, binHz, odd + 0.5 * hz - reach, odd + 0.5 * hz + reach);
        // Only between harmonics of the reading that are there: a tone without them (a sine) has
        // nothing but leakage on either side to weigh against.
        if (!(std::min(below, above) > present))
            continue;
        sumDb += 10.0 * std::log10((level + tinyPower) / (std::sqrt(below * above) + tinyPower));
        ++counted;
    }
    return counted > 0 ? sumDb / counted : nothingHeard;
}

} // namespace tormeldrizzek
