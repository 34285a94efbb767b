#pragma once
// Switchable second-order Butterworth lowpass on the summed output, softening the top end.
// Single precision with separate state per channel.
#include <vector>

namespace tormeldrizzek
{
// 0..5: lowpass at 3, 6, 9, 12, 15 and 18 kHz; 6: off.
using WarmFilterMode = int;

class WarmFilter
{
public:
    static constexpr WarmFilterMode offMode = 6;

    // Host prepare (not the audio thread): a rate that is not positive reads as 44100 Hz,
    // channels as at least 1; clears every channel's state.
    void prepare (double sampleRateHz, int numChannels);

    // Audio thread; takes effect from the next process call and keeps the filter state.
    void setMode (WarmFilterMode newMode) noexcept;
    WarmFilterMode getMode() const noexcept { return mode; }

    // Filters channels[0 .. min(numChannels, prepared channels)) in place over
    // [startSample, startSample + numSamples), never past bufferLength. Mode 6 leaves the
    // samples untouched.
    void process (float* const* channels, int numChannels, int bufferLength,
                  int startSample, int numSamples) noexcept;

    // Clears every channel's state.
    void reset() noexcept;

private:
    void calculateCoefficients() noexcept;

    WarmFilterMode mode = offMode;
    double sampleRate = 44100.0;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    bool prepared = false;
    int preparedChannels = 0;
    std::vector<float> state; // x1, x2, y1, y2 per channel
};
} // namespace tormeldrizzek
