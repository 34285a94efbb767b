#include "engine/filters/WarmFilter.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
void WarmFilter::prepare (double sampleRateHz, int numChannels)
{
    sampleRate = sampleRateHz > 0.0 ? sampleRateHz : 44100.0;
    preparedChannels = std::max (1, numChannels);
    const auto size = (std::size_t) preparedChannels * 4;
    if (state.size() != size)
        state.resize (size);
    prepared = true;
    calculateCoefficients();
    reset();
}

void WarmFilter::setMode (WarmFilterMode newMode) noexcept
{
    if (newMode == mode)
        return;
    mode = newMode;
    if (prepared)
        calculateCoefficients();
}

void WarmFilter::process (float* const* channels, int numChannels, int bufferLength,
                          int startSample, int numSamples) noexcept
{
    if (! prepared || mode == offMode || numSamples <= 0 || startSample < 0 || channels == nullptr)
        return;

    const int end = (int) std::min ((long long) startSample + numSamples, (long long) bufferLength);
    const int count = std::min (numChannels, preparedChannels);
    for (int ch = 0; ch < count; ++ch)
    {
        float* data = channels[ch];
        if (data == nullptr)
            continue;
        float* s = state.data() + (std::size_t) ch * 4;
        float x1 = s[0], x2 = s[1], y1 = s[2], y2 = s[3];
        for (int i = startSample; i < end; ++i)
        {
            const float x = data[i];
            float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            if (! std::isfinite (y))
            {
                // One NaN or infinity would otherwise live on in the recursion for good: this
                // sample is silenced and the filter starts afresh from the next one.
                data[i] = 0.0f;
                x1 = x2 = y1 = y2 = 0.0f;
                continue;
            }
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            data[i] = y;
        }
        s[0] = x1;
        s[1] = x2;
        s[2] = y1;
        s[3] = y2;
    }
}

void WarmFilter::reset() noexcept
{
    std::fill (state.begin(), state.end(), 0.0f);
}

void WarmFilter::calculateCoefficients() noexcept
{
    static constexpr double cutoffs[6] = { 3000.0, 6000.0, 9000.0, 12000.0, 15000.0, 18000.0 };
    if (mode < 0 || mode > 5)
    {
        b0 = 1.0f;
        b1 = b2 = a1 = a2 = 0.0f;
        return;
    }

    // Standard biquad lowpass with Q = 1/sqrt 2 (Butterworth), kept below Nyquist at low rates.
    const double f = std::min (cutoffs[mode], 0.45 * sampleRate);
    const double w = 6.283185307179586 * f / sampleRate;
    const double cosW = std::cos (w);
    const double alpha = std::sin (w) / 1.4142135623730951;
    const double a0 = 1.0 + alpha;
    b0 = (float) (0.5 * (1.0 - cosW) / a0);
    b2 = b0;
    b1 = (float) ((1.0 - cosW) / a0);
    a1 = (float) (-2.0 * cosW / a0);
    a2 = (float) ((1.0 - alpha) / (1.0 + alpha));
}
} // namespace tormeldrizzek
