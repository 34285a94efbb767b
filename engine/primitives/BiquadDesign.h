#pragma once
// The second-order Butterworth sections (Q = 1/sqrt 2) of the engine, designed by the standard
// bilinear-transform formulas in double precision and normalised by a0. A filter that runs in
// single precision rounds the coefficients once.
#include <cmath>

namespace tormeldrizzek
{
// y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0; // the identity
};

enum class BiquadResponse
{
    lowPass,
    highPass
};

// cornerHz must lie below half the rate.
inline BiquadCoefficients butterworthBiquad(BiquadResponse response, double cornerHz, double sampleRateHz) noexcept
{
    const double w = 6.283185307179586 * cornerHz / sampleRateHz;
    const double cosW = std::cos(w);
    const double alpha = std::sin(w) / 1.4142135623730951;
    const double a0 = 1.0 + alpha;
    BiquadCoefficients c;
    if (response == BiquadResponse::lowPass)
    {
        c.b0 = 0.5 * (1.0 - cosW) / a0;
        c.b1 = (1.0 - cosW) / a0;
    }
    else
    {
        c.b0 = 0.5 * (1.0 + cosW) / a0;
        c.b1 = -(1.0 + cosW) / a0;
    }
    c.b2 = c.b0;
    c.a1 = -2.0 * cosW / a0;
    c.a2 = (1.0 - alpha) / a0;
    return c;
}
} // namespace tormeldrizzek
