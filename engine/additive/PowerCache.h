#pragma once

#include <cstdint>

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

    double power(int row, double base, double exponent) noexcept;

private:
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
