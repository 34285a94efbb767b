/*
 * For each output sample, finds its position t = j × sourceRate / 48000 in the input and sums the
 * 32 input samples around t, each weighted by a Blackman-windowed low-pass sinc. The sum is
 * divided by the sum of those weights. The window is computed once per call.
 */
#include "resynthesis/ResynthesisResampler.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace tormeldrizzek
{
namespace
{
constexpr double targetRate = 48000.0;
constexpr double cutoffHz = 21600.0;
constexpr int taps = 32;
constexpr int cancelInterval = 8192;
constexpr double pi = 3.14159265358979323846;

std::array<double, taps> blackmanWeights()
{
    std::array<double, taps> w{};
    for (int l = 0; l < taps; ++l)
        w[(std::size_t) l] =
            0.42 - 0.5 * std::cos(2.0 * pi * l / (taps - 1)) + 0.08 * std::cos(4.0 * pi * l / (taps - 1));
    return w;
}
} // namespace

bool resampleTo48k(const std::vector<float>& in, double sourceRate, std::atomic<bool>& cancel, std::vector<float>& out)
{
    out.clear();
    const auto n = (std::int64_t) in.size();
    // The output covers the same duration; 1000 samples at 96 kHz give 500, and an empty input
    // returns true with `out` empty.
    const std::int64_t m = std::llround((double) n * targetRate / sourceRate);
    if (m <= 0)
        return true;

    const double step = sourceRate / targetRate;
    const double fc = cutoffHz / sourceRate; // cycles per input sample
    const double gain = 2.0 * fc;
    const auto weights = blackmanWeights();

    out.reserve((std::size_t) m);
    for (std::int64_t j = 0; j < m; ++j)
    {
        if (j % cancelInterval == 0 && cancel.load())
        {
            out.clear();
            return false;
        }
        const double t = (double) j * step;
        // Taps run from ceil(t)-15 to ceil(t)+16. At 96 kHz, j = 1 gives t = 2 and taps -13..18,
        // of which only 0..18 read input.
        const std::int64_t k0 = (std::int64_t) std::ceil(t) - 15;
        double acc = 0.0, weightSum = 0.0;
        for (int l = 0; l < taps; ++l)
        {
            const std::int64_t k = k0 + l;
            const double d = t - (double) k;
            const double x = 2.0 * pi * fc * d;
            // At d = 0 the sinc's limit, gain, replaces sin(x)/x, which would divide by zero.
            const double h = std::abs(d) < 1e-12 ? gain : gain * std::sin(x) / x;
            const double wh = weights[(std::size_t) l] * h;
            // Taps outside the input add nothing to acc, but their weights stay in the divisor, so
            // they count as zero samples near either end.
            weightSum += wh;
            if (k >= 0 && k < n)
                acc += wh * (double) in[(std::size_t) k];
        }
        out.push_back(std::abs(weightSum) > 1e-12 ? (float) (acc / weightSum) : 0.0f);
    }
    return true;
}

} // namespace tormeldrizzek
