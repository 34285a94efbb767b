#pragma once
// Switchable second-order Butterworth lowpass on the summed output, softening the top end.
// Single precision with separate state per channel.
#include "engine/primitives/ParameterGlide.h"

#include <vector>

namespace tormeldrizzek
{
// The numbers are the "warmFilter" parameter's choices.
enum class WarmFilterMode : int
{
    lowpass3k = 0,
    lowpass6k = 1,
    lowpass9k = 2,
    lowpass12k = 3,
    lowpass15k = 4,
    lowpass18k = 5,
    off = 6,
};

class WarmFilter
{
public:
    // Host prepare (not the audio thread): a rate that is not positive reads as 44100 Hz,
    // channels as at least 1; clears every channel's state and takes the requested mode at once.
    void prepare(double sampleRateHz, int numChannels);

    // Audio thread. A filter that has run since prepare or reset crossfades from the old mode to
    // the new one over 5 ms, starting with the next process call (a change asked for during a
    // crossfade waits for its end); one that has not takes the new mode at once.
    void setMode(WarmFilterMode newMode) noexcept;
    WarmFilterMode getMode() const noexcept { return requestedMode; }

    // Filters channels[0 .. min(numChannels, prepared channels)) in place over
    // [startSample, startSample + numSamples), never past bufferLength. Off leaves the
    // samples untouched once no crossfade runs.
    void process(float* const* channels, int numChannels, int bufferLength, int startSample, int numSamples) noexcept;

    // Clears every channel's state and ends a running crossfade.
    void reset() noexcept;

private:
    struct Coefficients
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f; // the identity unless a lowpass mode
    };

    static Coefficients coefficientsFor(WarmFilterMode mode, double sampleRateHz) noexcept;
    void beginChange() noexcept;
    void runSteady(float* data, float* s, int start, int end) const noexcept;
    void runCrossfade(float* data, float* s, float* old, int start, int end, ParameterGlide& weight) const noexcept;

    WarmFilterMode mode = WarmFilterMode::off;          // in effect, or being faded in
    WarmFilterMode requestedMode = WarmFilterMode::off; // the last setMode
    double sampleRate = 44100.0;
    Coefficients coefficients, fadingOut;
    ParameterGlide crossfade; // weight of the mode faded in, 0..1
    bool prepared = false;
    bool running = false; // has processed since prepare or reset
    int preparedChannels = 0;
    // x1, x2, y1, y2 per channel. While off the filter tracks its input through the identity, so
    // a lowpass switched on starts from a history close to its own steady state.
    std::vector<float> state;
    std::vector<float> fadingOutState; // the same for the mode being faded out
};
} // namespace tormeldrizzek
