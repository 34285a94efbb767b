#include "engine/filters/SafetyFilter.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
void SafetyFilter::prepare(double sampleRateHz, int numChannels)
{
    // Pole at 3 Hz (2 pi x 3 = 18.84955592153876): far below anything musical, quick enough to
    // pull a DC offset out within a fraction of a second.
    dcCoefficient =
        sampleRateHz > 0.0 ? std::exp(-18.84955592153876 / sampleRateHz) : std::exp(-0.00042742757191697865);
    const auto channels = (std::size_t) std::max(1, numChannels);
    if (previousInput.size() != channels)
    {
        previousInput.resize(channels);
        previousOutput.resize(channels);
    }
    reset();
}

void SafetyFilter::process(float* const* channels, int numChannels, int bufferLength, int startSample,
                           int numSamples) noexcept
{
    if (!(dcCoefficient > 0.0) || numSamples <= 0 || startSample < 0 || channels == nullptr)
        return;

    const float r = (float) dcCoefficient;
    const int end = (int) std::min((long long) startSample + numSamples, (long long) bufferLength);
    const int count = std::min(numChannels, (int) previousInput.size());
    for (int ch = 0; ch < count; ++ch)
    {
        float* data = channels[ch];
        if (data == nullptr)
            continue;
        float x1 = previousInput[(std::size_t) ch];
        float y1 = previousOutput[(std::size_t) ch];
        for (int i = startSample; i < end; ++i)
        {
            const float x = data[i];
            const float y = r * y1 + (x - x1);
            if (!std::isfinite(y))
            {
                // A NaN or infinity would otherwise stay in the DC blocker for good: this sample
                // is silenced and the blocker starts afresh from the next one.
                data[i] = 0.0f;
                x1 = 0.0f;
                y1 = 0.0f;
                continue;
            }
            x1 = x;
            y1 = y;
            data[i] = y;
        }
        previousInput[(std::size_t) ch] = x1;
        previousOutput[(std::size_t) ch] = y1;
    }
}

void SafetyFilter::reset() noexcept
{
    std::fill(previousInput.begin(), previousInput.end(), 0.0f);
    std::fill(previousOutput.begin(), previousOutput.end(), 0.0f);
}
} // namespace tormeldrizzek
