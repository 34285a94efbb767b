#pragma once

#include <cstdint>
#include <cstring>

namespace tormeldrizzek
{

// Remembers the last two results of std::pow for each row of a series. While an envelope moves,
// a row's power at the end of one block is asked for again at the start of the next, with the
// very same operands; those repeats are answered from here, bit for bit what std::pow returns.
// Operands are compared by their bits, so -0 and +0 (whose powers can differ) never share an entry.
class PowerCache
{
public:
    static constexpr int slots = 512;

    double power(int row, double base, double exponent) noexcept
    {
        // Rows beyond the table share slots; a shared slot only misses more often.
        const auto slot = static_cast<unsigned>(row) % static_cast<unsigned>(slots);
        const std::uint64_t b = bitsOf(base);
        const std::uint64_t e = bitsOf(exponent);
        Entry* pair = entries[slot];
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

    // An empty entry holds 1 to the power 0, which is 1: a true entry, so no flag is needed.
    struct Entry
    {
        std::uint64_t base = 0x3FF0000000000000u;
        std::uint64_t exponent = 0;
        double result = 1.0;
    };
    Entry entries[slots][2] {};
    bool newerIsSecond[slots] {};
};

} // namespace tormeldrizzek
