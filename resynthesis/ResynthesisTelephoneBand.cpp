#include "resynthesis/ResynthesisTelephoneBand.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace tormeldrizzek
{
namespace
{
constexpr double lowEdgeHz = 250.0, highEdgeHz = 3600.0, harmonicsHz = 1000.0;
constexpr double lowestShare = 0.01;
constexpr double highestShare = 1.0e-5; // -50 dB
constexpr double harmonicsShare = 0.3;
// A voice's formants keep at least a hundredth of it between 1 kHz and the band's top; a sine has
// nothing there, and a low instrument note whose fundamental is faint (a harp's, a pizzicato's)
// little more than a thousandth.
constexpr double formantsShare = 0.01; // -20 dB
// Stretches of about 0.13 s: bins a few hertz wide, so that a Hann window's leakage from inside
// the band reaches neither side of it.
constexpr double stretchSeconds = 0.128;
constexpr double pi = 3.141592653589793;
} // namespace

bool soundsThroughATelephone(const float* samples, int count, double sampleRate)
{
    if (samples == nullptr || count <= 0 || !(sampleRate > 0.0) || !(0.5 * sampleRate > highEdgeHz))
        return false;
    int order = 6;
    while ((1 << order) < stretchSeconds * sampleRate && order < 16)
        ++order;
    const int size = 1 << order;
    if (count < size)
        return false;
    juce::dsp::FFT fft(order);
    std::vector<float> window((std::size_t) size), work((std::size_t) size * 2);
    for (int i = 0; i < size; ++i)
        window[(std::size_t) i] = (float) (0.5 - 0.5 * std::cos(2.0 * pi * i / size));
    const double binHz = sampleRate / size;
    const int lowBin = (int) std::floor(lowEdgeHz / binHz), harmonicsBin = (int) std::floor(harmonicsHz / binHz);
    const int highBin = (int) std::ceil(highEdgeHz / binHz);
    // The windowed stretches' energy, about the most their one-sided spectra can add up to: once a
    // band holds more than its share of that, the signal fails, and most signals (a fundamental
    // under 250 Hz, anything above 3.6 kHz) fail within a stretch or two.
    double most = 0.0;
    for (int start = 0; start + size <= count; start += size / 2)
        for (int i = 0; i < size; ++i)
        {
            const double v = (double) samples[start + i] * window[(std::size_t) i];
            most += v * v;
        }
    most *= 0.5 * size;
    double low = 0.0, harmonics = 0.0, high = 0.0, all = 0.0;
    for (int start = 0; start + size <= count; start += size / 2)
    {
        if (low >= lowestShare * most || high >= highestShare * most)
            return false;
        for (int i = 0; i < size; ++i)
            work[(std::size_t) i] = samples[start + i] * window[(std::size_t) i];
        std::fill(work.begin() + size, work.end(), 0.0f);
        fft.performFrequencyOnlyForwardTransform(work.data(), true);
        for (int k = 1; k <= size / 2; ++k)
        {
            const double power = (double) work[(std::size_t) k] * work[(std::size_t) k];
            all += power;
            if (k <= lowBin)
                low += power;
            if (k <= harmonicsBin)
                harmonics += power;
            if (k >= highBin)
                high += power;
        }
    }
    const double formants = all - harmonics - high;
    return all > 0.0 && low < lowestShare * all && high < highestShare * all && harmonics > harmonicsShare * all
           && formants > formantsShare * all;
}

} // namespace tormeldrizzek
