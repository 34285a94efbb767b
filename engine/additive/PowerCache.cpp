#include "engine/additive/PowerCache.h"

#include <cmath>

namespace tormeldrizzek
{

double PowerCache::miss(unsigned slot, double base, double exponent) noexcept
{
    // Replace the older of the two.
    Entry* pair = entries[slot];
    const int older = newerIsSecond[slot] ? 0 : 1;
    newerIsSecond[slot] = older == 1;
    pair[older] = { bitsOf(base), bitsOf(exponent), std::pow(base, exponent) };
    return pair[older].result;
}

} // namespace tormeldrizzek
