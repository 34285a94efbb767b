#include "ReferencePitchTracker.h"

#include "resynthesis/ResynthesisSourceReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <vector>

using namespace tormeldrizzek;

namespace
{
constexpr double pi = 3.14159265358979323846;

double centsBetween(double hz, double reference)
{
    return 1200.0 * std::log2(hz / reference);
}

// A band-limited sawtooth whose frequency moves from `startHz` to `endHz` along a straight line in
// cents; `firstHarmonic` above 1 leaves the fundamental out, as a telephone line does.
std::vector<float> harmonicTone(double startHz, double endHz, double rate, double seconds, int firstHarmonic = 1)
{
    std::vector<float> x((size_t) (seconds * rate));
    double phase = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / (double) x.size();
        const double hz = startHz * std::pow(endHz / startHz, t);
        double sum = 0.0;
        for (int h = firstHarmonic; h * hz < 0.45 * rate && h <= 60; ++h)
            sum += std::sin(h * phase) / h;
        x[i] = (float) (0.3 * sum);
        phase = std::fmod(phase + 2.0 * pi * hz / rate, 2.0 * pi);
    }
    return x;
}

ReferencePitchTracker::Summary summaryOf(const std::vector<float>& x, double rate)
{
    const ReferencePitchTracker tracker;
    return tracker.summarise(tracker.track(x.data(), (int) x.size(), rate));
}
} // namespace

TEST(ReferencePitchTracker, SteadyTonesReadWithinTwoCentsAtEveryRate)
{
    struct Case
    {
        double hz;
        double rate;
    };
    const Case cases[] = { { 25.0, 44100.0 },  { 27.5, 8000.0 },    { 41.2, 22050.0 },  { 440.0, 8000.0 },
                           { 880.0, 8000.0 },  { 440.0, 11025.0 },  { 880.0, 16000.0 }, { 877.0, 22050.0 },
                           { 440.0, 48000.0 }, { 1845.0, 44100.0 }, { 110.0, 96000.0 } };
    for (const Case& c : cases)
    {
        const auto summary = summaryOf(harmonicTone(c.hz, c.hz, c.rate, 0.6), c.rate);
        EXPECT_NEAR(centsBetween(summary.medianHz, c.hz), 0.0, 2.0) << c.hz << " Hz at " << c.rate;
        EXPECT_LT(summary.spreadCents, 2.0) << c.hz << " Hz at " << c.rate;
    }
}

TEST(ReferencePitchTracker, AMissingFundamentalIsStillTheRoot)
{
    const double rate = 8000.0;
    const auto summary = summaryOf(harmonicTone(110.0, 110.0, rate, 0.6, 3), rate);
    EXPECT_NEAR(centsBetween(summary.medianHz, 110.0), 0.0, 2.0);
}

// A glide spends equal time on every cent it passes, so over the frames tracked the median is the
// pitch at their middle and the interquartile range half the cents they span; each frame reads the
// pitch at its own centre.
TEST(ReferencePitchTracker, AGlideReadsItsMiddleOverTime)
{
    const double rate = 16000.0;
    const double seconds = 1.5;
    const auto x = harmonicTone(150.0, 300.0, rate, seconds);
    const ReferencePitchTracker tracker;
    const auto frames = tracker.track(x.data(), (int) x.size(), rate);
    ASSERT_GT(frames.size(), 100u);
    const auto glideCentsAt = [&](double t) { return 1200.0 * t / seconds; };
    for (const auto& frame : frames)
        EXPECT_NEAR(centsBetween(frame.hz, 150.0), glideCentsAt(frame.seconds), 3.0) << frame.seconds;
    const double first = glideCentsAt(frames.front().seconds);
    const double last = glideCentsAt(frames.back().seconds);
    const auto summary = tracker.summarise(frames);
    EXPECT_NEAR(centsBetween(summary.medianHz, 150.0), 0.5 * (first + last), 3.0);
    EXPECT_NEAR(summary.spreadCents, 0.5 * (last - first), 3.0);
}

// A blip far above the tone, shorter than the neighbourhood a frame is judged in, is a slip: no
// frame reads it, and the frames of the steady tone around it stay.
TEST(ReferencePitchTracker, ABriefJumpFarFromItsNeighboursIsDropped)
{
    const double rate = 16000.0;
    auto x = harmonicTone(200.0, 200.0, rate, 1.0);
    const auto blip = harmonicTone(710.0, 710.0, rate, 0.05);
    std::copy(blip.begin(), blip.end(), x.begin() + (long) (0.5 * rate));
    const ReferencePitchTracker tracker;
    const auto frames = tracker.track(x.data(), (int) x.size(), rate);
    int voiced = 0;
    for (const auto& frame : frames)
    {
        if (frame.hz <= 0.0)
            continue;
        ++voiced;
        EXPECT_NEAR(centsBetween(frame.hz, 200.0), 0.0, 600.0) << frame.seconds;
    }
    // What is lost is the blip and the frames whose window reaches into it, no more.
    const double hop = ReferencePitchTracker::Settings{}.hopSeconds;
    EXPECT_LT((double) ((int) frames.size() - voiced) * hop, 0.05 + 0.040 + 0.01);
}

// Where a phrase's frames fall must not decide its median: the same recording a few milliseconds
// later is the same voice. Two committed spoken phrases, a wide exclamation and a word whose last
// syllable is quiet, each read with a quarter, a half and three quarters of 10 ms of silence
// before it.
TEST(ReferencePitchTracker, APhrasesMedianDoesNotHangOnWhereItsFramesFall)
{
    for (const char* name : { "voices/fast-fall-exclamation.wav", "voices/quiet-tail-word.wav" })
    {
        std::atomic<bool> cancel{ false };
        ResynthesisMonoSource source;
        juce::String error;
        ASSERT_EQ(readResynthesisSource(juce::File(TD_TEST_FIXTURES_DIR "/resynthesis").getChildFile(name), cancel,
                                        source, error),
                  ResynthesisStepResult::ok)
            << error;
        std::vector<double> medians;
        for (double leadSeconds : { 0.0, 0.0025, 0.005, 0.0075 })
        {
            std::vector<float> x((size_t) std::lround(leadSeconds * source.sampleRate), 0.0f);
            x.insert(x.end(), source.samples.begin(), source.samples.end());
            medians.push_back(summaryOf(x, source.sampleRate).medianHz);
        }
        const auto [lowest, highest] = std::minmax_element(medians.begin(), medians.end());
        ASSERT_GT(*lowest, 0.0) << name;
        EXPECT_LT(centsBetween(*highest, *lowest), 10.0) << name;
    }
}

TEST(ReferencePitchTracker, NoiseAndSilenceHaveNoClearPitch)
{
    const double rate = 22050.0;
    std::mt19937 random(7);
    std::normal_distribution<float> gauss(0.0f, 0.2f);
    std::vector<float> noise((size_t) rate);
    for (float& s : noise)
        s = gauss(random);
    EXPECT_EQ(summaryOf(noise, rate).medianHz, 0.0);
    EXPECT_EQ(summaryOf(std::vector<float>((size_t) rate, 0.0f), rate).medianHz, 0.0);
}

TEST(ReferencePitchTracker, ShortOrEmptyInputGivesNoFrames)
{
    const ReferencePitchTracker tracker;
    const std::vector<float> tiny(100, 0.5f);
    EXPECT_TRUE(tracker.track(tiny.data(), (int) tiny.size(), 44100.0).empty());
    EXPECT_TRUE(tracker.track(nullptr, 0, 44100.0).empty());
    EXPECT_EQ(tracker.summarise({}).medianHz, 0.0);
}
