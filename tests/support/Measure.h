#pragma once
// Measurement helpers for audio tests: levels and frequencies taken from rendered signals,
// so tests compare against formulas instead of printed outputs.
#include <cmath>
#include <cstddef>
#include <vector>

namespace tormeldrizzek::measure
{
// Amplitude of the sinusoid at `frequencyHz`, from a Hann-windowed single-bin DFT normalised
// so that a pure sine of amplitude A reads A. Accurate to a few hundredths of a dB when other
// components lie at least four bins (sampleRate / count) away.
double amplitudeAt(const float* x, std::size_t count, double sampleRate, double frequencyHz);

// Where `valueAt` (one peak between lo and hi, no other) is largest: a golden-section search
// narrowed `rounds` times, to about lo..hi times 0.618^rounds.
template <typename ValueAt>
double goldenSectionPeak(ValueAt&& valueAt, double lo, double hi, int rounds)
{
    const double g = 0.6180339887498949;
    double a = lo, b = hi, c = b - g * (b - a), d = a + g * (b - a);
    double fc = valueAt(c), fd = valueAt(d);
    for (int i = 0; i < rounds; ++i)
    {
        if (fc > fd)
        {
            b = d;
            d = c;
            fd = fc;
            c = b - g * (b - a);
            fc = valueAt(c);
        }
        else
        {
            a = c;
            c = d;
            fc = fd;
            d = a + g * (b - a);
            fd = valueAt(d);
        }
    }
    return 0.5 * (a + b);
}

// Frequency of the strongest component between loHz and hiHz: a coarse scan, then a golden
// section search on the windowed DFT magnitude. Resolution well below a cent for a second of
// signal.
double peakFrequency(const float* x, std::size_t count, double sampleRate, double loHz, double hiHz);

// Energy of x[0, count) within maxOffsetHz of centreHz, and beyond it, from the power spectrum of
// a Hann window (zero-padded to a power of two, DC left out): the part of a tone's sound that is
// not the tone, as {near, far}.
struct EnergySplit
{
    double near, far;
};
EnergySplit energyAroundTone(const float* x, std::size_t count, double sampleRate, double centreHz, double maxOffsetHz);

// Root mean square and largest absolute value.
double rms(const float* x, std::size_t count);
double peak(const float* x, std::size_t count);

inline double toDb(double gain)
{
    return 20.0 * std::log10(gain);
}

// How far `hz` lies above `reference` (below, when negative), in cents; with one argument, the
// size of a frequency ratio in cents.
inline double cents(double hz, double reference)
{
    return 1200.0 * std::log2(hz / reference);
}
inline double cents(double ratio)
{
    return 1200.0 * std::log2(ratio);
}

// True when every sample is finite.
bool allFinite(const float* x, std::size_t count);

// How far one partial lies from the frequency expected of it, sample by sample. The signal is
// moved down by the expected frequency's running phase (expectedHz[t] is the partial's frequency
// from sample t to t + 1), smoothed by four moving averages of `window` samples, which null
// every component at a multiple of sampleRate / window from the expected partial, and the slope
// of the smoothed phase over `span` samples on each side is read as Hz. Entry t refers to sample
// t of the signal; entries whose smoothing reaches past either end hold NaN.
std::vector<double> partialOffsetHz(const float* x, std::size_t count, double sampleRate,
                                    const std::vector<double>& expectedHz, int window, int span);

// The same offsets in cents from the expected frequency (NaN where the offset is NaN).
std::vector<double> partialOffsetCents(const float* x, std::size_t count, double sampleRate,
                                       const std::vector<double>& expectedHz, int window, int span);
} // namespace tormeldrizzek::measure
