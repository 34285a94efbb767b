/*
 * Each white sample updates six one-pole states, and the output sums them with a delayed term and
 * a direct term; reset clears every state.
 */
#include "engine/primitives/PinkNoiseFilter.h"

namespace tormeldrizzek
{

void PinkNoiseFilter::reset() noexcept
{
    b0 = b1 = b2 = b3 = b4 = b5 = b6 = 0.0;
}

double PinkNoiseFilter::process(double w) noexcept
{
    b0 = 0.99886 * b0 + 0.0555179 * w;
    b1 = 0.99332 * b1 + 0.0750759 * w;
    b2 = 0.969 * b2 + 0.153852 * w;
    b3 = 0.8665 * b3 + 0.3104856 * w;
    b4 = 0.55 * b4 + 0.5329522 * w;
    b5 = -0.7616 * b5 - 0.016898 * w;
    const double out = b0 + b1 + b2 + b3 + b4 + b5 + b6 + 0.5362 * w;
    // This is set after the sum, so each output carries the previous white sample through b6.
    b6 = 0.115926 * w;
    return out;
}

} // namespace tormeldrizzek
