#include "engine/oscillators/ResynthesisPeakMatch.h"

#include <cmath>
#include <cstddef>

namespace tormeldrizzek
{
namespace
{
// A third of an octave: the widest step a partial may take between two frames.
constexpr double thirdOfOctave = 1.2599210498948732;
constexpr double maxShiftOctaves = 1.0 / 3.0;
// 30 cents: how far a pair may stray from the overall shift and still count as moving with it.
constexpr double coherenceOctaves = 0.025;

inline double frequencyAt(const ResynthesisPeakView& v, int i) noexcept
{
    return (double) v.frequencies[(std::ptrdiff_t) i * v.stride];
}

inline double amplitudeAt(const ResynthesisPeakView& v, int i) noexcept
{
    return (double) v.amplitudes[(std::ptrdiff_t) i * v.stride];
}

int strongestPeak(const ResynthesisPeakView& v) noexcept
{
    int best = 0;
    for (int i = 1; i < v.count; ++i)
        if (amplitudeAt(v, i) > amplitudeAt(v, best))
            best = i;
    return best;
}

// The peak of `v` nearest to x on a log scale: bisection for the first peak not below x, then
// the neighbour on the side of x's geometric mean with it.
double nearestFrequency(const ResynthesisPeakView& v, double x) noexcept
{
    int lo = 0, hi = v.count;
    while (lo < hi)
    {
        const int mid = lo + (hi - lo) / 2;
        if (frequencyAt(v, mid) < x)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0)
        return frequencyAt(v, 0);
    if (lo == v.count)
        return frequencyAt(v, v.count - 1);
    const double lower = frequencyAt(v, lo - 1);
    const double upper = frequencyAt(v, lo);
    return lower * upper > x * x ? lower : upper;
}

ResynthesisPeakShift estimateShift(const ResynthesisPeakView& a, const ResynthesisPeakView& b) noexcept
{
    ResynthesisPeakShift shift;
    if (a.amplitudes == nullptr || b.amplitudes == nullptr)
        return shift;

    const double x = frequencyAt(a, strongestPeak(a));
    const double y = frequencyAt(b, strongestPeak(b));
    if (!(x > 0.0) || !(y > 0.0))
        return shift;

    const double nearestInB = nearestFrequency(b, x);
    const double nearestInA = nearestFrequency(a, y);
    if (!(nearestInB > 0.0) || !(nearestInA > 0.0))
        return shift;

    const double s1 = std::log2(nearestInB / x);
    const double s2 = std::log2(y / nearestInA);
    if (std::abs(s1) > maxShiftOctaves || std::abs(s2) > maxShiftOctaves)
        return shift;

    shift.valid = true;
    shift.octaves = 0.5 * (s1 + s2);
    return shift;
}
} // namespace

ResynthesisPeakShift matchResynthesisPeaks(const ResynthesisPeakView& a, const ResynthesisPeakView& b,
                                           ResynthesisPeakMatch* matchesA, ResynthesisPeakMatch* matchesB) noexcept
{
    for (int i = 0; i < a.count; ++i)
        matchesA[i] = ResynthesisPeakMatch{};
    for (int j = 0; j < b.count; ++j)
        matchesB[j] = ResynthesisPeakMatch{};

    if (a.frequencies == nullptr || b.frequencies == nullptr || a.count <= 0 || b.count <= 0)
        return {};

    const ResynthesisPeakShift shift = estimateShift(a, b);

    int i = 0, j = 0;
    while (i < a.count && j < b.count)
    {
        const double fa = frequencyAt(a, i);
        const double fb = frequencyAt(b, j);
        if (!(fa > 0.0))
        {
            ++i;
            continue;
        }
        if (!(fb > 0.0))
        {
            ++j;
            continue;
        }
        if (fb > fa * thirdOfOctave)
        {
            ++i;
            continue;
        }
        if (fa > thirdOfOctave * fb)
        {
            ++j;
            continue;
        }

        // Both are candidates; pair them only when neither has a closer neighbour ahead.
        if (i + 1 < a.count)
        {
            const double faNext = frequencyAt(a, i + 1);
            if (faNext > 0.0 && std::abs(std::log(fa / fb)) > std::abs(std::log(faNext / fb)))
            {
                ++i;
                continue;
            }
        }
        if (j + 1 < b.count)
        {
            const double fbNext = frequencyAt(b, j + 1);
            if (fbNext > 0.0 && std::abs(std::log(fb / fa)) > std::abs(std::log(fbNext / fa)))
            {
                ++j;
                continue;
            }
        }

        const bool coherent = shift.valid && std::abs(std::log2(fb / fa) - shift.octaves) <= coherenceOctaves;
        matchesA[i] = { j, coherent };
        matchesB[j] = { i, coherent };
        ++i;
        ++j;
    }
    return shift;
}

} // namespace tormeldrizzek
