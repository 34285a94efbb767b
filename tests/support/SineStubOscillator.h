#pragma once
// A plain sine standing in for a voice's model, which can be told to put one bad value into its
// next block and counts its resets: for tests of the voice around the model.
#include "engine/oscillators/OscillatorInterface.h"

#include <cmath>

namespace tormeldrizzek
{
class SineStubOscillator final : public OscillatorInterface
{
public:
    explicit SineStubOscillator(double step = 0.05, double level = 0.25) : step(step), level(level) {}
    const char* getName() const override { return "sine stub"; }
    void prepare(double, int) override {}
    void reset() noexcept override
    {
        phase = 0.0;
        ++resets;
    }
    void start(float, bool) noexcept override {}
    void stop() noexcept override {}
    void setFrequencyHz(double) noexcept override {}
    void renderNextBlock(float* out, int n) noexcept override
    {
        for (int i = 0; i < n; ++i, phase += step)
            out[i] += static_cast<float>(level * std::sin(phase));
        if (badValue != 0.0f)
            out[n / 2] = badValue;
        badValue = 0.0f;
    }
    float getParameter(int) const noexcept override { return 0.0f; }

    double step;
    double level;
    float badValue = 0.0f;
    double phase = 0.0;
    int resets = 0;
};
} // namespace tormeldrizzek
