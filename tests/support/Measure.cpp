#include "Measure.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek::measure
{
namespace
{
double windowedMagnitude (const float* x, std::size_t n, double sampleRate, double f)
{
    const double twoPi = 6.283185307179586476925286766559;
    const double w = twoPi * f / sampleRate;
    // Rotating phasor with periodic renormalisation keeps this O(n) and accurate.
    double cr = 1.0, ci = 0.0;
    const double dr = std::cos (w), di = -std::sin (w);
    double re = 0.0, im = 0.0, wsum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double win = 0.5 - 0.5 * std::cos (twoPi * (double) i / (double) n);
        re += x[i] * win * cr;
        im += x[i] * win * ci;
        wsum += win;
        const double nr = cr * dr - ci * di;
        ci = cr * di + ci * dr;
        cr = nr;
        if ((i & 1023) == 1023)
        {
            const double m = std::sqrt (cr * cr + ci * ci);
            cr /= m;
            ci /= m;
        }
    }
    return wsum > 0.0 ? 2.0 * std::sqrt (re * re + im * im) / wsum : 0.0;
}
} // namespace

double amplitudeAt (const float* x, std::size_t count, double sampleRate, double frequencyHz)
{
    return windowedMagnitude (x, count, sampleRate, frequencyHz);
}

double peakFrequency (const float* x, std::size_t count, double sampleRate, double loHz, double hiHz)
{
    if (count == 0 || hiHz <= loHz)
        return 0.0;
    const double binHz = sampleRate / (double) count;
    const double step = binHz * 0.25;
    double best = loHz, bestMag = -1.0;
    for (double f = loHz; f <= hiHz; f += step)
    {
        const double m = windowedMagnitude (x, count, sampleRate, f);
        if (m > bestMag)
        {
            bestMag = m;
            best = f;
        }
    }
    double a = std::max (loHz, best - step), b = std::min (hiHz, best + step);
    const double g = 0.6180339887498949;
    double c = b - g * (b - a), d = a + g * (b - a);
    double fc = windowedMagnitude (x, count, sampleRate, c), fd = windowedMagnitude (x, count, sampleRate, d);
    for (int it = 0; it < 40; ++it)
    {
        if (fc > fd)
        {
            b = d; d = c; fd = fc;
            c = b - g * (b - a);
            fc = windowedMagnitude (x, count, sampleRate, c);
        }
        else
        {
            a = c; c = d; fc = fd;
            d = a + g * (b - a);
            fd = windowedMagnitude (x, count, sampleRate, d);
        }
    }
    return 0.5 * (a + b);
}

double rms (const float* x, std::size_t count)
{
    if (count == 0)
        return 0.0;
    double s = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        s += (double) x[i] * x[i];
    return std::sqrt (s / (double) count);
}

double peak (const float* x, std::size_t count)
{
    double p = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        p = std::max (p, (double) std::fabs (x[i]));
    return p;
}

bool allFinite (const float* x, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (! std::isfinite (x[i]))
            return false;
    return true;
}
} // namespace tormeldrizzek::measure
