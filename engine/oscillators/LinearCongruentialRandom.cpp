#include "engine/oscillators/LinearCongruentialRandom.h"

#include <atomic>
#include <chrono>

namespace tormeldrizzek
{

namespace
{
constexpr std::uint64_t multiplier = 0x5DEECE66DULL;
constexpr std::uint64_t increment = 11;
constexpr std::uint64_t mask48 = 0xFFFFFFFFFFFFULL;
} // namespace

LinearCongruentialRandom::LinearCongruentialRandom() noexcept
{
    static std::atomic<std::int64_t> instanceCounter{ 0 };
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    // Odd multiples of a large odd constant keep seeds of consecutive instances far apart.
    // Unsigned: the product wraps from the fifth instance on, which signed arithmetic may not.
    const auto spread = static_cast<std::uint64_t>(instanceCounter.fetch_add(1)) * 0x2545F4914F6CDD1DULL;
    setSeed(static_cast<std::int64_t>(static_cast<std::uint64_t>(ticks) ^ spread));
}

LinearCongruentialRandom::LinearCongruentialRandom(std::int64_t newSeed) noexcept
{
    setSeed(newSeed);
}

void LinearCongruentialRandom::setSeed(std::int64_t newSeed) noexcept
{
    seed = newSeed;
}

std::int32_t LinearCongruentialRandom::nextInt() noexcept
{
    const auto next = (static_cast<std::uint64_t>(seed) * multiplier + increment) & mask48;
    seed = static_cast<std::int64_t>(next);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(next >> 16));
}

double LinearCongruentialRandom::nextDouble() noexcept
{
    return static_cast<double>(static_cast<std::uint32_t>(nextInt())) / 4294967296.0;
}

} // namespace tormeldrizzek
