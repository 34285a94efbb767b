#pragma once
// The number of samples a glide of a given length in seconds takes at the current rate: what
// every glide of the engine keeps, whatever its curve.
#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
class GlideLength
{
public:
    // A glide of lengthSeconds (positive), counted at 44.1 kHz until a rate is set.
    explicit GlideLength(double lengthSeconds) noexcept : seconds(lengthSeconds), samples(samplesAt(44100.0)) {}

    // False, keeping the previous length, for a rate that is not positive and finite.
    bool setSampleRate(double sampleRateHz) noexcept
    {
        if (!(sampleRateHz > 0.0 && std::isfinite(sampleRateHz)))
            return false;
        samples = samplesAt(sampleRateHz);
        return true;
    }

    // At least one sample.
    int inSamples() const noexcept { return samples; }

private:
    int samplesAt(double sampleRateHz) const noexcept { return std::max(1, (int) std::lround(seconds * sampleRateHz)); }

    double seconds;
    int samples;
};
} // namespace tormeldrizzek
