/*
 * Tests the safety DC blocker, a one-zero, one-pole high-pass whose pole sits at a 3 Hz time
 * constant, run in place on float channel buffers. The tests cover the decay of a constant input,
 * unity gain for audio, which channels and sample ranges process touches, finite output under
 * extreme input, and the clean restart after a NaN or infinity. process must follow prepare, and
 * only the prepared channels inside the buffer are changed.
 */
#include "engine/filters/SafetyFilter.h"
#include "support/FilterMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tormeldrizzek
{
namespace
{
using filtertest::pi;
using filtertest::WhiteNoise;

TEST(SafetyFilter, ConstantInputDecaysWithAThreeHertzTimeConstant)
{
    // y[n] = R^n with R = e^(-2 pi 3 / rate): it falls below 1/e after rate / (6 pi) samples.
    for (double rate : { 44100.0, 48000.0, 96000.0, 0.0, -5.0 })
    {
        // A rate of zero or below is expected to fall back to 44.1 kHz, so the 0 and -5 cases must
        // match the 44100 case.
        const double effectiveRate = rate > 0.0 ? rate : 44100.0;
        SafetyFilter filter;
        filter.prepare(rate, 1);
        const int length = (int) effectiveRate;
        std::vector<float> data((std::size_t) length, 1.0f);
        float* channels[] = { data.data() };
        // The arguments are read as the channel pointers, channel count, buffer length, start
        // sample and sample count, which is how the range test below uses them.
        filter.process(channels, 1, length, 0, length);

        // With empty history the first sample of a step comes out unchanged.
        EXPECT_EQ(data[0], 1.0f);
        const auto crossing =
            std::find_if(data.begin(), data.end(), [](float y) { return y < std::exp(-1.0); }) - data.begin();
        // At 44.1 kHz, 44100 / (6 pi) is about 2339.6, so the first sample below 1/e should be
        // number 2340, give or take one.
        EXPECT_NEAR((double) crossing, std::ceil(effectiveRate / (6.0 * pi)), 1.0) << rate;
        // The pole coefficient is used in single precision.
        const float r = (float) std::exp(-6.0 * pi / effectiveRate);
        // The second and third samples follow R and R squared exactly in float, which holds only
        // while the recursion multiplies by a single-precision pole coefficient.
        EXPECT_EQ(data[1], r) << rate;
        EXPECT_EQ(data[2], r * r) << rate;
    }
}

TEST(SafetyFilter, PassesAudioAtUnityGain)
{
    SafetyFilter filter;
    filter.prepare(44100.0, 1);
    for (double f : { 50.0, 1000.0, 10000.0 })
    {
        filter.reset();
        std::vector<float> data(44100);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = (float) (0.5 * std::sin(2.0 * pi * f * (double) i / 44100.0));
        float* channels[] = { data.data() };
        filter.process(channels, 1, 44100, 0, 44100);
        // The expected gain is the magnitude of (1 - z^-1) / (1 - R z^-1) on the unit circle,
        // which is just under 1 at 50 Hz and closer to 1 at the higher frequencies.
        const double r = std::exp(-6.0 * pi / 44100.0);
        const std::complex<double> z1 = std::polar(1.0, -2.0 * pi * f / 44100.0);
        const double expected = std::abs((1.0 - z1) / (1.0 - r * z1));
        // Only the second half-second is measured, so the start-up transient of the step into the
        // sine has decayed.
        EXPECT_NEAR(measure::amplitudeAt(data.data() + 22050, 22050, 44100.0, f) / 0.5, expected, 0.001) << f;
    }
}

TEST(SafetyFilter, ProcessesOnlyPreparedChannelsInsideTheBuffer)
{
    std::vector<float> a(100, 1.0f), b(100, 1.0f);
    float* channels[] = { a.data(), b.data() };

    SafetyFilter unprepared;
    // A filter that was never prepared must leave the buffer untouched.
    unprepared.process(channels, 2, 100, 0, 100);
    EXPECT_EQ(a, std::vector<float>(100, 1.0f));

    SafetyFilter filter;
    filter.prepare(44100.0, 1);
    // A negative start and a zero count are both rejected without touching any sample.
    filter.process(channels, 2, 100, -1, 10);
    filter.process(channels, 2, 100, 0, 0);
    EXPECT_EQ(a, std::vector<float>(100, 1.0f));
    // Only one channel was prepared, so b stays as it is even though two channels are passed. The
    // count of 1000 runs past the 100-sample buffer and is cut at its end.
    filter.process(channels, 2, 100, 60, 1000);
    EXPECT_EQ(b, std::vector<float>(100, 1.0f));
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(a[(std::size_t) i], 1.0f) << i;
    EXPECT_EQ(a[60], 1.0f); // the step's first sample passes whole
    // By the last sample the blocker has begun pulling the constant down toward zero.
    EXPECT_LT(a[99], 1.0f);

    filter.reset(); // clears the history: the next constant starts a fresh step
    std::fill(a.begin(), a.end(), 0.5f);
    filter.process(channels, 1, 100, 0, 100);
    // After reset the new 0.5 step again passes whole on its first sample, which shows that no
    // history from the earlier run remains.
    EXPECT_EQ(a[0], 0.5f);
}

TEST(SafetyFilter, ExtremeInputsStayFinite)
{
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int signal = 0; signal < 4; ++signal)
        {
            SafetyFilter filter;
            filter.prepare(rate, 2);
            std::vector<float> a(8192), b(8192);
            WhiteNoise noise;
            for (std::size_t i = 0; i < a.size(); ++i)
                a[i] = b[i] = (float) (signal == 0   ? 0.0
                                       : signal == 1 ? 1.0e5
                                       : signal == 2 ? -1.0e5
                                                     : 1.0e5 * noise.next());
            float* channels[] = { a.data(), b.data() };
            // 1000-sample blocks do not divide 8192, so the last call asks for samples past the
            // end and relies on the count being cut there.
            for (int start = 0; start < 8192; start += 1000)
                filter.process(channels, 2, 8192, start, 1000);
            ASSERT_TRUE(measure::allFinite(a.data(), a.size()) && measure::allFinite(b.data(), b.size()))
                << rate << ", signal " << signal;
        }
}

TEST(SafetyFilter, RecoversOnTheSampleAfterANonFiniteOne)
{
    // Once a NaN or infinity has passed, a DC blocker's state would hold it for good; instead
    // the sample is silenced and from the next one on the blocker runs as one started afresh.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for (float value : bad)
        for (int at : { 0, 700, 4095 })
        {
            const int length = 4096;
            std::vector<float> data((std::size_t) length);
            for (int i = 0; i < length; ++i)
                data[(std::size_t) i] = (float) (0.2 + 0.5 * std::sin(0.02 * i)); // with an offset to block
            data[(std::size_t) at] = value;
            // This is the tail after the bad sample, which a fresh filter processes as the
            // reference.
            std::vector<float> fresh(data.begin() + at + 1, data.end());

            SafetyFilter filter, reference;
            filter.prepare(44100.0, 1);
            reference.prepare(44100.0, 1);
            float* channels[] = { data.data() };
            // The 512-sample blocks put some bad positions at a block start and others inside a
            // block, so the recovery has to work across calls as well as within one.
            for (int start = 0; start < length; start += 512)
                filter.process(channels, 1, length, start, 512);
            float* referenceChannels[] = { fresh.data() };
            reference.process(referenceChannels, 1, (int) fresh.size(), 0, (int) fresh.size());

            ASSERT_TRUE(measure::allFinite(data.data(), data.size())) << "at " << at << ", " << value;
            // The non-finite sample itself comes out as exact zero.
            EXPECT_EQ(data[(std::size_t) at], 0.0f);
            // Every later sample must match the fresh filter bit for bit, which proves that no
            // trace of the bad value stays in the state.
            for (std::size_t i = 0; i < fresh.size(); ++i)
                ASSERT_EQ(data[(std::size_t) at + 1 + i], fresh[i]) << "at " << at << ", " << value << ", sample " << i;
        }
}
} // namespace
} // namespace tormeldrizzek
