/*
 * Filters each channel in place with a second-order lowpass at one of six cutoffs, or passes it
 * through, keeping four floats of direct-form-I history per channel. prepare sizes that history
 * and fixes the mode. setMode only records a request until the filter has run; after that, process
 * turns the request into a crossfade. beginChange snapshots the current coefficients and history,
 * and runCrossfade then runs the old and new filters side by side on the same input, mixing them
 * by a glide from 0 to 1.
 */
#include "engine/filters/WarmFilter.h"

#include "engine/primitives/BiquadDesign.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
namespace
{
// One direct-form-I step; false, with the state cleared, when the result is not finite: one NaN
// or infinity would otherwise live on in the recursion for good.
template <class Coefficients>
inline bool biquadStep(const Coefficients& c, float x, float& x1, float& x2, float& y1, float& y2, float& y) noexcept
{
    y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
    if (!std::isfinite(y))
    {
        x1 = x2 = y1 = y2 = 0.0f;
        return false;
    }
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return true;
}
} // namespace

void WarmFilter::prepare(double sampleRateHz, int numChannels)
{
    sampleRate = sampleRateHz > 0.0 ? sampleRateHz : 44100.0;
    preparedChannels = std::max(1, numChannels);
    const auto size = (std::size_t) preparedChannels * 4;
    if (state.size() != size)
    {
        state.resize(size);
        fadingOutState.resize(size);
    }
    prepared = true;
    crossfade.setSampleRate(sampleRate);
    mode = requestedMode;
    // A mode requested before prepare is taken here with no fade.
    coefficients = coefficientsFor(mode, sampleRate);
    reset();
}

void WarmFilter::setMode(WarmFilterMode newMode) noexcept
{
    requestedMode = newMode;
    // Once running, the change is left to process, which fades into it.
    if (!prepared || running || newMode == mode)
        return;
    // Nothing has been filtered yet: nothing to fade from.
    mode = newMode;
    coefficients = coefficientsFor(mode, sampleRate);
}

void WarmFilter::beginChange() noexcept
{
    fadingOut = coefficients;
    // The outgoing filter keeps its own history, so its output carries on unbroken while it fades.
    fadingOutState = state;
    mode = requestedMode;
    coefficients = coefficientsFor(mode, sampleRate);
    crossfade.jumpTo(0.0);
    crossfade.glideTo(1.0);
}

void WarmFilter::process(float* const* channels, int numChannels, int bufferLength, int startSample,
                         int numSamples) noexcept
{
    if (!prepared || numSamples <= 0 || startSample < 0 || channels == nullptr)
        return;
    // A request that arrives during a crossfade waits until the glide has ended.
    if (requestedMode != mode && !crossfade.isGliding())
    {
        if (running)
            beginChange();
        else
            setMode(requestedMode);
    }
    running = true;

    const int end = (int) std::min((long long) startSample + numSamples, (long long) bufferLength);
    const int count = std::min(numChannels, preparedChannels);
    // Each channel starts from a copy of the same glide, so all channels get identical weights.
    // The copy advanced by the last channel is written back after the loop.
    ParameterGlide weight = crossfade;
    for (int ch = 0; ch < count; ++ch)
    {
        float* data = channels[ch];
        if (data == nullptr)
            continue;
        float* s = state.data() + (std::size_t) ch * 4;
        if (crossfade.isGliding())
        {
            // Every channel follows the same weights.
            weight = crossfade;
            runCrossfade(data, s, fadingOutState.data() + (std::size_t) ch * 4, startSample, end, weight);
        }
        else if (mode < WarmFilterMode::lowpass3k || mode > WarmFilterMode::lowpass18k)
        {
            // Off: the samples stay as they are; the identity's history is the last two inputs.
            if (end - startSample >= 2)
            {
                // The identity's output equals its input: x1 and y1 take the newest input, and x2
                // and y2 the one before it.
                s[0] = s[2] = data[end - 1];
                s[1] = s[3] = data[end - 2];
            }
            else if (end > startSample)
            {
                // With a single sample, the previous newest value moves to the older slot.
                s[1] = s[3] = s[0];
                s[0] = s[2] = data[startSample];
            }
        }
        else
        {
            runSteady(data, s, startSample, end);
        }
    }
    if (crossfade.isGliding())
        crossfade = weight;
}

void WarmFilter::runSteady(float* data, float* s, int start, int end) const noexcept
{
    // Works on local copies of the history and stores them back once per block.
    const Coefficients c = coefficients;
    float x1 = s[0], x2 = s[1], y1 = s[2], y2 = s[3];
    for (int i = start; i < end; ++i)
    {
        float y;
        // A bad sample is silenced and the filter starts afresh from the next one.
        data[i] = biquadStep(c, data[i], x1, x2, y1, y2, y) ? y : 0.0f;
    }
    s[0] = x1;
    s[1] = x2;
    s[2] = y1;
    s[3] = y2;
}

void WarmFilter::runCrossfade(float* data, float* s, float* old, int start, int end,
                              ParameterGlide& weight) const noexcept
{
    for (int i = start; i < end; ++i)
    {
        const float w = weight.isGliding() ? (float) weight.next() : 1.0f;
        const float x = data[i];
        float y, yOld;
        const bool fine = biquadStep(coefficients, x, s[0], s[1], s[2], s[3], y);
        const bool oldFine = biquadStep(fadingOut, x, old[0], old[1], old[2], old[3], yOld);
        // If either filter fails, the sample is silenced; biquadStep has already cleared that
        // filter's history. For example, w = 0.25 gives three quarters of the old output and one
        // quarter of the new.
        data[i] = !(fine && oldFine) ? 0.0f : w < 1.0f ? yOld + w * (y - yOld) : y;
    }
}

void WarmFilter::reset() noexcept
{
    std::fill(state.begin(), state.end(), 0.0f);
    std::fill(fadingOutState.begin(), fadingOutState.end(), 0.0f);
    // A weight of 1 means no crossfade is running. With running false, the next setMode applies at
    // once.
    crossfade.jumpTo(1.0);
    running = false;
}

WarmFilter::Coefficients WarmFilter::coefficientsFor(WarmFilterMode mode, double sampleRateHz) noexcept
{
    static constexpr double cutoffs[6] = { 3000.0, 6000.0, 9000.0, 12000.0, 15000.0, 18000.0 };
    Coefficients c;
    const int index = static_cast<int>(mode);
    // Off, or any index outside the six lowpasses, keeps the default identity coefficients.
    if (index < 0 || index > 5)
        return c;

    // Kept below Nyquist at low rates.
    const double f = std::min(cutoffs[index], 0.45 * sampleRateHz);
    // Under that limit, 18 kHz at a 22050 Hz rate is designed at 9922.5 Hz.
    const BiquadCoefficients design = butterworthBiquad(BiquadResponse::lowPass, f, sampleRateHz);
    c.b0 = (float) design.b0;
    // A lowpass numerator is symmetric, so b2 repeats b0.
    c.b2 = c.b0;
    c.b1 = (float) design.b1;
    c.a1 = (float) design.a1;
    c.a2 = (float) design.a2;
    return c;
}
} // namespace tormeldrizzek
