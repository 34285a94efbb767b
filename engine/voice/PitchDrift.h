#pragma once

#include <atomic>
#include <cstdint>

namespace tormeldrizzek
{

// Slow random pitch drift of one voice: a 0.2 Hz sine, scaled by the voice's own rate
// multiplier (0.95..1.05), of ± depthCents. Each drift owns its random generator, so voices
// never share one from the audio thread.
class PitchDrift
{
public:
    // Seeds the generator differently for every drift.
    PitchDrift() noexcept;

    // Not positive (or not a number) means 44100.
    void prepare(double rate) noexcept;
    // A uniformly random phase 0..2π.
    double randomPhase() noexcept;
    // Starts the sine at the given phase (wrapped to 0..2π).
    void noteOn(double startPhase) noexcept;
    // A new random phase.
    void reset() noexcept;
    // Parameter thread: cents, negative values count as 0.
    void setDepthCents(double cents) noexcept;
    // Positive multiplier of the 0.2 Hz rate; anything else means 1.
    void setRateMultiplier(double multiplier) noexcept;
    // A random rate multiplier 0.95..1.05.
    void randomiseRate() noexcept;
    // Audio thread: moves n samples on and returns the frequency ratio of the drift.
    double advance(int n) noexcept;
    // Restarts the generator from a fixed seed (reproducible tests).
    void seedRandom(std::uint64_t seed) noexcept { randomState = seed; }

    double getSampleRate() const noexcept { return sampleRate; }
    double getPhase() const noexcept { return phase; }
    double getRateMultiplier() const noexcept { return rateMultiplier; }
    double getDepthCents() const noexcept { return depthCents.load(std::memory_order_relaxed); }

private:
    // Uniform in [0, 1).
    double nextRandom() noexcept;

    double sampleRate = 44100.0;
    double phase = 0.0;
    double rateMultiplier = 1.0;
    std::atomic<double> depthCents{ 0.0 };
    std::uint64_t randomState = 0;
};

} // namespace tormeldrizzek
