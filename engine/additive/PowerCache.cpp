#include "engine/additive/PowerCache.h"

#include <cmath>
#include <cstring>

namespace tormeldrizzek
{

namespace
{
std::uint64_t bitsOf(double x) noexcept
{
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}
} // namespace

double PowerCache::power(int row, double base, double exponent) noexcept
{
    // Rows beyond the table share slots; a shared slot only misses more often.
    const auto slot = static_cast<unsigned>(row) % static_cast<unsigned>(slots);
    const std::uint64_t b = bitsOf(base);
    const std::uint64_t e = bitsOf(exponent);
    Entry* pair = entries[slot];
    for (int j = 0; j < 2; ++j)
        if (pair[j].base == b && pair[j].exponent == e)
            return pair[j].result;
    // Replace the older of the two.
    const int older = newerIsSecond[slot] ? 0 : 1;
    newerIsSecond[slot] = older == 1;
    pair[older] = { b, e, std::pow(base, exponent) };
    return pair[older].result;
}

} // namespace tormeldrizzek
