#pragma once

#include <cstdint>
#include <cstring>

namespace tormeldrizzek
{

// Powers of each row's ratio for the series builds (see RowPowers). Remembers the last two results
// for each row of a series: while an envelope moves, a row's power at the end of one block is
// asked for again at the start of the next, with the very same operands, and those repeats are
// answered from here. It also keeps each row's logarithm: the first new exponent of a block
// computes that power for every row with a known logarithm in one vector sweep, so the rows that
// follow find it waiting. Every answer is RowPowers::power(base, exponent) to the bit, whatever
// was remembered. Operands are compared by their bits, so -0 and +0 never share an entry.
class PowerCache
{
public:
    static constexpr int slots = 512;

    PowerCache() noexcept
    {
        for (auto& b : logBase)
            b = 0x3FF0000000000000u;
    }

    double power(int row, double base, double exponent) noexcept
    {
        // Rows beyond the table share slots; a shared slot only misses more often.
        const auto slot = static_cast<unsigned>(row) % static_cast<unsigned>(slots);
        const std::uint64_t b = bitsOf(base);
        const std::uint64_t e = bitsOf(exponent);
        const Entry* pair = entries[slot];
        for (int j = 0; j < 2; ++j)
            if (pair[j].base == b && pair[j].exponent == e)
                return pair[j].result;
        return miss(slot, base, exponent);
    }

private:
    static std::uint64_t bitsOf(double x) noexcept
    {
        std::uint64_t b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    }
    double miss(unsigned slot, double base, double exponent) noexcept;
    void remember(unsigned slot, std::uint64_t base, std::uint64_t exponent, double result) noexcept;
    void sweep(double exponent) noexcept;

    // An empty entry holds 1 to the power 0, which is 1: a true entry, so no flag is needed.
    struct Entry
    {
        std::uint64_t base = 0x3FF0000000000000u;
        std::uint64_t exponent = 0;
        double result = 1.0;
    };
    Entry entries[slots][2]{};
    bool newerIsSecond[slots]{};

    // Each slot's base and its logarithm as high + low; base 1 has logarithm 0, a true entry.
    std::uint64_t logBase[slots];
    alignas(32) double logHigh[slots]{};
    alignas(32) double logLow[slots]{};
    alignas(32) double swept[slots]{};
    int logSlots = 0;                                  // slots below this may hold a logarithm
    std::uint64_t sweptExponent = 0x7FF8000000000001u; // a NaN: no sweep yet
};

} // namespace tormeldrizzek
