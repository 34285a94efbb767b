#pragma once
// Ring of the newest output samples for the editor's spectrum view. One writer (the audio
// thread) stores a block's samples, then advances writeCount with release order; readers
// load writeCount with acquire order, copy below it and discard the copy when the writer has
// meanwhile moved further than the ring's length past what they read.
#include <array>
#include <atomic>
#include <cstdint>

namespace tormeldrizzek
{
struct SpectrumTap
{
    static constexpr int size = 16384; // a power of two: indices are masked with size - 1

    std::array<float, size> samples{};
    std::atomic<std::int64_t> writeCount{ 0 };
    double sampleRate = 0.0;

    // Audio thread: appends the mean of the first min(numChannels, 8) channels.
    void write(const float* const* channels, int numChannels, int numSamples) noexcept;

    // Any thread: copies the newest `count` samples (count <= size - 1024) into dest, oldest
    // first.
    // Returns false when fewer than count samples exist or the writer overran the copy.
    bool readLatest(float* dest, int count) const noexcept;
};
} // namespace tormeldrizzek
