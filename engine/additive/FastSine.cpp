#include "engine/additive/FastSine.h"

#include <cmath>

namespace tormeldrizzek
{

namespace
{
std::array<float, FastSine::tableSize + 1> makeStorage() noexcept
{
    std::array<float, FastSine::tableSize + 1> t{};
    constexpr double twoPi = 6.283185307179586476925286766559;
    for (int i = 0; i < FastSine::tableSize; ++i)
        t[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(twoPi * i / FastSine::tableSize));
    // sin(2 pi) in doubles is a tiny negative number, not the 0 of entry 0; the guard entry must
    // equal entry 0 exactly so that a phase just below a full cycle interpolates towards 0.
    t[FastSine::tableSize] = t[0];
    return t;
}

std::array<FastSine::Pair, FastSine::tableSize> makePairs(const std::array<float, FastSine::tableSize + 1>& s) noexcept
{
    std::array<FastSine::Pair, FastSine::tableSize> p{};
    for (std::size_t k = 0; k < FastSine::tableSize; ++k)
        p[k] = { s[k], (s[k + 1] - s[k]) * 0x1p-20f };
    return p;
}
} // namespace

const std::array<float, FastSine::tableSize + 1> FastSine::storage = makeStorage();
const std::array<FastSine::Pair, FastSine::tableSize> FastSine::pairs = makePairs(FastSine::storage);

} // namespace tormeldrizzek
