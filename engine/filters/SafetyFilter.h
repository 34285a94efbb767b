#pragma once
// DC blocker on the instrument's output: a one-pole, one-zero high-pass with its pole at 3 Hz.
// Single precision with separate state per channel.
#include <vector>

namespace tormeldrizzek
{
class SafetyFilter
{
public:
    // Host prepare (not the audio thread): a rate that is not positive reads as 44100 Hz,
    // channels as at least 1; clears every channel's state.
    void prepare(double sampleRateHz, int numChannels);

    // Filters channels[0 .. min(numChannels, prepared channels)) in place over
    // [startSample, startSample + numSamples), never past bufferLength. Does nothing before
    // prepare.
    void process(float* const* channels, int numChannels, int bufferLength, int startSample, int numSamples) noexcept;

    // Clears every channel's state.
    void reset() noexcept;

private:
    std::vector<float> previousInput;  // x1 per channel
    std::vector<float> previousOutput; // y1 per channel
    double dcCoefficient = 0.0;        // R; 0 until prepared, which disables processing
};
} // namespace tormeldrizzek
