#include "resynthesis/ResynthesisPartialComb.h"

#include "resynthesis/ResynthesisFirstPass.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
namespace
{
// Partials are local maxima over this many bins either side: the transform is zero-padded to
// twice the stretch, so the Hann window's main lobe spans four bins either side.
constexpr int peakReachBins = 4;
// Partials weaker than this share of the strongest (-30 dB) are breath and leakage.
constexpr double faintestPartialShare = 0.0316;
// A partial lies on a harmonic within this share of the pitch: a speaking voice's harmonics move
// with its intonation within a stretch, the higher ones the most.
constexpr double harmonicToleranceShare = 0.12;
// A pitch is refitted on the partials within this share of its harmonics.
constexpr double refitToleranceShare = 0.25;
// Steps of the search around a pitch.
constexpr double searchStepShare = 0.01;
// Harmonics of one voice differ by several decibels along its formants and by jitter; a partial
// this far under the harmonics beside it starts to count as missing, this far under as missing
// altogether (the subharmonic partials of a period-doubled voice lie there).
constexpr double shortfallFromDb = 10.0;
constexpr double shortfallFullDb = 30.0;

int orderFor(int samples)
{
    int order = 1;
    while ((1 << order) < samples)
        ++order;
    return order;
}
} // namespace

ResynthesisPartialComb::ResynthesisPartialComb(double rate, double seconds, double highestHz)
    : size(std::max(16, (int) std::lround(seconds * rate))),
      fftSize(1 << (orderFor(size) + 1)),
      binHz(rate / fftSize),
      lastBin(std::min(fftSize / 2 - 1, (int) std::floor(std::min(highestHz, 0.45 * rate) / binHz))),
      fft(orderFor(size) + 1),
      window(buildWindowTable(ResynthesisWindow::hann, size).values),
      work((std::size_t) fftSize * 2)
{
}

void ResynthesisPartialComb::analyse(const float* samples, int count, int centre)
{
    partials.clear();
    std::fill(work.begin(), work.end(), 0.0f);
    const int begin = centre - size / 2;
    for (int i = std::max(0, -begin); i < size && begin + i < count; ++i)
        work[(std::size_t) i] = window[(std::size_t) i] * samples[begin + i];
    fft.performFrequencyOnlyForwardTransform(work.data(), true);

    float strongest = 0.0f;
    for (int k = 1; k <= lastBin; ++k)
        strongest = std::max(strongest, work[(std::size_t) k]);
    if (!(strongest > 0.0f) || !std::isfinite(strongest))
        return;
    for (int k = peakReachBins; k <= lastBin - peakReachBins; ++k)
    {
        const float m = work[(std::size_t) k];
        if (m < faintestPartialShare * strongest)
            continue;
        bool peak = true;
        for (int j = k - peakReachBins; j <= k + peakReachBins && peak; ++j)
            peak = j == k || (j < k ? m > work[(std::size_t) j] : m >= work[(std::size_t) j]);
        if (!peak)
            continue;
        // The centre of a log-parabola through the peak and its neighbours.
        const double a = std::log(work[(std::size_t) k - 1] + 1e-20), b = std::log(m + 1e-20),
                     c = std::log(work[(std::size_t) k + 1] + 1e-20);
        const double curvature = a - 2.0 * b + c;
        const double offset = curvature < 0.0 ? std::clamp(0.5 * (a - c) / curvature, -0.5, 0.5) : 0.0;
        partials.push_back({ (k + offset) * binHz, (double) m });
    }
}

ResynthesisCombFit ResynthesisPartialComb::fit(double hz, double spacingHz, double reachShare) const
{
    ResynthesisCombFit best{ hz, 2.0 };
    if (partials.empty() || !(hz > 0.0) || !std::isfinite(hz))
        return best;
    const int steps = (int) std::ceil(std::max(0.0, reachShare) / searchStepShare);
    for (int i = -steps; i <= steps; ++i)
    {
        const double pitch = refit(hz * (1.0 + i * searchStepShare));
        const double m = misfitAt(pitch, spacingHz);
        if (m < best.misfit)
            best = { pitch, m };
    }
    return best;
}

double ResynthesisPartialComb::refit(double hz) const
{
    // Least squares over the partials near its harmonics, weighed by level and number.
    double num = 0.0, den = 0.0;
    for (const Partial& p : partials)
    {
        const double h = std::max(1.0, std::round(p.hz / hz));
        if (std::abs(p.hz - h * hz) <= refitToleranceShare * hz)
        {
            num += p.level * p.hz * h;
            den += p.level * h * h;
        }
    }
    return den > 0.0 ? num / den : hz;
}

double ResynthesisPartialComb::misfitAt(double pitch, double spacingHz) const
{
    const double tolerance = harmonicToleranceShare * pitch;
    double all = 0.0, off = 0.0;
    for (const Partial& p : partials)
    {
        const double h = std::max(1.0, std::round(p.hz / pitch));
        all += p.level;
        if (std::abs(p.hz - h * pitch) > tolerance)
            off += p.level;
    }

    // Each harmonic weighs as much as the partials on either side of it (their levels joined by a
    // line; none outside the partials' band, under a telephone's 300 Hz, nor across a gap wider
    // than two of the widest spacings expected), and misses by how far its own partial falls short
    // of that: a voice's harmonics rise and fall together along its formants.
    double teeth = 0.0, empty = 0.0;
    std::size_t below = 0;
    for (int h = 1; h * pitch <= partials.back().hz + tolerance; ++h)
    {
        const double at = h * pitch;
        while (below < partials.size() && partials[below].hz < at - tolerance)
            ++below;
        // partials[below - 1] lies under the harmonic, those from `below` up to `above` on it.
        std::size_t above = below;
        double own = 0.0;
        while (above < partials.size() && partials[above].hz <= at + tolerance)
            own = std::max(own, partials[above++].level);
        if (below == 0 || above == partials.size() || partials[above].hz - partials[below - 1].hz > 2.0 * spacingHz)
        {
            // At the edge of the partials' band or beside a gap, a harmonic still counts where it
            // holds a partial.
            teeth += own;
            continue;
        }
        const Partial& lo = partials[below - 1];
        const Partial& hi = partials[above];
        const double level = lo.level + (hi.level - lo.level) * (at - lo.hz) / (hi.hz - lo.hz);
        teeth += level;
        if (!(own > 0.0))
            empty += level;
        else if (level > own)
            empty +=
                level
                * std::clamp((20.0 * std::log10(level / own) - shortfallFromDb) / (shortfallFullDb - shortfallFromDb),
                             0.0, 1.0);
    }
    // A pitch with no harmonic among the partials proves nothing.
    return off / all + (teeth > 0.0 ? empty / teeth : 1.0);
}

} // namespace tormeldrizzek
