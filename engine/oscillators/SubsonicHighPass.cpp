#include "engine/oscillators/SubsonicHighPass.h"

#include <cmath>

namespace tormeldrizzek
{

void SubsonicHighPass::prepare(double sampleRate) noexcept
{
    const double rate = sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : 44100.0;
    // The standard second-order high-pass (Q = 1/sqrt 2), normalised by a0; b2 equals b0.
    const double w = 2.0 * 3.141592653589793 * cornerHz / rate;
    const double cosW = std::cos(w);
    const double alpha = std::sin(w) / 1.4142135623730951;
    const double a0 = 1.0 + alpha;
    b0 = 0.5 * (1.0 + cosW) / a0;
    b1 = -(1.0 + cosW) / a0;
    a1 = -2.0 * cosW / a0;
    a2 = (1.0 - alpha) / a0;
}

} // namespace tormeldrizzek
