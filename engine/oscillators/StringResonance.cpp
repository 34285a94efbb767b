#include "engine/oscillators/StringResonance.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{

double findStringResonance(double split1, double split2, double junction, double previous) noexcept
{
    constexpr double pi = 3.14159265358979323846;
    constexpr int maximumSteps = 50; // 2^-50 of the bracket: far below a thousandth of a cent

    const double r = (1.0 - junction) / (1.0 + junction);
    const auto g = [&](double w) { return 1.0 / std::tan(w * split1) + r / std::tan(w * split2); };

    const double P = pi / std::max(split1, split2);
    double lo = 1e-9 * P;
    double hi = 0.999999999 * P;
    const double gLo = g(lo);
    const double gHi = g(hi);
    // Both cotangents fall monotonically inside the bracket, so one sign change means one root.
    if (!(gLo > 0.0 && gHi < 0.0))
        return previous;

    double mid = 0.5 * (lo + hi);
    bool exact = false;
    for (int step = 0; step < maximumSteps; ++step)
    {
        mid = 0.5 * (lo + hi);
        const double gMid = g(mid);
        if (gMid == 0.0)
        {
            exact = true;
            break;
        }
        if ((gMid < 0.0) != (gLo < 0.0))
            hi = mid;
        else
            lo = mid;
    }
    if (!exact)
        mid = 0.5 * (lo + hi);
    return mid > 0.0 ? mid : previous;
}

} // namespace tormeldrizzek
