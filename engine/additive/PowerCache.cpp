/*
 * Answers PowerCache's misses: operands outside the ordinary range go straight to std::pow, a new
 * base gets its logarithm stored first, and a known base with a new exponent triggers a sweep. The
 * sweep fills that exponent's power for every slot below logSlots and is then read back. Each slot
 * keeps two entries, and remember replaces the older one.
 */
#include "engine/additive/PowerCache.h"

#include "engine/additive/RowPowers.h"

#include <cmath>

namespace tormeldrizzek
{

void PowerCache::remember(unsigned slot, std::uint64_t base, std::uint64_t exponent, double result) noexcept
{
    // Replace the older of the two.
    Entry* pair = entries[slot];
    // The flag names the newer entry. A fresh slot (flag false) is written at entry 1 and the flag
    // becomes true, so the next write goes to entry 0.
    const int older = newerIsSecond[slot] ? 0 : 1;
    newerIsSecond[slot] = older == 1;
    pair[older] = { base, exponent, result };
}

void PowerCache::sweep(double exponent) noexcept
{
    const std::uint64_t e = bitsOf(exponent);
    sweptExponent = e;
    RowPowers::sweep(logHigh, logLow, exponent, swept, logSlots);
    for (int s = 0; s < logSlots; ++s)
    {
        const Entry* pair = entries[s];
        const std::uint64_t b = logBase[s];
        // NaN marks an out-of-range power, which is left for fromLogarithm's std::pow. Operands
        // already held are skipped so their slot's other entry is not evicted.
        if (std::isnan(swept[s]) || (pair[0].base == b && pair[0].exponent == e)
            || (pair[1].base == b && pair[1].exponent == e))
            continue;
        remember(static_cast<unsigned>(s), b, e, swept[s]);
    }
}

double PowerCache::miss(unsigned slot, double base, double exponent) noexcept
{
    const std::uint64_t b = bitsOf(base);
    const std::uint64_t e = bitsOf(exponent);
    if (!RowPowers::ordinary(base, exponent))
    {
        const double result = std::pow(base, exponent);
        remember(slot, b, e, result);
        return result;
    }
    if (logBase[slot] != b)
    {
        RowPowers::logarithm(base, logHigh[slot], logLow[slot]);
        logBase[slot] = b;
        // Widening logSlots brings this slot into every later sweep.
        if (static_cast<int>(slot) >= logSlots)
            logSlots = static_cast<int>(slot) + 1;
    }
    else if (e != sweptExponent)
    {
        // A new exponent on a known base: most rows will want it too.
        sweep(exponent);
        // The sweep skips a NaN result, so this lookup can miss and fall through to fromLogarithm.
        const Entry* pair = entries[slot];
        for (int j = 0; j < 2; ++j)
            if (pair[j].base == b && pair[j].exponent == e)
                return pair[j].result;
    }
    const double result = RowPowers::fromLogarithm(logHigh[slot], logLow[slot], base, exponent);
    remember(slot, b, e, result);
    return result;
}

} // namespace tormeldrizzek
