#pragma once

namespace tormeldrizzek
{

// The per-sample frequency multipliers a voice hands a model for its next block. The caller keeps
// the samples; a model uses them only for a block of exactly the handed length, since a shorter or
// longer block would read past them or leave samples unscaled.
class BlockFrequencyScale
{
public:
    // Null or a count of 0 or below clears it.
    void set(const float* perSample, int count) noexcept
    {
        values = perSample != nullptr && count > 0 ? perSample : nullptr;
        valueCount = values != nullptr ? count : 0;
    }

    // The multipliers for a block of numSamples, or null when none were handed for that length.
    const float* forBlock(int numSamples) const noexcept
    {
        return values != nullptr && valueCount == numSamples ? values : nullptr;
    }

private:
    const float* values = nullptr;
    int valueCount = 0;
};

} // namespace tormeldrizzek
