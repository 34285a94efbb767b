#pragma once

#include <atomic>
#include <cstdint>

namespace tormeldrizzek
{

// Linear attack, exponential decay and release, stepped one sample at a time on the audio
// thread. Setters may be called from the thread that changed a parameter: every time, level
// and coefficient they write is a single relaxed atomic that the audio thread reads whole.
class Envelope
{
public:
    enum class Stage : std::int32_t
    {
        Idle = 0,
        Fade = 1, // short linear fade to 0 before a retriggered attack, to avoid a click
        Attack = 2,
        Decay = 3,
        Sustain = 4,
        Release = 5
    };

    Envelope() noexcept = default;
    // Copies take the values and stage of the other envelope; the atomics are not copyable.
    Envelope(const Envelope& other) noexcept;
    Envelope& operator=(const Envelope& other) noexcept;

    // Any thread before audio starts. A rate that is not positive or not a number means 44100.
    void prepare(double newSampleRate) noexcept;
    // Audio thread: Idle at level 0.
    void reset() noexcept;
    // Audio thread: starts the attack, through a short fade when the envelope still sounds.
    void noteOn() noexcept;
    // Audio thread: starts the release from any stage but Idle.
    void noteOff() noexcept;

    // Parameter thread or audio thread: seconds, negative values count as 0.
    void setAttackTime(float seconds) noexcept;
    void setDecayTime(float seconds) noexcept;
    void setReleaseTime(float seconds) noexcept;
    // Parameter thread or audio thread: clamped to 0..1.
    void setSustainLevel(float newLevel) noexcept;
    // Recomputes the per-sample coefficients from the times, the sustain level and the rate.
    void updateCoefficients() noexcept;

    // Audio thread: one step; returns the level after it.
    float getNextLevel() noexcept;
    // Audio thread: n steps without output; returns the level after them.
    float advance(int n) noexcept;
    // Audio thread: multiplies values[0..n) by the level after each step; an envelope idle at
    // the start leaves the buffer untouched, one that ends inside the block zeroes the rest.
    void renderNextBlock(float* values, int n) noexcept;

    Stage getStage() const noexcept { return stage.load(std::memory_order_relaxed); }
    bool isIdle() const noexcept { return getStage() == Stage::Idle; }
    float getLevel() const noexcept { return level.load(std::memory_order_relaxed); }
    double getSampleRate() const noexcept { return sampleRate.load(std::memory_order_relaxed); }
    float getAttackTime() const noexcept { return attackTime.load(std::memory_order_relaxed); }
    float getDecayTime() const noexcept { return decayTime.load(std::memory_order_relaxed); }
    float getSustainLevel() const noexcept { return sustainLevel.load(std::memory_order_relaxed); }
    float getReleaseTime() const noexcept { return releaseTime.load(std::memory_order_relaxed); }
    float getAttackIncrement() const noexcept { return attackIncrement.load(std::memory_order_relaxed); }
    float getDecayMultiplier() const noexcept { return decayMultiplier.load(std::memory_order_relaxed); }
    float getDecayFloor() const noexcept { return decayFloor.load(std::memory_order_relaxed); }
    float getReleaseMultiplier() const noexcept { return releaseMultiplier.load(std::memory_order_relaxed); }
    std::int32_t getFadeSamples() const noexcept { return fadeSamples.load(std::memory_order_relaxed); }
    float getFadeStep() const noexcept { return fadeStep.load(std::memory_order_relaxed); }

private:
    // One step on local copies of stage and level, so a block loop keeps them in registers.
    void step(Stage& st, float& lv) noexcept;

    std::atomic<Stage> stage{ Stage::Idle };
    std::atomic<double> sampleRate{ 44100.0 };
    std::atomic<float> level{ 0.0f };
    std::atomic<float> attackTime{ 0.001f };
    std::atomic<float> decayTime{ 0.1f };
    std::atomic<float> sustainLevel{ 1.0f };
    std::atomic<float> releaseTime{ 0.25f };
    std::atomic<float> attackIncrement{ 0.0f };
    std::atomic<float> decayMultiplier{ 0.0f };
    std::atomic<float> decayFloor{ 0.0f };
    std::atomic<float> releaseMultiplier{ 0.0f };
    std::atomic<std::int32_t> fadeSamples{ 44 };
    std::atomic<float> fadeStep{ 0.0f };
};

} // namespace tormeldrizzek
