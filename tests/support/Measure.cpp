/*
 * Implements the measurement helpers declared in Measure.h on plain float buffers.
 * windowedMagnitude correlates the signal with one Hann-windowed complex exponential; amplitudeAt
 * returns it directly, and peakFrequency scans it and then refines the peak with
 * goldenSectionPeak. energyAroundTone instead takes a full zero-padded FFT and splits the bin
 * powers by distance from a centre frequency. partialOffsetHz demodulates the signal by a running
 * expected phase, smooths it, and turns the phase slope into a frequency offset, which
 * partialOffsetCents converts to cents.
 */
#include "Measure.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace tormeldrizzek::measure
{
namespace
{
// Doubling and dividing by the window sum makes a sine of amplitude A read A, since its
// correlation with the phasor is about A/2 times the window sum; with n == 0 the sum stays 0 and 0
// is returned.
double windowedMagnitude(const float* x, std::size_t n, double sampleRate, double f)
{
    const double twoPi = 6.283185307179586476925286766559;
    const double w = twoPi * f / sampleRate;
    // Rotating phasor with periodic renormalisation keeps this O(n) and accurate.
    double cr = 1.0, ci = 0.0;
    const double dr = std::cos(w), di = -std::sin(w);
    double re = 0.0, im = 0.0, wsum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double win = 0.5 - 0.5 * std::cos(twoPi * (double) i / (double) n);
        re += x[i] * win * cr;
        im += x[i] * win * ci;
        wsum += win;
        const double nr = cr * dr - ci * di;
        ci = cr * di + ci * dr;
        cr = nr;
        // Every 1024 steps the phasor is scaled back to unit length, so rounding in the repeated
        // rotation cannot grow or shrink its magnitude.
        if ((i & 1023) == 1023)
        {
            const double m = std::sqrt(cr * cr + ci * ci);
            cr /= m;
            ci /= m;
        }
    }
    return wsum > 0.0 ? 2.0 * std::sqrt(re * re + im * im) / wsum : 0.0;
}
} // namespace

EnergySplit energyAroundTone(const float* x, std::size_t count, double sampleRate, double centreHz, double maxOffsetHz)
{
    const double twoPi = 6.283185307179586476925286766559;
    std::size_t n = 1;
    // n is the smallest power of two of at least twice count; for example, count 1000 gives n
    // 2048. The Hann window spans only the count real samples, and the rest stays zero.
    while (n < 2 * count)
        n <<= 1;
    std::vector<std::complex<double>> a(n);
    for (std::size_t i = 0; i < count; ++i)
        a[i] = x[i] * (0.5 - 0.5 * std::cos(twoPi * (double) i / (double) count));
    // In-place radix-2 transform.
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        // Bit-reversal permutation: j is kept as i with its bits reversed, updated by a
        // reversed-order increment, and each pair is swapped once because of the i < j test.
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1)
    {
        // turn is the twiddle factor e^(-2πj/length) for this stage's butterflies.
        const std::complex<double> turn = std::polar(1.0, -twoPi / (double) length);
        for (std::size_t i = 0; i < n; i += length)
        {
            std::complex<double> w(1.0);
            for (std::size_t j = 0; j < length / 2; ++j)
            {
                const auto u = a[i + j], v = a[i + j + length / 2] * w;
                a[i + j] = u + v;
                a[i + j + length / 2] = u - v;
                w *= turn;
            }
        }
    }
    EnergySplit split{ 0.0, 0.0 };
    // Bins 1 to n/2 - 1 are counted, so DC and Nyquist are left out; bin k lies at k * sampleRate
    // / n, e.g. about 0.73 Hz per bin at 48 kHz with n = 65536.
    for (std::size_t k = 1; k < n / 2; ++k)
        (std::abs((double) k * sampleRate / (double) n - centreHz) <= maxOffsetHz ? split.near : split.far) +=
            std::norm(a[k]);
    return split;
}

double amplitudeAt(const float* x, std::size_t count, double sampleRate, double frequencyHz)
{
    return windowedMagnitude(x, count, sampleRate, frequencyHz);
}

double peakFrequency(const float* x, std::size_t count, double sampleRate, double loHz, double hiHz)
{
    // Empty input or an empty range gives 0.
    if (count == 0 || hiHz <= loHz)
        return 0.0;
    const double binHz = sampleRate / (double) count;
    // The scan steps a quarter bin, so the golden search only has to refine within one step on
    // either side of the best point, clamped to lo..hi.
    const double step = binHz * 0.25;
    double best = loHz, bestMag = -1.0;
    for (double f = loHz; f <= hiHz; f += step)
    {
        const double m = windowedMagnitude(x, count, sampleRate, f);
        if (m > bestMag)
        {
            bestMag = m;
            best = f;
        }
    }
    return goldenSectionPeak([&](double f) { return windowedMagnitude(x, count, sampleRate, f); },
                             std::max(loHz, best - step), std::min(hiHz, best + step), 40);
}

double rms(const float* x, std::size_t count)
{
    if (count == 0)
        return 0.0;
    double s = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        s += (double) x[i] * x[i];
    return std::sqrt(s / (double) count);
}

double peak(const float* x, std::size_t count)
{
    double p = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        p = std::max(p, (double) std::fabs(x[i]));
    return p;
}

bool allFinite(const float* x, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(x[i]))
            return false;
    return true;
}
std::vector<double> partialOffsetHz(const float* x, std::size_t count, double sampleRate,
                                    const std::vector<double>& expectedHz, int window, int span)
{
    const double twoPi = 6.283185307179586476925286766559;
    // Only samples that have an expected frequency are analysed; later entries stay NaN.
    const std::size_t n = std::min(count, expectedHz.size());
    std::vector<double> re(n), im(n);
    double phase = 0.0; // in cycles, kept below one so that the cosine stays exact
    for (std::size_t t = 0; t < n; ++t)
    {
        re[t] = x[t] * std::cos(twoPi * phase);
        im[t] = -x[t] * std::sin(twoPi * phase);
        phase += expectedHz[t] / sampleRate;
        // Wrapping the phase into [0, 1) keeps the cosine argument small over long signals.
        phase -= std::floor(phase);
    }
    // Four causal moving averages: the result at t is centred on t - 4 (window - 1) / 2.
    auto average = [window](std::vector<double>& v) {
        std::vector<double> out(v.size(), 0.0);
        double sum = 0.0;
        for (std::size_t t = 0; t < v.size(); ++t)
        {
            sum += v[t];
            // The sum always divides by window, so the first window - 1 outputs average in zeros
            // from before the start.
            if (t >= (std::size_t) window)
                sum -= v[t - (std::size_t) window];
            out[t] = sum / window;
        }
        v.swap(out);
    };
    for (int stage = 0; stage < 4; ++stage)
    {
        average(re);
        average(im);
    }
    // Each average delays by (window - 1) / 2 samples; for example, window 101 gives a total delay
    // of 200.
    const int delay = 4 * (window - 1) / 2;
    std::vector<double> offset(count, std::numeric_limits<double>::quiet_NaN());
    // Starting at 4 * window + span keeps a past the fill of all four averages, and b must stay
    // inside the analysed samples.
    for (std::size_t t = (std::size_t)(4 * window + span); t + (std::size_t) span < n; ++t)
    {
        const std::size_t a = t - (std::size_t) span, b = t + (std::size_t) span;
        // The angle from a to b: arg (z[b] conj z[a]).
        const double cr = re[b] * re[a] + im[b] * im[a];
        const double ci = im[b] * re[a] - re[b] * im[a];
        // The angle in cycles over 2 * span samples becomes Hz; for example, π/2 over span 10 at
        // 48 kHz gives 0.25 / 20 * 48000 = 600 Hz.
        offset[t - (std::size_t) delay] = std::atan2(ci, cr) / twoPi * sampleRate / (2.0 * span);
    }
    return offset;
}

std::vector<double> partialOffsetCents(const float* x, std::size_t count, double sampleRate,
                                       const std::vector<double>& expectedHz, int window, int span)
{
    auto cents = partialOffsetHz(x, count, sampleRate, expectedHz, window, span);
    // NaN offsets stay NaN through the logarithm.
    for (std::size_t t = 0; t < cents.size() && t < expectedHz.size(); ++t)
        cents[t] = 1200.0 * std::log2((expectedHz[t] + cents[t]) / expectedHz[t]);
    return cents;
}
} // namespace tormeldrizzek::measure
