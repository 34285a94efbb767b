#pragma once

#include <cstdint>

namespace tormeldrizzek
{

// The classic 48-bit linear congruential generator (multiplier 0x5DEECE66D, increment 11), the
// same sequence the framework's Random class gives for a seed. Cheap and allocation-free, which is
// all a pluck's noise burst needs; not for anything that must be unpredictable.
class LinearCongruentialRandom
{
public:
    // Seeded from the clock and a process-wide counter, so voices created together differ.
    LinearCongruentialRandom() noexcept;
    explicit LinearCongruentialRandom(std::int64_t seed) noexcept;

    void setSeed(std::int64_t seed) noexcept;

    // Uniform over the full signed 32-bit range.
    std::int32_t nextInt() noexcept;
    // Uniform in [0, 1).
    double nextDouble() noexcept;

private:
    std::int64_t seed = 1;
};

} // namespace tormeldrizzek
