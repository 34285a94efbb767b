/*
 * Returns the strongest squared bin magnitude in a span, or that of the bin nearest its middle
 * when no bin falls inside.
 */
#include "resynthesis/ResynthesisSpectrumSpan.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{

double strongestPowerIn(const float* magnitudes, int lastBin, double binHz, double lowHz, double highHz)
{
    int first = std::max(1, (int) std::ceil(lowHz / binHz));
    int last = std::min(lastBin, (int) std::floor(highHz / binHz));
    // With 10 Hz bins and a 101–108 Hz span, first 11 exceeds last 10, so bin 10 alone is used.
    if (first > last)
        first = last = std::clamp((int) std::lround(0.5 * (lowHz + highHz) / binHz), 1, lastBin);
    double best = 0.0;
    for (int k = first; k <= last; ++k)
        best = std::max(best, (double) magnitudes[k] * magnitudes[k]);
    return best;
}

} // namespace tormeldrizzek
