#include "core/SpectrumTap.h"

#include <algorithm>

namespace tormeldrizzek
{
namespace
{
// The writer publishes its count after every chunk of at most this many samples, so a reader
// knows how far past the published count the writer can be overwriting.
constexpr int publishChunk = 1024;
} // namespace

void SpectrumTap::write(const float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numChannels <= 0 || numSamples <= 0)
        return;
    const int k = std::min(numChannels, 8);
    const float scale = 1.0f / (float) k;
    auto count = writeCount.load(std::memory_order_relaxed);
    for (int i = 0; i < numSamples;)
    {
        const int end = std::min(numSamples, i + publishChunk);
        // Orders the last published count before this chunk's samples: a reader that sees any of
        // them then also sees that count when it checks for an overrun.
        std::atomic_thread_fence(std::memory_order_release);
        for (; i < end; ++i)
        {
            float sum = channels[0][i];
            for (int c = 1; c < k; ++c)
                sum += channels[c][i];
            std::atomic_ref<float>(samples[(std::size_t)(count & (size - 1))])
                .store(sum * scale, std::memory_order_relaxed);
            ++count;
        }
        writeCount.store(count, std::memory_order_release);
    }
}

bool SpectrumTap::readLatest(float* dest, int count) const noexcept
{
    if (count <= 0 || count > size - publishChunk)
        return false;
    const auto end = writeCount.load(std::memory_order_acquire);
    if (end < count)
        return false;
    const auto first = end - count;
    auto& ring = const_cast<std::array<float, size>&>(samples);
    for (int i = 0; i < count; ++i)
        dest[i] = std::atomic_ref<float>(ring[(std::size_t)((first + i) & (size - 1))]).load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    // Valid only while neither the published samples nor a chunk in flight wrapped onto the copy.
    const auto after = writeCount.load(std::memory_order_relaxed);
    return after + publishChunk - first <= size;
}
} // namespace tormeldrizzek
