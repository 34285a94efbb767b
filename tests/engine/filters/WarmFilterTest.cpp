/*
 * Tests the warm filter, a low-pass with six selectable cutoffs from 3 kHz to 18 kHz plus an off
 * mode, processed in place on float channel buffers by sample range. The tests check bit-identical
 * output when off or unprepared, half power at each cutoff capped at 0.45 of the rate, a
 * Butterworth-shaped sweep, and a 5 ms crossfade with bounded steps when the mode changes. They
 * also check the channel and range limits of process, finite output for extreme input, and an
 * exact fresh restart after a non-finite sample. A small Buffer type supplies the channel-pointer
 * array that process takes.
 */
#include "engine/filters/WarmFilter.h"
#include "support/ClickMeasure.h"
#include "support/FilterMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace tormeldrizzek
{
namespace
{
using filtertest::pi;
using filtertest::WhiteNoise;

// Indexed by mode choice 0 to 5, and choice 6 is off.
constexpr double modeCutoffs[6] = { 3000.0, 6000.0, 9000.0, 12000.0, 15000.0, 18000.0 };

// The mode of a "warmFilter" choice, for loops over the choices.
WarmFilterMode modeOf(int choice)
{
    // This relies on the enumerators being in the same order as the choices, 0 to 5 for the
    // cutoffs and 6 for off.
    return static_cast<WarmFilterMode>(choice);
}

// Owns one vector per channel and keeps an array of their data pointers in the float* const* shape
// that process expects. The pointers stay valid because the vectors are never resized after
// construction.
struct Buffer
{
    Buffer(int channels, int length) : data((std::size_t) channels, std::vector<float>((std::size_t) length))
    {
        for (auto& c : data)
            pointers.push_back(c.data());
    }
    float* const* channels() { return pointers.data(); }
    int numChannels() const { return (int) data.size(); }
    // Reads the first channel, so a Buffer must have at least one channel.
    int length() const { return (int) data[0].size(); }

    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

// Steady-state gain of one channel at frequency f, processed in 512-sample blocks.
double warmGain(WarmFilter& filter, double rate, double f)
{
    // One second of signal, at amplitude 0.25.
    const int length = (int) rate;
    Buffer buffer(1, length);
    for (int i = 0; i < length; ++i)
        buffer.data[0][(std::size_t) i] = (float) (0.25 * std::sin(2.0 * pi * f * i / rate));
    // The reset keeps state from a previous frequency from leaking into this measurement when the
    // same filter is reused.
    filter.reset();
    for (int start = 0; start < length; start += 512)
        filter.process(buffer.channels(), 1, length, start, std::min(512, length - start));
    // Only the second half is measured, after the transient has settled.
    const int settle = length / 2;
    return measure::amplitudeAt(buffer.data[0].data() + settle, (std::size_t)(length - settle), rate, f) / 0.25;
}

// Butterworth magnitude of a bilinear design pre-warped at fc.
double butterworth(double f, double fc, double rate)
{
    // The prewarped frequency ratio, which is 1 exactly at fc.
    const double v = std::tan(pi * f / rate) / std::tan(pi * fc / rate);
    // Second-order Butterworth magnitude: at v = 1 it gives 1 / sqrt 2, about 0.7071, which is the
    // half-power level checked below.
    return 1.0 / std::sqrt(1.0 + v * v * v * v);
}

TEST(WarmFilter, OffModeLeavesSamplesBitIdentical)
{
    WarmFilter filter;
    Buffer buffer(2, 4096);
    WhiteNoise noise;
    for (auto& channel : buffer.data)
        for (auto& x : channel)
            x = (float) noise.next();
    const auto original = buffer.data;

    // Even a lowpass mode does nothing before prepare.
    filter.setMode(WarmFilterMode::lowpass3k); // not prepared yet: nothing happens in any mode
    filter.process(buffer.channels(), 2, 4096, 0, 4096);
    EXPECT_EQ(buffer.data, original);

    filter.prepare(44100.0, 2);
    filter.setMode(WarmFilterMode::off);
    filter.process(buffer.channels(), 2, 4096, 0, 4096);
    EXPECT_EQ(buffer.data, original);

    // A new filter starts in off mode, so prepare alone must not change the samples.
    WarmFilter fresh; // starts off
    fresh.prepare(48000.0, 2);
    fresh.process(buffer.channels(), 2, 4096, 0, 4096);
    EXPECT_EQ(buffer.data, original);
}

TEST(WarmFilter, EveryModeIsHalfPowerAtItsCutoff)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int mode = 0; mode <= 5; ++mode)
        {
            WarmFilter filter;
            filter.prepare(rate, 1);
            filter.setMode(modeOf(mode));
            // 0.45 times 44.1 kHz is 19845 Hz, so at these rates every cutoff, 18 kHz included,
            // stays at its nominal value.
            const double fc = std::min(modeCutoffs[mode], 0.45 * rate);
            EXPECT_NEAR(warmGain(filter, rate, fc), 0.7071, 0.7071 * 0.005) << rate << " Hz, mode " << mode;
        }
}

TEST(WarmFilter, CutoffIsHeldBelowNyquistAtLowRates)
{
    // Mode 5 (18 kHz) at 32 kHz becomes 0.45 x 32000 = 14400 Hz.
    WarmFilter filter;
    filter.setMode(WarmFilterMode::lowpass18k);
    // The mode is set before prepare, so prepare must apply a mode chosen earlier and cap its
    // cutoff for the new rate.
    filter.prepare(32000.0, 1);
    EXPECT_NEAR(warmGain(filter, 32000.0, 14400.0), 0.7071, 0.7071 * 0.005);
}

TEST(WarmFilter, SweepFollowsTheButterworthMagnitude)
{
    for (int mode : { 0, 3 })
    {
        WarmFilter filter;
        filter.prepare(44100.0, 1);
        filter.setMode(modeOf(mode));
        for (double f : filtertest::logFrequencies(100.0, 20000.0, 2))
        {
            const double expected = butterworth(f, modeCutoffs[mode], 44100.0);
            // Deep-stopband points are skipped because their dB values are too small to compare
            // reliably.
            if (expected < 1.0e-3)
                continue;
            EXPECT_NEAR(measure::toDb(warmGain(filter, 44100.0, f)), measure::toDb(expected), 0.05)
                << "mode " << mode << " at " << f << " Hz";
        }
    }
}

TEST(WarmFilter, AModeChangeCrossfadesFromTheOldFilterToTheNewOneOver5Ms)
{
    // References in double: the old mode running on, and the new one from the state the old one
    // had at the change. The output starts on the first and ends on the second 5 ms later,
    // always between the two.
    const double rate = 44100.0;
    // 5 ms at 44.1 kHz is 220.5 samples, rounded up to 221.
    const int length = 2048, half = 1024, fade = 221; // 5 ms
    Buffer buffer(1, length);
    WhiteNoise noise;
    for (auto& x : buffer.data[0])
        x = (float) (0.5 * noise.next());
    const auto input = buffer.data[0];

    WarmFilter filter;
    filter.prepare(rate, 1);
    filter.setMode(WarmFilterMode::lowpass3k);
    filter.process(buffer.channels(), 1, length, 0, half);
    filter.setMode(WarmFilterMode::lowpass6k);
    // The mode change falls exactly on the block boundary at sample 1024.
    filter.process(buffer.channels(), 1, length, half, length - half);

    struct Biquad
    {
        // Low-pass biquad with alpha = sin(w) / sqrt 2, which means Q = 1/sqrt 2 and a Butterworth
        // response. b2 equals b0, so next reuses b0 for the x2 term.
        explicit Biquad(double fc, double rate)
        {
            const double w = 2.0 * pi * fc / rate;
            const double alpha = std::sin(w) / std::sqrt(2.0), a0 = 1.0 + alpha;
            b0 = 0.5 * (1.0 - std::cos(w)) / a0;
            b1 = (1.0 - std::cos(w)) / a0;
            a1 = -2.0 * std::cos(w) / a0;
            a2 = (1.0 - alpha) / a0;
        }
        double next(double x)
        {
            const double y = b0 * x + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
        // Copies only the history, so the new cutoff's coefficients then run on from the old
        // filter's state.
        void takeStateOf(const Biquad& other)
        {
            x1 = other.x1;
            x2 = other.x2;
            y1 = other.y1;
            y2 = other.y2;
        }
        double b0, b1, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    Biquad oldMode(modeCutoffs[0], rate), newMode(modeCutoffs[1], rate);
    for (int i = 0; i < length; ++i)
    {
        // From the change on, the new-mode reference starts from exactly the state the old one
        // had.
        if (i == half)
            newMode.takeStateOf(oldMode);
        const double x = input[(std::size_t) i];
        const double y = oldMode.next(x);
        const double z = i >= half ? newMode.next(x) : y;
        const double out = buffer.data[0][(std::size_t) i];
        if (i == half)
        {
            // On the first sample of the change the output must still be the old filter's, within
            // 0.1 % of the gap between the two references.
            ASSERT_NEAR(out, y, 1.0e-3 * std::abs(z - y) + 1.0e-5) << "the first sample of the change";
        }
        // Outside the fade the output tracks the reference that applies. Inside it the output must
        // lie between the old and new outputs, with a small float tolerance.
        if (i < half || i >= half + fade)
            ASSERT_NEAR(out, z, 1.0e-5) << "sample " << i;
        else
            ASSERT_TRUE(out >= std::min(y, z) - 1.0e-5 && out <= std::max(y, z) + 1.0e-5) << "sample " << i;
    }
}

TEST(WarmFilter, AModeChangeUnderASteadyToneStepsNoMoreThanTwiceTheTonesOwnLargestStep)
{
    // A held C4 sine, the mode changed at a block boundary; 6 is off.
    struct Case
    {
        int from, to;
    };
    // The angular step per sample of middle C, about 261.63 Hz.
    const double rate = 44100.0, w = 2.0 * pi * 261.6255653005986 / rate;
    const int block = 512, blocks = 80, at = 40;
    for (const auto& c : { Case{ 6, 0 }, Case{ 6, 3 }, Case{ 6, 5 }, Case{ 0, 6 }, Case{ 0, 5 }, Case{ 5, 0 } })
    {
        WarmFilter filter;
        filter.prepare(rate, 1);
        filter.setMode(modeOf(c.from));
        Buffer buffer(1, block * blocks);
        for (int i = 0; i < buffer.length(); ++i)
            buffer.data[0][(std::size_t) i] = (float) (0.03 * std::sin(w * i));
        for (int b = 0; b < blocks; ++b)
        {
            if (b == at)
                filter.setMode(modeOf(c.to));
            filter.process(buffer.channels(), 1, buffer.length(), b * block, block);
        }
        const float* y = buffer.data[0].data();
        // The change lands at sample 40 * 512 = 20480, and each window spans four blocks, 2048
        // samples.
        const std::size_t change = (std::size_t)(at * block), span = 4 * (std::size_t) block;
        const double before = measure::largestStep(y + change - span, span);
        // The window starts one sample before the change, so the step across the boundary is
        // included.
        const double during = measure::largestStep(y + change - 1, span);
        const double after = measure::largestStep(y + buffer.length() - span, span);
        // Twice the larger steady step, taken before and after the change, allows for the gain
        // difference between the two modes while still catching a click.
        EXPECT_LE(during, 2.0 * std::max(before, after))
            << c.from << " to " << c.to << ": steady steps " << before << " / " << after;
    }
}

TEST(WarmFilter, ProcessesOnlyPreparedChannelsInsideTheBuffer)
{
    WarmFilter filter;
    filter.prepare(44100.0, 1);
    filter.setMode(WarmFilterMode::lowpass3k);
    Buffer buffer(2, 100);
    for (auto& channel : buffer.data)
        std::fill(channel.begin(), channel.end(), 1.0f);

    filter.process(buffer.channels(), 2, 100, -1, 50);  // negative start: nothing
    filter.process(buffer.channels(), 2, 100, 10, 0);   // empty range: nothing
    filter.process(buffer.channels(), 2, 100, 60, 500); // runs to the buffer's end only
    for (int i = 0; i < 100; ++i)
    {
        // The buffer has two channels, but only one channel was prepared, so the second is never
        // touched.
        EXPECT_EQ(buffer.data[1][(std::size_t) i], 1.0f) << "unprepared channel, sample " << i;
        if (i < 60)
        {
            EXPECT_EQ(buffer.data[0][(std::size_t) i], 1.0f) << "before the start, sample " << i;
        }
    }
    // Processing starts at sample 60 and also reaches the last sample, which shows that the
    // over-long count was cut at the buffer end rather than rejected.
    EXPECT_NE(buffer.data[0][60], 1.0f);
    EXPECT_NE(buffer.data[0][99], 1.0f);
}

TEST(WarmFilter, ExtremeInputsStayFinite)
{
    // A rate of 0 is included, so prepare must handle it without producing non-finite output.
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 0.0 })
        for (int mode = 0; mode <= 6; ++mode)
            for (int signal = 0; signal < 4; ++signal)
            {
                WarmFilter filter;
                filter.prepare(rate, 2);
                filter.setMode(modeOf(mode));
                const int length = 8192;
                Buffer buffer(2, length);
                WhiteNoise noise;
                for (auto& channel : buffer.data)
                    for (auto& x : channel)
                        x = (float) (signal == 0   ? 0.0
                                     : signal == 1 ? 1.0e5
                                     : signal == 2 ? -1.0e5
                                                   : 1.0e5 * noise.next());
                // The last call asks for 1000 samples from 8000, past the 8192-sample buffer, and
                // relies on the cut at the end.
                for (int start = 0; start < length; start += 1000)
                    filter.process(buffer.channels(), 2, length, start, 1000);
                for (auto& channel : buffer.data)
                    ASSERT_TRUE(measure::allFinite(channel.data(), channel.size()))
                        << rate << " Hz, mode " << mode << ", signal " << signal;
            }
}

TEST(WarmFilter, RecoversOnTheSampleAfterANonFiniteOne)
{
    // A NaN or infinity in the voice sum is silenced, and from the next sample on the filter runs
    // exactly as one started afresh there: nothing of the bad value lingers in its state.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for (float value : bad)
        for (int mode = 0; mode <= 5; ++mode)
        {
            const int length = 4096, at = 1500;
            // fresh holds the 2595 samples after the bad one, so the reference starts exactly
            // where recovery must begin.
            Buffer buffer(1, length), fresh(1, length - at - 1);
            for (int i = 0; i < length; ++i)
                buffer.data[0][(std::size_t) i] = (float) (0.5 * std::sin(0.03 * i));
            buffer.data[0][at] = value;
            std::copy(buffer.data[0].begin() + at + 1, buffer.data[0].end(), fresh.data[0].begin());

            WarmFilter filter, reference;
            filter.prepare(48000.0, 1);
            reference.prepare(48000.0, 1);
            filter.setMode(modeOf(mode));
            reference.setMode(modeOf(mode));
            // Sample 1500 falls inside the third 512-sample block, so the recovery happens
            // mid-block while state carries across the calls.
            for (int start = 0; start < length; start += 512)
                filter.process(buffer.channels(), 1, length, start, 512);
            reference.process(fresh.channels(), 1, fresh.length(), 0, fresh.length());

            ASSERT_TRUE(measure::allFinite(buffer.data[0].data(), (std::size_t) length))
                << "mode " << mode << ", " << value;
            // The non-finite sample is replaced by exact zero.
            EXPECT_EQ(buffer.data[0][at], 0.0f);
            // Every later sample must match the fresh filter exactly, as float equality, so
            // nothing of the bad value stays in the filter's state or in a crossfade.
            for (int i = 0; i < fresh.length(); ++i)
                ASSERT_EQ(buffer.data[0][(std::size_t)(at + 1 + i)], fresh.data[0][(std::size_t) i])
                    << "mode " << mode << ", " << value << ", sample " << i;
        }
}
} // namespace
} // namespace tormeldrizzek
