/*
 * Tests the first STFT pass. The pass cuts a mono signal into windowed frames and fills a summary
 * with the frame grid, the window sum, the loudest frame and an averaged magnitude spectrum, then
 * reports ok, failed or cancelled. A local helper wraps the call with a fresh cancel flag and the
 * progress range 0.3 to 0.55. Window tables are checked against their cosine formulas directly.
 * The other tests feed synthetic tones from the fixtures through the pass.
 */
#include "resynthesis/ResynthesisFirstPass.h"

#include "ResynthesisAudioFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tormeldrizzek;
using namespace tormeldrizzek::fixtures;

namespace
{
// An empty vector is passed as a null pointer, and the cancel flag is already set when the pass
// starts if cancelled is true.
ResynthesisStepResult run(const std::vector<float>& x, double rate, int size, ResynthesisStftSummary& s,
                          ResynthesisWindow window = ResynthesisWindow::hann, bool cancelled = false,
                          std::atomic<float>* progress = nullptr)
{
    std::atomic<bool> cancel{ cancelled };
    return runFirstStftPass(x.empty() ? nullptr : x.data(), (int) x.size(), rate, size, window, cancel, progress, 0.3f,
                            0.55f, s);
}
} // namespace

TEST(ResynthesisFirstPass, WindowTablesFollowTheirFormulas)
{
    const int n = 1024;
    struct Case
    {
        ResynthesisWindow window;
        double a0, a1;
    };
    // The cast value 7 is no named window, yet the case expects it to build the rectangular table
    // (a0 1, a1 0).
    for (const Case c : { Case{ ResynthesisWindow::hann, 0.5, 0.5 }, Case{ ResynthesisWindow::hamming, 0.54, 0.46 },
                          Case{ ResynthesisWindow::rectangular, 1.0, 0.0 }, Case{ (ResynthesisWindow) 7, 1.0, 0.0 } })
    {
        const auto t = buildWindowTable(c.window, n);
        ASSERT_EQ(t.values.size(), (size_t) n);
        double sum = 0.0;
        for (int j = 0; j < n; ++j)
        {
            // The cosine runs over a period of n - 1, so j = 0 and j = n - 1 both give a0 - a1: 0
            // for Hann and 0.08 for Hamming.
            const double w = c.a0 - c.a1 * std::cos(twoPi * j / (n - 1));
            ASSERT_NEAR(t.values[(size_t) j], w, 1e-7);
            sum += w;
        }
        EXPECT_NEAR(t.sum, sum, 1e-3);
    }
    // Symmetric: both ends equal; Hann's are 0.
    const auto hann = buildWindowTable(ResynthesisWindow::hann, 2048);
    EXPECT_EQ(hann.values.front(), 0.0f);
    EXPECT_NEAR(hann.values.back(), 0.0f, 1e-7f);
    EXPECT_EQ(buildWindowTable(ResynthesisWindow::hann, 1).values[0], 0.0f); // max(1, N - 1) guards N = 1
}

TEST(ResynthesisFirstPass, FrameGridFollowsTheFftSize)
{
    const auto x = harmonicTone(440.0, { 0.5 }, 1.0, 48000.0);
    struct Case
    {
        int size, hop;
    };
    // Every case fits hop = max(512, size / 4): 1024 gives 512, 2048 gives 512 and 65536 gives
    // 16384.
    for (const Case c : { Case{ 1024, 512 }, Case{ 2048, 512 }, Case{ 4096, 1024 }, Case{ 65536, 16384 } })
    {
        ResynthesisStftSummary s;
        ASSERT_EQ(run(x, 48000.0, c.size, s), ResynthesisStepResult::ok) << c.size;
        EXPECT_EQ(s.fftSize, c.size);
        EXPECT_EQ(s.hop, c.hop);
        // The frame count is the samples divided by the hop, rounded up. For 2048 on 48000
        // samples, (48000 + 511) / 512 = 94, which the last check repeats.
        EXPECT_EQ(s.frameCount, (48000 + c.hop - 1) / c.hop);
        EXPECT_DOUBLE_EQ(s.hopSeconds, c.hop / 48000.0);
        EXPECT_EQ(s.averageSpectrum.size(), (size_t) c.size / 2 + 1);
        // The DC and Nyquist bins stay zero for every size.
        EXPECT_EQ(s.averageSpectrum.front(), 0.0f);
        EXPECT_EQ(s.averageSpectrum.back(), 0.0f);
    }
    ResynthesisStftSummary s;
    run(x, 48000.0, 2048, s);
    EXPECT_EQ(s.frameCount, 94);
}

TEST(ResynthesisFirstPass, FrameCountIsCappedAt4096)
{
    // At a hop of 512, these 2,560,000 samples would give 5000 frames, but the summary stops at
    // 4096.
    const std::vector<float> x(512 * 5000, 0.1f);
    ResynthesisStftSummary s;
    ASSERT_EQ(run(x, 48000.0, 1024, s), ResynthesisStepResult::ok);
    EXPECT_EQ(s.frameCount, 4096);
}

TEST(ResynthesisFirstPass, LevelsAndAverageSpectrumMeasureTheSignal)
{
    // A sine on an exact bin: its windowed magnitude is A x windowSum / 2.
    const int n = 2048;
    // f = 100 × 48000 / 2048 = 2343.75 Hz, which lies exactly on bin 100.
    const double rate = 48000.0, f = 100 * rate / n;
    auto x = harmonicTone(f, { 0.5 }, 1.0, rate);
    // Louder in the middle: the loudest frame must be found there.
    for (size_t k = 24000; k < 26048; ++k)
        x[k] *= 2.0f;
    ResynthesisStftSummary s;
    ASSERT_EQ(run(x, rate, n, s), ResynthesisStepResult::ok);
    const double windowSum = buildWindowTable(ResynthesisWindow::hann, n).sum;
    EXPECT_NEAR(s.windowSum, windowSum, 1e-3);
    // The doubled span lifts the 0.5 amplitude to 1.0, so the loudest frame reads 1.0 × windowSum
    // / 2, within 1 %.
    EXPECT_NEAR(s.loudestMagnitude, 1.0 * windowSum / 2.0, 0.01 * windowSum);
    EXPECT_EQ(s.loudestFrame, 24000 / 512 + 1); // frames at 47 x 512 = 24064 lie fully inside the louder span
    // Starting at 1 skips the DC bin.
    size_t strongest = 1;
    for (size_t k = 1; k < s.averageSpectrum.size(); ++k)
        if (s.averageSpectrum[k] > s.averageSpectrum[strongest])
            strongest = k;
    EXPECT_EQ(strongest, 100u);
}

TEST(ResynthesisFirstPass, EmptySignalGivesNoFramesAndAZeroSpectrum)
{
    ResynthesisStftSummary s;
    std::atomic<float> progress{ 0.0f };
    // An empty signal is still ok, and progress is left at the top of its range.
    ASSERT_EQ(run({}, 48000.0, 2048, s, ResynthesisWindow::hann, false, &progress), ResynthesisStepResult::ok);
    EXPECT_EQ(s.frameCount, 0);
    EXPECT_EQ(s.loudestFrame, -1);
    // 2048 / 2 + 1 = 1025 bins, even with no frames.
    ASSERT_EQ(s.averageSpectrum.size(), 1025u);
    for (float v : s.averageSpectrum)
        EXPECT_EQ(v, 0.0f);
    EXPECT_FLOAT_EQ(progress.load(), 0.55f);
}

TEST(ResynthesisFirstPass, BadInputsFailTheRunAndResetTheSummary)
{
    const auto x = harmonicTone(440.0, { 0.5 }, 0.2, 48000.0);
    std::atomic<bool> cancel{ false };
    struct Case
    {
        const char* what;
        const float* samples;
        int count, size;
        double rate;
    };
    // Sizes 512 and 32768 fail here, while 1024, 2048, 4096 and 65536 pass above, so the accepted
    // sizes are not one contiguous range.
    const Case cases[] = {
        { "32768", x.data(), (int) x.size(), 32768, 48000.0 }, { "512", x.data(), (int) x.size(), 512, 48000.0 },
        { "rate 0", x.data(), (int) x.size(), 2048, 0.0 },     { "rate NaN", x.data(), (int) x.size(), 2048, NAN },
        { "negative count", x.data(), -1, 2048, 48000.0 },     { "no samples", nullptr, 10, 2048, 48000.0 },
    };
    for (const auto& c : cases)
    {
        ResynthesisStftSummary s;
        // The summary is filled with nonzero values first, so the checks show that a failed run
        // clears it.
        s.frameCount = 9;
        s.averageSpectrum = { 1.0f };
        EXPECT_EQ(runFirstStftPass(c.samples, c.count, c.rate, c.size, ResynthesisWindow::hann, cancel, nullptr, 0.0f,
                                   1.0f, s),
                  ResynthesisStepResult::failed)
            << c.what;
        EXPECT_EQ(s.frameCount, 0) << c.what;
        EXPECT_TRUE(s.averageSpectrum.empty()) << c.what;
        EXPECT_EQ(s.loudestFrame, -1) << c.what;
    }
}

TEST(ResynthesisFirstPass, CancellationResetsTheSummary)
{
    const auto x = harmonicTone(440.0, { 0.5 }, 1.0, 48000.0);
    ResynthesisStftSummary s;
    // A cancelled run also clears fftSize, not just the frames and spectrum.
    EXPECT_EQ(run(x, 48000.0, 2048, s, ResynthesisWindow::hann, true), ResynthesisStepResult::cancelled);
    EXPECT_EQ(s.frameCount, 0);
    EXPECT_EQ(s.fftSize, 0);
    EXPECT_TRUE(s.averageSpectrum.empty());
}

TEST(ResynthesisFirstPass, ProgressRisesThroughItsRange)
{
    const auto x = harmonicTone(440.0, { 0.5 }, 1.0, 48000.0);
    ResynthesisStftSummary s;
    std::atomic<float> progress{ 0.0f };
    ASSERT_EQ(run(x, 48000.0, 2048, s, ResynthesisWindow::hann, false, &progress), ResynthesisStepResult::ok);
    // A finished run leaves progress exactly at its upper bound, 0.55.
    EXPECT_FLOAT_EQ(progress.load(), 0.55f);
}
