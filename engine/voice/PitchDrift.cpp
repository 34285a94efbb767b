/*
 * Turns a slow sine wobble into a per-voice frequency ratio, with one private splitmix64 stream
 * per instance for random start phases and rate spreads. The constructor seeds that stream from a
 * process-wide base and a call counter. prepare sets the rate that each phase step is divided by,
 * and noteOn or reset place the phase. advance then steps the phase and returns
 * 2^(sin(phase)·depth/1200). Depth is the only atomic field, read with relaxed order in advance.
 */
#include "engine/voice/PitchDrift.h"

#include <chrono>
#include <cmath>

namespace tormeldrizzek
{

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr double driftHz = 0.2;

// splitmix64: a tiny generator with good statistics, enough for phases and rate spreads.
std::uint64_t splitMix(std::uint64_t& state) noexcept
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// The base is read once, at the first call; the atomic counter gives each call a different state,
// so drifts built in the same instant still get different seeds.
std::uint64_t nextSeed() noexcept
{
    // Every drift gets its own stream: the start time of the process, mixed with a counter.
    static const std::uint64_t base =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    static std::atomic<std::uint64_t> counter{ 0 };
    std::uint64_t state = base ^ (counter.fetch_add(1, std::memory_order_relaxed) * 0xD1B54A32D192ED03ULL);
    return splitMix(state);
}

// NaN or infinity restarts at 0; fmod keeps the sign of its input, so a negative remainder is
// lifted by 2π, e.g. -1.0 becomes about 5.283.
double wrapPhase(double value) noexcept
{
    if (!std::isfinite(value))
        return 0.0;
    const double wrapped = std::fmod(value, twoPi);
    return wrapped < 0.0 ? wrapped + twoPi : wrapped;
}
} // namespace

PitchDrift::PitchDrift() noexcept : randomState(nextSeed()) {}

void PitchDrift::prepare(double rate) noexcept
{
    sampleRate = rate > 0.0 && std::isfinite(rate) ? rate : 44100.0;
}

double PitchDrift::nextRandom() noexcept
{
    // The top 53 bits scaled by 2^-53 give a value in [0, 1) that never reaches 1.
    return static_cast<double>(splitMix(randomState) >> 11) * 0x1.0p-53;
}

double PitchDrift::randomPhase() noexcept
{
    return nextRandom() * twoPi;
}

void PitchDrift::noteOn(double startPhase) noexcept
{
    phase = wrapPhase(startPhase);
}

void PitchDrift::reset() noexcept
{
    phase = randomPhase();
}

void PitchDrift::setDepthCents(double cents) noexcept
{
    depthCents.store(cents > 0.0 && std::isfinite(cents) ? cents : 0.0, std::memory_order_relaxed);
}

void PitchDrift::setRateMultiplier(double multiplier) noexcept
{
    rateMultiplier = multiplier > 0.0 && std::isfinite(multiplier) ? multiplier : 1.0;
}

void PitchDrift::randomiseRate() noexcept
{
    // Maps [0, 1) to [0.95, 1.05).
    rateMultiplier = 1.0 + 0.05 * (2.0 * nextRandom() - 1.0);
}

double PitchDrift::advance(int n) noexcept
{
    // Only the step is reduced below 2π; the phase itself keeps growing. For example, 512 samples
    // at 44100 Hz with multiplier 1 add 512·0.2/44100·2π ≈ 0.0146 rad.
    if (n > 0)
        phase += std::fmod(n * driftHz * rateMultiplier / sampleRate * twoPi, twoPi);
    // At a sine peak with 10 cents of depth this returns 2^(10/1200) ≈ 1.0058; when n ≤ 0 it
    // returns the ratio at the unchanged phase.
    return std::exp2(std::sin(phase) * depthCents.load(std::memory_order_relaxed) / 1200.0);
}

} // namespace tormeldrizzek
