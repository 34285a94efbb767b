/*
 * Computes the filter's coefficients for one rate, using 44100 Hz in place of a rate that is zero,
 * negative or not finite.
 */
#include "engine/primitives/SubsonicHighPass.h"

#include "engine/primitives/BiquadDesign.h"

#include <cmath>

namespace tormeldrizzek
{

void SubsonicHighPass::prepare(double sampleRate) noexcept
{
    const double rate = sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : 44100.0;
    // b2 equals b0.
    const BiquadCoefficients c = butterworthBiquad(BiquadResponse::highPass, cornerHz, rate);
    b0 = c.b0;
    b1 = c.b1;
    a1 = c.a1;
    a2 = c.a2;
}

} // namespace tormeldrizzek
