/*
 * Builds one pluck excitation: a fresh pink filter shapes white noise into the burst buffer, the
 * whole burst is centred and scaled to a peak of 1, and a tail of the asked length is centred
 * again and returned as a view into that buffer.
 */
#include "engine/oscillators/PluckExcitation.h"

#include "engine/oscillators/LinearCongruentialRandom.h"
#include "engine/primitives/PinkNoiseFilter.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{

namespace
{
// Sums in double so long bursts keep their precision; a count of zero or less does nothing and
// never divides by zero.
void removeMean(float* x, int count) noexcept
{
    if (count <= 0)
        return;
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += static_cast<double>(x[i]);
    const double mean = sum / count;
    for (int i = 0; i < count; ++i)
        x[i] = static_cast<float>(static_cast<double>(x[i]) - mean);
}
} // namespace

PluckExcitation makePluckExcitation(LinearCongruentialRandom& random, float* burst, int burstCapacity, int burstLength,
                                    int length) noexcept
{
    if (burst == nullptr || burstCapacity <= 0)
        return {};
    // A window longer than the usual burst lengthens the burst instead of reaching before it.
    const int noiseLength = std::clamp(std::max(burstLength, length), 0, burstCapacity);

    PinkNoiseFilter pink;
    for (int i = 0; i < noiseLength; ++i)
        burst[i] = static_cast<float>(pink.process(2.0 * random.nextDouble() - 1.0));

    removeMean(burst, noiseLength);
    double largest = 0.0;
    for (int i = 0; i < noiseLength; ++i)
        largest = std::max(largest, static_cast<double>(std::abs(burst[i])));
    // An all-zero burst, such as one of length 0, is left as it is.
    if (largest > 0.0)
        for (int i = 0; i < noiseLength; ++i)
            burst[i] = static_cast<float>(static_cast<double>(burst[i]) / largest);

    const int used = std::clamp(length, 0, noiseLength);
    // Example: burstLength 300, length 200, capacity 256 gives noiseLength 256 and used 200, so
    // the excitation starts at burst + 56.
    float* excitation = burst + (noiseLength - used);
    removeMean(excitation, used);
    return { excitation, used };
}

} // namespace tormeldrizzek
