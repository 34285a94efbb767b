/*
 * Tests feed a SpectrumDisplay through a SpectrumTap and check what it produces. The fixture
 * writes sine or silent blocks through the tap's write, the way the audio thread does. Each test
 * then calls analyse, directly or through timerCallback, and reads getLevels (one value from 0 to
 * 1 per plot column) or getSmoothedMagnitudes (one per FFT bin). Analysis needs a nonzero sample
 * rate and a full 2048-sample window. Columns lie on a logarithmic axis that starts at 20 Hz.
 * Painting is checked pixel by pixel on component snapshots, and one test reads from the tap while
 * a second thread keeps writing to it.
 */
#include "editor/SpectrumDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace td = tormeldrizzek;

namespace
{
// 2π to double precision, used for every sine phase in these tests.
constexpr double twoPi = 6.283185307179586;

class SpectrumDisplayTest : public ::testing::Test
{
protected:
    // Declared first, so JUCE's GUI layer is set up before the tap and any display, and is torn
    // down last.
    juce::ScopedJuceInitialiser_GUI gui;
    // Each test sets sampleRate before writing, because writeSine divides by it.
    td::SpectrumTap tap;

    // Appends a sine (amplitude 1 unless given) through the tap's writer, as the audio thread does.
    void writeSine(double frequency, int count, double amplitude = 1.0)
    {
        // Sample i uses phaseIndex + i, so successive calls continue one unbroken sine: two calls
        // of 2048 give the same 4096 samples as one call of 4096.
        std::vector<float> block(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            block[static_cast<size_t>(i)] =
                static_cast<float>(amplitude * std::sin(twoPi * frequency * (phaseIndex + i) / tap.sampleRate));
        phaseIndex += count;
        // The tap takes an array of channel pointers, a channel count and a sample count; here
        // there is one channel.
        const float* channels[] = { block.data() };
        tap.write(channels, 1, count);
    }

    void writeSilence(int count)
    {
        std::vector<float> block(static_cast<size_t>(count), 0.0f);
        const float* channels[] = { block.data() };
        tap.write(channels, 1, count);
    }

    // Index of the first largest level, so ties go to the lowest column; an empty vector gives 0.
    static int peakColumn(const std::vector<float>& levels)
    {
        return static_cast<int>(std::max_element(levels.begin(), levels.end()) - levels.begin());
    }

    // The column whose centre frequency is nearest f on the display's logarithmic axis.
    static int expectedColumn(double f, double ratio, int n)
    {
        // The axis spans 20 Hz to 20 Hz × ratio over n columns, and column k is centred at
        // 20·ratio^((k+0.5)/n); solving for k gives this. For example, f = 1007.8, ratio 1000, n
        // 264: 264·ln(50.39)/ln(1000) − 0.5 ≈ 149.3, so column 149.
        return static_cast<int>(std::lround(n * std::log(f / 20.0) / std::log(ratio) - 0.5));
    }

    // Shared by every writeSine call in a test; writeSilence leaves it unchanged.
    long long phaseIndex = 0;
};
} // namespace

// The field is inset 4 pixels and the plot 8 pixels. At 6×10 the widths clamp to 0 instead of
// going negative (6 − 8, 6 − 16), and the heights give 2 and 0. The display also lets every mouse
// click pass through itself and its children.
TEST_F(SpectrumDisplayTest, FieldAndPlotBoundsFollowTheMargins)
{
    td::SpectrumDisplay display(tap);
    display.setBounds(0, 0, 280, 96);
    EXPECT_EQ(display.getFieldBounds(), juce::Rectangle<int>(4, 4, 272, 88));
    EXPECT_EQ(display.getPlotBounds(), juce::Rectangle<int>(8, 8, 264, 80));
    display.setBounds(0, 0, 6, 10);
    EXPECT_EQ(display.getFieldBounds(), juce::Rectangle<int>(4, 4, 0, 2));
    EXPECT_EQ(display.getPlotBounds(), juce::Rectangle<int>(8, 8, 0, 0));

    bool self = true, children = true;
    display.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_FALSE(children);
}

TEST_F(SpectrumDisplayTest, StaysEmptyWithoutARateOrEnoughSamples)
{
    td::SpectrumDisplay display(tap);
    display.setBounds(0, 0, 280, 96);

    // A rate of 0 gives no levels, even with a full window of samples.
    tap.sampleRate = 0.0;
    writeSilence(4096);
    display.analyse();
    EXPECT_TRUE(display.getLevels().empty());

    // A new tap, so samples written earlier do not count. 2047 samples is one short of the window,
    // and one more sample fills it and yields 264 levels, one per plot column (280 − 16).
    td::SpectrumTap fresh;
    fresh.sampleRate = 48000.0;
    td::SpectrumDisplay second(fresh);
    second.setBounds(0, 0, 280, 96);
    std::vector<float> block(2047, 0.5f);
    const float* channels[] = { block.data() };
    fresh.write(channels, 1, 2047);
    second.analyse();
    EXPECT_TRUE(second.getLevels().empty());

    fresh.write(channels, 1, 1);
    second.analyse();
    EXPECT_EQ(second.getLevels().size(), 264u);
}

TEST_F(SpectrumDisplayTest, FullScaleSineOnABinCentreReachesTheTop)
{
    tap.sampleRate = 48000.0;
    // 48000 / 2048 = 23.4375 Hz per bin, so bin 43 is centred at 1007.8125 Hz.
    const double binWidth = 48000.0 / 2048.0;
    const double frequency = 43 * binWidth; // about 1008 Hz, on bin 43's centre
    td::SpectrumDisplay display(tap);
    display.setBounds(0, 0, 280, 96);
    writeSine(frequency, 4096);
    // Each analyse closes 60 % of the gap to the target (see PeaksRiseFastAndFallSlowly), so 40
    // ticks leave a residue of 0.4^40.
    for (int tick = 0; tick < 40; ++tick)
        display.analyse();

    EXPECT_NEAR(display.getSmoothedMagnitudes()[43], 1.0f, 0.02f);
    const auto& levels = display.getLevels();
    ASSERT_EQ(levels.size(), 264u);
    const int peak = peakColumn(levels);
    EXPECT_NEAR(levels[static_cast<size_t>(peak)], 1.0f, 0.01f);
    // For 1007.8 Hz on a 20 Hz to 20 kHz axis of 264 columns the expected column is 149; ±2 allows
    // for the display's own rounding.
    EXPECT_NEAR(peak, expectedColumn(frequency, 1000.0, 264), 2);
    // Well away from the tone the spectrum of a clean sine lies far down.
    EXPECT_LT(levels[static_cast<size_t>(expectedColumn(100.0, 1000.0, 264))], 0.3f);
}

TEST_F(SpectrumDisplayTest, AxisEndsAtTwentyKilohertzOrTheNyquistFrequency)
{
    const struct
    {
        double sampleRate, ratio;
    } cases[] = { { 44100.0, 1000.0 }, { 48000.0, 1000.0 }, { 32000.0, 800.0 } };
    for (const auto& c : cases)
    {
        td::SpectrumTap localTap;
        localTap.sampleRate = c.sampleRate;
        tap.sampleRate = c.sampleRate;
        td::SpectrumDisplay display(localTap);
        display.setBounds(0, 0, 280, 96);
        // The bin centre nearest 12 kHz: exactly 12000 Hz at 48 and 32 kHz (bins 512 and 768), and
        // bin 557 ≈ 11994 Hz at 44.1 kHz.
        const double frequency = std::round(12000.0 / (c.sampleRate / 2048.0)) * (c.sampleRate / 2048.0);
        std::vector<float> block(4096);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<float>(0.01 * std::sin(twoPi * frequency * static_cast<double>(i) / c.sampleRate));
        const float* channels[] = { block.data() };
        localTap.write(channels, 1, 4096);
        // Only where the peak lands is checked, not its height, so 20 ticks are enough.
        for (int tick = 0; tick < 20; ++tick)
            display.analyse();
        EXPECT_NEAR(peakColumn(display.getLevels()), expectedColumn(frequency, c.ratio, 264), 2) << c.sampleRate;
    }
}

TEST_F(SpectrumDisplayTest, TwoKilohertzTiltIsLimitedToTheTop)
{
    tap.sampleRate = 48000.0;
    // 85 × 23.4375 = 1992.1875 Hz. The largest level is exactly 1, so the gain near 2 kHz is
    // clamped at the top of the plot instead of exceeding it.
    const double frequency = 85 * (48000.0 / 2048.0); // about 1992 Hz
    td::SpectrumDisplay display(tap);
    display.setBounds(0, 0, 280, 96);
    writeSine(frequency, 4096);
    for (int tick = 0; tick < 40; ++tick)
        display.analyse();
    const auto& levels = display.getLevels();
    EXPECT_FLOAT_EQ(*std::max_element(levels.begin(), levels.end()), 1.0f);
}

// Smoothed magnitudes start at 0, so one analyse of silence is enough to leave every column at
// exactly 0.
TEST_F(SpectrumDisplayTest, SilenceLiesOnTheBottomEdge)
{
    tap.sampleRate = 44100.0;
    td::SpectrumDisplay display(tap);
    display.setBounds(0, 0, 280, 96);
    writeSilence(4096);
    display.analyse();
    ASSERT_EQ(display.getLevels().size(), 264u);
    for (const float level : display.getLevels())
        EXPECT_EQ(level, 0.0f);
}

// From 0, the first analyse gives 60 % of a magnitude near 1, about 0.6. The second closes 60 % of
// the rest, about 0.6 + 0.4·0.6 = 0.84. Falling multiplies by 0.85 per tick, about 0.84 → 0.714.
TEST_F(SpectrumDisplayTest, PeaksRiseFastAndFallSlowly)
{
    tap.sampleRate = 48000.0;
    td::SpectrumDisplay display(tap);
    display.setBounds(0, 0, 280, 96);
    writeSine(43 * (48000.0 / 2048.0), 2048);
    display.analyse();
    const float first = display.getSmoothedMagnitudes()[43];
    EXPECT_NEAR(first, 0.6f, 0.015f); // 60 % of a magnitude near 1

    display.analyse();
    EXPECT_NEAR(display.getSmoothedMagnitudes()[43], first + (1.0f - first) * 0.6f, 0.015f);
    const float risen = display.getSmoothedMagnitudes()[43];

    // 2048 silent samples replace the whole window, so the target is 0 and the fall follows the
    // decay factor alone; this is why the tolerance is tight.
    writeSilence(2048);
    display.analyse();
    EXPECT_NEAR(display.getSmoothedMagnitudes()[43], risen * 0.85f, 1e-5f);
}

// Columns are the width minus the 16-pixel plot margin, clamped to 0: 17→1, 16→0, 5→0, 280→264,
// 100→84. Each setBounds empties the levels until the next analyse, so columns sized for the old
// width are never returned.
TEST_F(SpectrumDisplayTest, ColumnCountFollowsTheWidthAndResizeEmptiesIt)
{
    tap.sampleRate = 48000.0;
    // Written once before the loop; the same full window serves every case.
    writeSilence(2048);
    td::SpectrumDisplay display(tap);

    const struct
    {
        int width;
        size_t columns;
    } cases[] = { { 17, 1 }, { 16, 0 }, { 5, 0 }, { 280, 264 }, { 100, 84 } };
    for (const auto& c : cases)
    {
        display.setBounds(0, 0, c.width, 96);
        EXPECT_TRUE(display.getLevels().empty()) << c.width;
        display.analyse();
        EXPECT_EQ(display.getLevels().size(), c.columns) << c.width;
    }
}

// The display is not on screen, so timerCallback leaves both the levels and bin 43's magnitude
// untouched.
TEST_F(SpectrumDisplayTest, TimerDoesNothingWhileNotShowing)
{
    tap.sampleRate = 48000.0;
    writeSine(1000.0, 4096);
    td::SpectrumDisplay display(tap);
    display.setBounds(0, 0, 280, 96);
    display.timerCallback();
    EXPECT_TRUE(display.getLevels().empty());
    EXPECT_EQ(display.getSmoothedMagnitudes()[43], 0.0f);
}

TEST_F(SpectrumDisplayTest, PaintsAWhiteLineThatFadesTowardsTheBottom)
{
    tap.sampleRate = 48000.0;
    td::SpectrumDisplay display(tap);
    display.setBounds(0, 0, 280, 96);
    writeSine(43 * (48000.0 / 2048.0), 4096);
    for (int tick = 0; tick < 40; ++tick)
        display.analyse();

    // Snapshot at scale 1, so snapshot pixels map one to one onto component coordinates.
    const auto image = display.createComponentSnapshot(display.getLocalBounds(), true, 1.0f);
    int inkedTop = 0, inkedBottom = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 280; ++x)
        {
            const auto alpha = image.getPixelAt(x, y).getAlpha();
            if (alpha > 200)
                (y < 48 ? inkedTop : inkedBottom) += 1;
        }
    EXPECT_GT(inkedTop, 0);                          // the peak reaches the top of the plot
    // (2, 2) lies outside the 4-pixel field inset.
    EXPECT_EQ(image.getPixelAt(2, 2).getAlpha(), 0); // no background of its own

    // The bottom 2 pixels of the plot are nearly invisible even where the line lies.
    for (int x = 8; x < 272; ++x)
        EXPECT_LT(image.getPixelAt(x, 87).getAlpha(), 40) << x;

    // At width 16 there are no columns, so no pixel of the component is painted.
    display.setBounds(0, 0, 16, 96);
    display.analyse();
    const auto tiny = display.createComponentSnapshot(display.getLocalBounds(), true, 1.0f);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(tiny.getPixelAt(x, y).getAlpha(), 0);
}

TEST_F(SpectrumDisplayTest, ReadsWhileTheAudioThreadWritesWithoutDrawingATornWindow)
{
    tap.sampleRate = 48000.0;
    // 1007.8125 Hz, bin 43's centre, as in the single-thread tests.
    const double frequency = 43 * 48000.0 / 2048.0;
    td::SpectrumDisplay display(tap);
    display.setBounds(0, 0, 280, 96);

    // A continuous sine whose period does not divide the ring: a window that mixed samples from
    // two laps of the ring would break it and spread energy far from the tone.
    std::atomic<bool> stop{ false };
    // Writes 512-sample blocks about every 200 µs, with n running on so the tone never jumps in
    // phase.
    std::thread writer([&] {
        std::vector<float> block(512);
        long long n = 0;
        while (!stop.load())
        {
            for (auto& s : block)
                s = static_cast<float>(std::sin(twoPi * frequency * static_cast<double>(n++) / 48000.0));
            const float* channels[] = { block.data() };
            tap.write(channels, 1, static_cast<int>(block.size()));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    // The 100 Hz column (61), far below the tone's column 149, where a torn window would show up
    // as spread energy.
    const auto far = static_cast<size_t>(expectedColumn(100.0, 1000.0, 264));
    int drawn = 0;
    // At least 300 reads, and on a busy machine as many more as it takes the writer to fill the
    // window: the count of reads decides, not how fast the writer thread gets to run.
    for (int tick = 0; tick < 300 || (drawn <= 10 && tick < 60000); ++tick)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        display.analyse();
        const auto& levels = display.getLevels();
        // The levels stay empty until the writer has filled a first window.
        if (levels.empty())
            continue;
        ++drawn;
        if (drawn > 10) // once the smoothing has risen to the tone
        {
            // The same 0.3 bound as the single-thread test, so a torn read would exceed it.
            EXPECT_LT(levels[far], 0.3f) << tick;
            EXPECT_NEAR(peakColumn(levels), expectedColumn(frequency, 1000.0, 264), 2) << tick;
        }
    }
    // The writer only leaves its loop once stop is set; join before the test's locals go out of
    // scope.
    stop = true;
    writer.join();
    EXPECT_GT(drawn, 10);
}
