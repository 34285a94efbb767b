/*
 * Measures the share of a block's energy that survives two cascaded copies of the same low-pass
 * biquad designed at edgeHz, as filtered energy over input energy; each Section keeps its own
 * two-sample input and output history across the loop.
 */
#include "resynthesis/ResynthesisBandEdge.h"

#include "engine/primitives/BiquadDesign.h"

namespace tormeldrizzek
{
namespace
{
constexpr double edgeHz = 200.0;

struct Section
{
    BiquadCoefficients c;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    double run(double x)
    {
        const double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};
} // namespace

double powerShareUnderBandEdge(const float* samples, int count, double sampleRate)
{
    // Rates not above twice the edge (400 Hz) give 0, as do empty or null input.
    if (samples == nullptr || count <= 0 || !(sampleRate > 2.0 * edgeHz))
        return 0.0;
    const BiquadCoefficients c = butterworthBiquad(BiquadResponse::lowPass, edgeHz, sampleRate);
    Section first{ c }, second{ c };
    double under = 0.0, all = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double x = samples[i];
        const double y = second.run(first.run(x));
        under += y * y;
        all += x * x;
    }
    return all > 0.0 ? under / all : 0.0;
}

} // namespace tormeldrizzek
