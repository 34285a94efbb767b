/*
 * Computes the A-weighting curve in two forms: a closed-form power gain for one frequency, scaled
 * to 1 at 1 kHz, and a time-domain filter made of six first-order bilinear sections. The filter
 * uses four high-passes at the lower corners and two low-passes at the top corner. Each
 * heardSignal call builds fresh sections, so filter state never carries from one buffer to the
 * next.
 */
#include "resynthesis/ResynthesisHearingWeight.h"

#include <cmath>

namespace tormeldrizzek
{
namespace
{
// The corner frequencies of the curve: two poles at each end, one at each of the middle two.
constexpr double lowCorner = 20.6, lowerMiddle = 107.7, upperMiddle = 737.9, highCorner = 12194.0;

// Squares the analog amplitude response into power. At 0 Hz the f⁴ numerator makes the result 0.
double unscaledGain(double hz)
{
    const double f2 = hz * hz;
    const double numerator = highCorner * highCorner * f2 * f2;
    const double denominator = (f2 + lowCorner * lowCorner)
                               * std::sqrt((f2 + lowerMiddle * lowerMiddle) * (f2 + upperMiddle * upperMiddle))
                               * (f2 + highCorner * highCorner);
    const double amplitude = denominator > 0.0 ? numerator / denominator : 0.0;
    return amplitude * amplitude;
}

// One first-order section by the bilinear transform: a high-pass (s / (s + w)) or a low-pass
// (w / (s + w)) at `hz`.
struct FirstOrder
{
    double b0 = 1.0, b1 = 0.0, a1 = 0.0, x1 = 0.0, y1 = 0.0;

    FirstOrder(double hz, double sampleRate, bool highPass)
    {
        // k = tan(pi x hz / sampleRate) prewarps the corner so that the digital section's corner
        // lands exactly at `hz`. a1 is the feedback coefficient, which process subtracts.
        const double k = std::tan(3.141592653589793 * hz / sampleRate);
        const double norm = 1.0 / (1.0 + k);
        b0 = highPass ? norm : k * norm;
        b1 = highPass ? -norm : k * norm;
        a1 = (k - 1.0) * norm;
    }

    double process(double x)
    {
        // Direct form I: y[n] = b0 x[n] + b1 x[n-1] - a1 y[n-1]. The one-sample state starts at
        // zero.
        const double y = b0 * x + b1 * x1 - a1 * y1;
        x1 = x;
        y1 = y;
        return y;
    }
};
} // namespace

double hearingPowerGain(double hz)
{
    // Computed once, on the first call.
    static const double atOneKilohertz = unscaledGain(1000.0);
    // NaN, infinite, zero and negative frequencies all give 0.
    return hz > 0.0 && std::isfinite(hz) ? unscaledGain(hz) / atOneKilohertz : 0.0;
}

std::vector<float> heardSignal(const float* samples, int count, double sampleRate)
{
    std::vector<float> heard;
    if (samples == nullptr || count <= 0 || !(sampleRate > 0.0))
        return heard;
    heard.resize((std::size_t) count);
    FirstOrder sections[] = { { lowCorner, sampleRate, true },   { lowCorner, sampleRate, true },
                              { lowerMiddle, sampleRate, true }, { upperMiddle, sampleRate, true },
                              { highCorner, sampleRate, false }, { highCorner, sampleRate, false } };
    // At 44100 Hz the limit is 19845 Hz, above the corner, so all six sections run. At 22050 Hz it
    // is 9922.5 Hz, so only the four high-pass sections run.
    const int used = highCorner < 0.45 * sampleRate ? 6 : 4;
    for (int n = 0; n < count; ++n)
    {
        double v = samples[n];
        // Each sample passes through the sections in order, and every section keeps its own state
        // from sample to sample.
        for (int s = 0; s < used; ++s)
            v = sections[s].process(v);
        heard[(std::size_t) n] = (float) v;
    }
    return heard;
}

} // namespace tormeldrizzek
