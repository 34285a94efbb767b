#include "resynthesis/ResynthesisAnalyser.h"

#include "engine/oscillators/ResynthesisOscillator.h"
#include "resynthesis/ResynthesisCodec.h"
#include "resynthesis/ResynthesisProvider.h"
#include "resynthesis/ResynthesisSpectralAnalysis.h"

#include "ResynthesisAudioFixtures.h"
#include "support/Measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace tormeldrizzek;
using namespace tormeldrizzek::fixtures;

namespace
{
int frameCount(const ResynthesisAnalysis& a)
{
    return a.frameOffsets.empty() ? 0 : (int) a.frameOffsets.size() - 1;
}

double frameEnergy(const ResynthesisAnalysis& a, int f)
{
    double e = 0.0;
    for (auto p = a.frameOffsets[(size_t) f]; p < a.frameOffsets[(size_t) f + 1]; ++p)
        e += (double) a.amplitudes[p] * a.amplitudes[p];
    return e;
}

double loudestFrameEnergy(const ResynthesisAnalysis& a)
{
    double e = 0.0;
    for (int f = 0; f < frameCount(a); ++f)
        e = std::max(e, frameEnergy(a, f));
    return e;
}

ResynthesisAnalysisResult analyse(const juce::File& file, int fftSize = 2048, double hint = 0.0,
                                  ResynthesisWindow window = ResynthesisWindow::hann)
{
    std::atomic<bool> cancel{ false };
    std::atomic<float> progress{ -1.0f };
    ResynthesisAnalysisRequest request{ file, fftSize, window, hint };
    auto result = analyseResynthesisFile(request, cancel, progress);
    if (result.analysis != nullptr)
    {
        EXPECT_FLOAT_EQ(progress.load(), 1.0f);
    }
    return result;
}

struct Pass
{
    ResynthesisStepResult result;
    ResynthesisStftSummary summary;
    ResynthesisAnalysis analysis;
};

// Both passes on a signal, as the analysis run does them.
Pass passes(const std::vector<float>& x, double rate, int size, ResynthesisWindow window, double f0,
            bool cancelled = false)
{
    std::atomic<bool> cancel{ false };
    Pass p;
    EXPECT_EQ(runFirstStftPass(x.data(), (int) x.size(), rate, size, window, cancel, nullptr, 0.0f, 1.0f, p.summary),
              ResynthesisStepResult::ok);
    cancel.store(cancelled);
    p.result = runSecondStftPass(x.data(), (int) x.size(), rate, p.summary, window, f0, p.analysis, cancel, nullptr,
                                 0.0f, 1.0f);
    return p;
}
} // namespace

TEST(ResynthesisAnalyser, HarmonicToneBecomesFramesOfItsHarmonics)
{
    TempFolder tmp;
    const double rate = 48000.0, f0 = 220.0;
    const auto file = tmp.file("tone.wav");
    ASSERT_TRUE(writeMono(file, harmonicTone(f0, { 0.5, 0.25, 0.5 / 3, 0.125, 0.1 }, 2.0, rate), rate, 32));

    const auto r = analyse(file, 2048);
    ASSERT_NE(r.analysis, nullptr) << r.error;
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_FALSE(r.cancelled);
    EXPECT_FALSE(r.truncated);
    EXPECT_FALSE(r.encoded.isEmpty());
    const auto& a = *r.analysis;
    EXPECT_NEAR(1200.0 * std::log2(a.f0Hz / f0), 0.0, 5.0);
    EXPECT_EQ(a.sampleRate, rate);
    EXPECT_DOUBLE_EQ(a.hopSeconds, 512.0 / rate);
    EXPECT_EQ(frameCount(a), (96000 + 511) / 512);
    EXPECT_EQ(a.frameOffsets.front(), 0u);
    EXPECT_EQ(a.frameOffsets.back(), a.ratios.size());
    EXPECT_EQ(a.ratios.size(), a.amplitudes.size());

    // Steady frames: those whose 2048 samples lie inside the tone, away from the start.
    for (int f = 4; f * 512 + 2048 <= 96000; ++f)
    {
        const auto begin = a.frameOffsets[(size_t) f], end = a.frameOffsets[(size_t) f + 1];
        ASSERT_EQ(end - begin, 5u) << "frame " << f;
        for (unsigned k = 0; k < 5; ++k)
        {
            EXPECT_NEAR(a.ratios[begin + k] * a.f0Hz / f0, (double) (k + 1), 0.005 * (k + 1)) << f << " " << k;
            // Amplitudes follow 1/k within a few tenths of a dB.
            EXPECT_NEAR(measure::toDb(a.amplitudes[begin + k] / a.amplitudes[begin] * (k + 1)), 0.0, 0.3)
                << f << " " << k;
        }
    }
    EXPECT_NEAR(loudestFrameEnergy(a), 1.0, 1e-5);

    // The stored form decodes to the same structure.
    ResynthesisAnalysis decoded;
    juce::String error;
    ASSERT_TRUE(decodeResynthesisAnalysis(r.encoded, decoded, error)) << error;
    EXPECT_EQ(decoded.frameOffsets, a.frameOffsets);
}

TEST(ResynthesisAnalyser, HintIsTakenAsTheFundamentalAndOddSizesFallBackTo2048)
{
    TempFolder tmp;
    const auto file = tmp.file("hinted.wav");
    ASSERT_TRUE(writeMono(file, harmonicTone(220.0, { 0.5, 0.25 }, 1.0, 48000.0), 48000.0, 32));
    for (int size : { 32768, 3000, 0 })
    {
        const auto r = analyse(file, size, 110.0);
        ASSERT_NE(r.analysis, nullptr) << r.error;
        EXPECT_EQ(r.analysis->f0Hz, 110.0);
        EXPECT_DOUBLE_EQ(r.analysis->hopSeconds, 512.0 / 48000.0) << size;
        EXPECT_EQ(frameCount(*r.analysis), 94) << size;
        // The 220 Hz partial sits at ratio 2 of the hinted fundamental.
        const auto mid = r.analysis->frameOffsets[40];
        EXPECT_NEAR(r.analysis->ratios[mid], 2.0, 0.01);
    }
    const auto big = analyse(file, 8192, 110.0);
    ASSERT_NE(big.analysis, nullptr);
    EXPECT_DOUBLE_EQ(big.analysis->hopSeconds, 2048.0 / 48000.0);
}

TEST(ResynthesisAnalyser, LongFilesAreMarkedTruncated)
{
    TempFolder tmp;
    const auto file = tmp.file("long.flac");
    ASSERT_TRUE(writeMono(file, harmonicTone(330.0, { 0.5 }, 21.0, 22050.0), 22050.0));
    const auto r = analyse(file, 8192, 330.0);
    ASSERT_NE(r.analysis, nullptr) << r.error;
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(frameCount(*r.analysis), (441000 + 2047) / 2048);
}

TEST(ResynthesisAnalyser, FailuresCarryTheirSentences)
{
    TempFolder tmp;
    const auto silent = tmp.file("silent.wav");
    ASSERT_TRUE(writeMono(silent, std::vector<float>(4800, 0.0f), 48000.0, 32));
    const auto text = tmp.file("text.ogg");
    ASSERT_TRUE(text.replaceWithText("no audio here"));
    struct Case
    {
        juce::File file;
        juce::String error;
    };
    for (const auto& c : { Case{ silent, "The file is silent." }, Case{ text, "Could not read text.ogg." },
                           Case{ tmp.file("gone.wav"), "Could not read gone.wav." } })
    {
        const auto r = analyse(c.file);
        EXPECT_EQ(r.analysis, nullptr);
        EXPECT_TRUE(r.encoded.isEmpty());
        EXPECT_FALSE(r.cancelled);
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(ResynthesisAnalyser, CancellationLeavesNoAnalysisAndNoText)
{
    TempFolder tmp;
    const auto file = tmp.file("tone.wav");
    ASSERT_TRUE(writeMono(file, harmonicTone(220.0, { 0.5, 0.25, 0.1 }, 20.0, 48000.0), 48000.0, 16));

    std::atomic<bool> cancel{ true };
    std::atomic<float> progress{ 0.5f };
    ResynthesisAnalysisRequest request{ file, 2048, ResynthesisWindow::hann, 0.0 };
    auto r = analyseResynthesisFile(request, cancel, progress);
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(r.analysis, nullptr);
    EXPECT_EQ(progress.load(), 0.0f);

    // Raised while the second pass runs (progress beyond 0.55).
    cancel.store(false);
    std::thread watcher([&] {
        while (progress.load() < 0.6f && progress.load() < 1.0f)
            std::this_thread::yield();
        cancel.store(true);
    });
    r = analyseResynthesisFile(request, cancel, progress);
    watcher.join();
    if (progress.load() < 1.0f)
    {
        EXPECT_TRUE(r.cancelled);
        EXPECT_TRUE(r.error.isEmpty());
        EXPECT_EQ(r.analysis, nullptr);
        EXPECT_TRUE(r.encoded.isEmpty());
    }
}

TEST(ResynthesisAnalyser, SineGivesOnePeakPerFrameAtItsRatio)
{
    const double rate = 48000.0;
    const auto x = harmonicTone(440.0, { 0.8 }, 1.0, rate);
    for (auto window : { ResynthesisWindow::hann, ResynthesisWindow::hamming, ResynthesisWindow::rectangular })
    {
        auto p = passes(x, rate, 2048, window, 440.0);
        ASSERT_EQ(p.result, ResynthesisStepResult::ok);
        auto& a = p.analysis;
        normaliseAnalysis(a);
        for (int f = 0; f + 4 < frameCount(a); ++f)
        {
            const auto begin = a.frameOffsets[(size_t) f], end = a.frameOffsets[(size_t) f + 1];
            ASSERT_GE(end, begin + 1u) << f;
            size_t strongest = begin;
            for (auto k = begin; k < end; ++k)
                if (a.amplitudes[k] > a.amplitudes[strongest])
                    strongest = k;
            // The log-parabola is near exact on Hann and Hamming main lobes and biased by up
            // to about a fifth of a bin on the rectangular window's.
            const double binRatio = rate / 2048.0 / 440.0;
            EXPECT_NEAR(a.ratios[strongest], 1.0, (window == ResynthesisWindow::rectangular ? 0.25 : 0.05) * binRatio)
                << f << " window " << (int) window;
            // Nothing else within the suppression radius (two to three bins of 23.4 Hz).
            for (auto k = begin; k < end; ++k)
            {
                if (k != strongest)
                {
                    EXPECT_GT(std::abs(a.ratios[k] - 1.0) * 440.0, 2.0 * rate / 2048.0) << f;
                }
            }
        }
        EXPECT_NEAR(loudestFrameEnergy(a), 1.0, 1e-5);
    }
}

TEST(ResynthesisAnalyser, PeaksOutside20HzTo0475OfTheRateAreNeverKept)
{
    const double rate = 48000.0;
    std::vector<float> x(48000);
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = (float) (0.5 * std::sin(twoPi * 12.0 * n / rate) + 0.5 * std::sin(twoPi * 1000.0 * n / rate)
                        + 0.5 * std::sin(twoPi * 23300.0 * n / rate));
    const auto p = passes(x, rate, 8192, ResynthesisWindow::hann, 100.0);
    ASSERT_EQ(p.result, ResynthesisStepResult::ok);
    ASSERT_FALSE(p.analysis.ratios.empty());
    for (float r : p.analysis.ratios)
    {
        EXPECT_GE(r * 100.0, 20.0);
        EXPECT_LE(r * 100.0, 0.475 * rate);
    }
}

TEST(ResynthesisAnalyser, FrameKeepsOnlyTheStrongest512Peaks)
{
    // 600 sines on every other bin of a rectangular 8192-point frame: each is one clean line,
    // louder the lower it lies, so the 512 lowest must survive.
    const double rate = 48000.0;
    const int n = 8192;
    std::vector<double> phase(600);
    std::vector<float> x(16384, 0.0f);
    for (int s = 0; s < 600; ++s)
    {
        const double bin = 10 + 2 * s, amp = 0.001 * (1.0 - s / 1200.0);
        for (size_t t = 0; t < x.size(); ++t)
            x[t] += (float) (amp * std::sin(twoPi * bin * (double) t / n + 0.7 * s));
    }
    const double f0 = rate / n; // ratios are then bin numbers
    auto p = passes(x, rate, n, ResynthesisWindow::rectangular, f0);
    ASSERT_EQ(p.result, ResynthesisStepResult::ok);
    const auto& a = p.analysis;
    for (int f = 0; f < frameCount(a); ++f)
        EXPECT_LE(a.frameOffsets[(size_t) f + 1] - a.frameOffsets[(size_t) f], 512u);
    // Frames 0..4 lie fully inside the signal.
    for (int f = 0; f <= 4; ++f)
    {
        const auto begin = a.frameOffsets[(size_t) f], end = a.frameOffsets[(size_t) f + 1];
        ASSERT_EQ(end - begin, 512u) << f;
        EXPECT_NEAR(a.ratios[begin], 10.0, 0.01);
        EXPECT_NEAR(a.ratios[end - 1], 10.0 + 2 * 511, 0.01);
    }
}

TEST(ResynthesisAnalyser, SecondPassRejectsBadInputsAndCancels)
{
    const double rate = 48000.0;
    const auto x = harmonicTone(440.0, { 0.5 }, 0.5, rate);
    auto ok = passes(x, rate, 2048, ResynthesisWindow::hann, 440.0);
    ASSERT_EQ(ok.result, ResynthesisStepResult::ok);

    std::atomic<bool> cancel{ false };
    struct Case
    {
        const char* what;
        void (*damage)(ResynthesisStftSummary&, double&, double&);
    };
    const Case cases[] = {
        { "size", [](ResynthesisStftSummary& s, double&, double&) { s.fftSize = 32768; } },
        { "hop", [](ResynthesisStftSummary& s, double&, double&) { s.hop = 0; } },
        { "frames", [](ResynthesisStftSummary& s, double&, double&) { s.frameCount = 4097; } },
        { "rate", [](ResynthesisStftSummary&, double& r, double&) { r = 0.0; } },
        { "f0 NaN", [](ResynthesisStftSummary&, double&, double& f) { f = NAN; } },
        { "f0 0", [](ResynthesisStftSummary&, double&, double& f) { f = 0.0; } },
        { "window sum", [](ResynthesisStftSummary& s, double&, double&) { s.windowSum = 0.0f; } },
    };
    for (const auto& c : cases)
    {
        auto summary = ok.summary;
        double r = rate, f0 = 440.0;
        c.damage(summary, r, f0);
        ResynthesisAnalysis out = ok.analysis;
        EXPECT_EQ(runSecondStftPass(x.data(), (int) x.size(), r, summary, ResynthesisWindow::hann, f0, out, cancel,
                                    nullptr, 0.0f, 1.0f),
                  ResynthesisStepResult::failed)
            << c.what;
        EXPECT_TRUE(out.ratios.empty() && out.frameOffsets.empty()) << c.what;
    }

    auto cancelled = passes(x, rate, 2048, ResynthesisWindow::hann, 440.0, true);
    EXPECT_EQ(cancelled.result, ResynthesisStepResult::cancelled);
    EXPECT_TRUE(cancelled.analysis.ratios.empty() && cancelled.analysis.frameOffsets.empty());
    EXPECT_EQ(cancelled.analysis.f0Hz, 0.0);
    EXPECT_EQ(cancelled.analysis.hopSeconds, 0.0);
    EXPECT_EQ(cancelled.analysis.sampleRate, 0.0);

    // No frames: an analysis with no frame offsets.
    ResynthesisStftSummary none = ok.summary;
    none.frameCount = 0;
    ResynthesisAnalysis empty;
    EXPECT_EQ(
        runSecondStftPass(x.data(), 0, rate, none, ResynthesisWindow::hann, 440.0, empty, cancel, nullptr, 0.0f, 1.0f),
        ResynthesisStepResult::ok);
    EXPECT_TRUE(empty.frameOffsets.empty());
    EXPECT_EQ(empty.f0Hz, 440.0);
}

TEST(ResynthesisAnalyser, MedianOfSmallSortsAndAverages)
{
    struct Case
    {
        std::vector<double> values;
        double median;
    };
    const Case cases[] = {
        { {}, 0.0 },
        { { 3.0 }, 3.0 },
        { { 5.0, 1.0 }, 3.0 },
        { { 9.0, 1.0, 4.0 }, 4.0 },
        { { 4.0, 8.0, 1.0, 2.0 }, 3.0 },
        { { 5.0, -1.0, 7.0, 2.0, 2.0 }, 2.0 },
    };
    for (auto c : cases)
    {
        EXPECT_DOUBLE_EQ(medianOfSmall(c.values.data(), (int) c.values.size()), c.median);
        EXPECT_TRUE(std::is_sorted(c.values.begin(), c.values.end()));
    }
}

TEST(ResynthesisAnalyser, NormalisationMakesTheLoudestFrameUnitEnergy)
{
    ResynthesisAnalysis a;
    a.ratios = { 1.0f, 2.0f, 1.0f, 1.0f };
    a.amplitudes = { 3.0f, 4.0f, 1.0f, 0.5f };
    a.frameOffsets = { 0, 2, 2, 3, 4 }; // energies 25, (empty), 1, 0.25
    normaliseAnalysis(a);
    EXPECT_NEAR(a.amplitudes[0], 0.6, 1e-6);
    EXPECT_NEAR(a.amplitudes[1], 0.8, 1e-6);
    EXPECT_NEAR(a.amplitudes[2], 0.2, 1e-6);

    ResynthesisAnalysis silent;
    silent.ratios = { 1.0f };
    silent.amplitudes = { 0.0f };
    silent.frameOffsets = { 0, 1 };
    normaliseAnalysis(silent);
    EXPECT_EQ(silent.amplitudes[0], 0.0f);

    ResynthesisAnalysis noFrames;
    normaliseAnalysis(noFrames);
    EXPECT_TRUE(noFrames.amplitudes.empty());
}

namespace
{
// The strongest peak of frame f: its ratio and amplitude.
std::pair<double, double> strongestPeak(const ResynthesisAnalysis& a, int f)
{
    std::pair<double, double> best{ 0.0, 0.0 };
    for (auto p = a.frameOffsets[(size_t) f]; p < a.frameOffsets[(size_t) f + 1]; ++p)
        if (a.amplitudes[p] > best.second)
            best = { a.ratios[p], a.amplitudes[p] };
    return best;
}
} // namespace

// The last frames are analysed from windows inside the signal, not from zero-padded ones, so a
// steady tone keeps its pitch within 5 cents and its level within 1 dB in every frame: across
// the loop's wrap and on the tail a one-shot holds. A file shorter than the transform is
// analysed through one window that spans it.
TEST(ResynthesisAnalyser, EveryFrameOfASteadyToneHasItsPitchAndLevel)
{
    const double rate = 48000.0, f0 = 220.0;
    struct Case
    {
        int size;
        double seconds;
    };
    for (const Case c : { Case{ 1024, 1.0 }, Case{ 2048, 1.0 }, Case{ 2048, 1.004 }, Case{ 8192, 1.3 },
                          Case{ 65536, 3.0 }, Case{ 65536, 0.5 } })
    {
        const auto x = harmonicTone(f0, { 0.5, 0.25, 0.125 }, c.seconds, rate);
        auto p = passes(x, rate, c.size, ResynthesisWindow::hann, f0);
        ASSERT_EQ(p.result, ResynthesisStepResult::ok);
        const auto& a = p.analysis;
        ASSERT_GT(frameCount(a), 0);
        const auto reference = strongestPeak(a, frameCount(a) / 2);
        // At 1024 points the neighbouring harmonic's lobe pulls the interpolation by a few cents.
        EXPECT_NEAR(1200.0 * std::log2(reference.first), 0.0, 10.0) << c.size;
        // The analysis amplitude of a sine is its own: 0.5.
        EXPECT_NEAR(measure::toDb(reference.second / 0.5), 0.0, 1.0) << c.size;
        for (int f = 0; f < frameCount(a); ++f)
        {
            const auto peak = strongestPeak(a, f);
            EXPECT_NEAR(1200.0 * std::log2(peak.first / reference.first), 0.0, 5.0)
                << "size " << c.size << " " << c.seconds << " s, frame " << f << " of " << frameCount(a);
            EXPECT_NEAR(measure::toDb(peak.second / reference.second), 0.0, 1.0)
                << "size " << c.size << " " << c.seconds << " s, frame " << f << " of " << frameCount(a);
        }
    }
}

// A DC offset is removed before the analysis: its leakage would otherwise be the strongest
// "partial" between 20 and 2000 Hz for a whistle above that range.
TEST(ResynthesisAnalyser, ADcOffsetDoesNotMoveTheFundamental)
{
    TempFolder tmp;
    const double rate = 48000.0;
    const auto whistle = harmonicTone(2600.0, { 0.5 }, 1.0, rate);
    auto offset = whistle;
    for (float& v : offset)
        v += 0.02f;
    const auto clean = tmp.file("whistle.wav"), dc = tmp.file("whistle dc.wav");
    ASSERT_TRUE(writeMono(clean, whistle, rate, 32));
    ASSERT_TRUE(writeMono(dc, offset, rate, 32));
    const auto a = analyse(clean), b = analyse(dc);
    ASSERT_NE(a.analysis, nullptr) << a.error;
    ASSERT_NE(b.analysis, nullptr) << b.error;
    EXPECT_NEAR(1200.0 * std::log2(b.analysis->f0Hz / a.analysis->f0Hz), 0.0, 5.0);
    // The whistle's own partial keeps its frequency and is no ratio beyond reach of a played note.
    const auto peak = strongestPeak(*b.analysis, frameCount(*b.analysis) / 2);
    EXPECT_NEAR(peak.first * b.analysis->f0Hz, 2600.0, 2.0);
    EXPECT_LT(peak.first, 2.0);
}

// Files that hold no pitch are refused with a sentence instead of loading as a sample that plays
// nothing: a DC offset alone is silence once removed, a click too short for a fundamental gets
// the fundamental's sentence.
TEST(ResynthesisAnalyser, FilesWithoutAPitchAreRefused)
{
    TempFolder tmp;
    const double rate = 48000.0;
    const auto dcOnly = tmp.file("dc.wav"), click = tmp.file("click.wav");
    ASSERT_TRUE(writeMono(dcOnly, std::vector<float>(48000, 0.25f), rate, 32));
    ASSERT_TRUE(writeMono(click, harmonicTone(1000.0, { 0.5 }, 24.0 / rate, rate), rate, 32));
    const std::pair<juce::File, juce::String> cases[] = {
        { dcOnly, "The file is silent." },
        { click, "Could not determine the fundamental frequency of click.wav." },
    };
    for (const auto& [file, sentence] : cases)
    {
        const auto r = analyse(file);
        EXPECT_EQ(r.analysis, nullptr) << file.getFileName();
        EXPECT_FALSE(r.cancelled);
        EXPECT_EQ(r.error, sentence);
    }
}

// A sound without a pitch (a room's decaying response) still loads and plays: its analysis is
// made against the default root and says that it found no clear pitch; a tone's does not.
TEST(ResynthesisAnalyser, SoundsWithoutAPitchLoadAgainstTheDefaultRoot)
{
    TempFolder tmp;
    const double rate = 48000.0;
    std::vector<float> room((size_t) rate);
    std::uint32_t seed = 99;
    for (size_t n = 0; n < room.size(); ++n)
    {
        seed = seed * 1664525u + 1013904223u;
        room[n] = (float) (((double) (seed >> 8) / (1 << 24) - 0.5) * std::exp(-6.9 * (double) n / rate / 0.5));
    }
    const auto response = tmp.file("room.wav"), tone = tmp.file("tone.wav");
    ASSERT_TRUE(writeMono(response, room, rate, 32));
    ASSERT_TRUE(writeMono(tone, harmonicTone(220.0, { 0.5, 0.25 }, 0.5, rate), rate, 32));
    const auto r = analyse(response);
    ASSERT_NE(r.analysis, nullptr) << r.error;
    EXPECT_TRUE(r.noClearPitch);
    EXPECT_DOUBLE_EQ(r.analysis->f0Hz, resynthesisDefaultRootHz);
    const auto t = analyse(tone);
    ASSERT_NE(t.analysis, nullptr) << t.error;
    EXPECT_FALSE(t.noClearPitch);
}

// Played in a loop, an analysed steady tone wraps from its last frame to its first without a
// dip: over 50 ms windows around the wrap (long enough to part the harmonics) the pitch stays
// within 5 cents and the level within 1 dB of the middle of the sample.
TEST(ResynthesisAnalyser, ALoopedSteadyToneWrapsWithoutADip)
{
    TempFolder tmp;
    const double rate = 48000.0, f0 = 220.0;
    const auto file = tmp.file("steady.wav");
    ASSERT_TRUE(writeMono(file, harmonicTone(f0, { 0.5, 0.25, 0.125 }, 0.5, rate), rate, 32));
    auto r = analyse(file);
    ASSERT_NE(r.analysis, nullptr) << r.error;

    ResynthesisProvider provider;
    auto source = std::make_unique<ResynthesisSource>();
    source->analysis = std::shared_ptr<const ResynthesisAnalysis>(std::move(r.analysis));
    source->rootHz = source->analysis->f0Hz;
    source->f0OverRoot = 1.0;
    source->analysisSerial = 1;
    provider.publish(std::move(source));
    const double played = provider.acquire()->analysis->f0Hz;

    ResynthesisOscillator oscillator(&provider);
    oscillator.prepare(rate, 512);
    oscillator.setFrequencyHz(played);
    oscillator.start(1.0f, true);
    std::vector<float> out((size_t) (1.2 * rate), 0.0f);
    for (size_t t = 0; t < out.size(); t += 512)
        oscillator.renderNextBlock(out.data() + t, (int) std::min<size_t>(512, out.size() - t));

    const size_t window = 2400;
    auto levelAt = [&](size_t start) { return measure::amplitudeAt(out.data() + start, window, rate, played); };
    auto pitchAt = [&](size_t start) {
        return measure::peakFrequency(out.data() + start, window, rate, 0.8 * played, 1.2 * played);
    };
    const size_t middle = (size_t) (0.25 * rate);
    const double level = levelAt(middle), pitch = pitchAt(middle);
    ASSERT_GT(level, 0.0);
    // The frames' span runs out at 96 x 512 samples; the loop is back in frame 0 after it.
    const size_t wrap = (size_t) (frameCount(*provider.acquire()->analysis) * 512);
    for (size_t start = wrap - 7200; start + window <= wrap + 7200; start += window / 4)
    {
        EXPECT_NEAR(1200.0 * std::log2(pitchAt(start) / pitch), 0.0, 5.0) << "at sample " << start;
        EXPECT_NEAR(measure::toDb(levelAt(start) / level), 0.0, 1.0) << "at sample " << start;
    }
}

// A signal of one or two samples leaves a Hann window of zeros, through which nothing can be
// measured: the pass refuses it rather than dividing by its sum. Three samples are measured.
TEST(ResynthesisAnalyser, TinySignalsNeverDivideByAnEmptyWindow)
{
    for (int count : { 1, 2, 3 })
    {
        const std::vector<float> x((size_t) count, 0.5f);
        auto p = passes(x, 48000.0, 2048, ResynthesisWindow::hann, 440.0);
        if (count < 3)
        {
            EXPECT_EQ(p.result, ResynthesisStepResult::failed) << count;
            EXPECT_TRUE(p.analysis.frameOffsets.empty()) << count;
        }
        else
        {
            ASSERT_EQ(p.result, ResynthesisStepResult::ok) << count;
            EXPECT_TRUE(measure::allFinite(p.analysis.amplitudes.data(), p.analysis.amplitudes.size()));
        }
    }
}
