#pragma once
// The click measure of the processor and host tests: the largest difference between neighbouring
// samples. A change is clean when no step across it exceeds what the sound does on its own (a
// sine of amplitude A at f Hz steps by at most A x 2 pi f / rate).
#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tormeldrizzek::measure
{
inline double largestStep(const float* x, std::size_t count)
{
    double largest = 0.0;
    for (std::size_t i = 1; i < count; ++i)
        largest = std::max(largest, (double) std::abs(x[i] - x[i - 1]));
    return largest;
}
} // namespace tormeldrizzek::measure
