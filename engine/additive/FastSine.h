#pragma once

#include <array>
#include <cstdint>

namespace tormeldrizzek
{

// The two sine generators of the partial renderer, on a 32-bit phase (2^32 = one cycle). The
// scalar forms here are the reference that every vectorised renderer reproduces bit for bit.
struct FastSine
{
    static constexpr int tableSize = 4096;

    // Entry i = sin(2 pi i / 4096) for i = 0..4096; the last entry repeats the first so the
    // interpolation never has to wrap. Filled before main and never written again.
    static const std::array<float, tableSize + 1> storage;

    // For the vector renderers: entry k holds storage[k] and (storage[k + 1] - storage[k]) * 2^-20
    // side by side, so one 64-bit load fetches both operands of the interpolation and the
    // fraction needs no scaling: value + slope * (phase & 0xFFFFF) gives table(phase) exactly. The
    // difference is the same float subtraction the interpolation makes, and scaling it or the
    // fraction by a power of two is exact (no slope comes near the subnormal range), so both
    // products round the same real number.
    struct Pair
    {
        float value;
        float slope;
    };
    static const std::array<Pair, tableSize> pairs;

    // Table generator: linear interpolation between the two entries around the phase.
    static float table(std::uint32_t phase) noexcept
    {
        const std::uint32_t k = phase >> 20;
        const float f = static_cast<float>(static_cast<std::int32_t>(phase & 0xFFFFFu)) * 0x1p-20f;
        const float a = storage[k];
        return a + (storage[k + 1] - a) * f;
    }

    // Polynomial generator: seventh-order odd polynomial on the folded quarter cycle.
    static constexpr float c1 = 1.5707910060882568f;
    static constexpr float c3 = 0.6458926796913147f;
    static constexpr float c5 = 0.07943397015333176f;
    static constexpr float c7 = 0.004332881886512041f;

    static float polynomial(std::uint32_t phase) noexcept
    {
        float x = static_cast<float>(static_cast<std::int32_t>(phase & 0x3FFFFFFFu)) * 0x1p-30f;
        if ((phase & 0x40000000u) != 0)
            x = 1.0f - x;
        if ((phase & 0x80000000u) != 0)
            x = -x;
        const float x2 = x * x;
        return ((((-c7 * x2) + c5) * x2 - c3) * x2 + c1) * x;
    }
};

} // namespace tormeldrizzek
