#include "resynthesis/ResynthesisFundamental.h"

#include "resynthesis/ResynthesisFirstPass.h"
#include "resynthesis/ResynthesisHarmonicSum.h"
#include "resynthesis/ResynthesisSourceReader.h"

#include "ResynthesisAudioFixtures.h"
#include "support/Measure.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace tormeldrizzek;
using namespace tormeldrizzek::fixtures;

namespace
{
double detect(const std::vector<float>& x, double rate, bool cancelled = false)
{
    std::atomic<bool> cancel{ cancelled };
    return detectFundamental(x.data(), (int) x.size(), rate, cancel, nullptr, 0.1f, 0.3f);
}

using measure::cents;

std::vector<float> averageSpectrumOf(const std::vector<float>& x, double rate, int size)
{
    std::atomic<bool> cancel{ false };
    ResynthesisStftSummary s;
    EXPECT_EQ(
        runFirstStftPass(x.data(), (int) x.size(), rate, size, ResynthesisWindow::hann, cancel, nullptr, 0.0f, 1.0f, s),
        ResynthesisStepResult::ok);
    return s.averageSpectrum;
}
} // namespace

TEST(ResynthesisFundamental, ProbeSizeKeepsBinsNarrow)
{
    struct Case
    {
        double rate;
        int size;
    };
    for (const Case c : { Case{ 22050.0, 8192 }, Case{ 32768.0, 8192 }, Case{ 32769.0, 16384 }, Case{ 48000.0, 16384 },
                          Case{ 65536.0, 16384 }, Case{ 96000.0, 65536 } })
        EXPECT_EQ(fundamentalProbeFftSize(c.rate), c.size) << c.rate;
}

TEST(ResynthesisFundamental, HarmonicTonesAreFoundAtTheirFundamental)
{
    struct Case
    {
        double f0, rate;
        std::vector<double> harmonics;
    };
    const Case cases[] = {
        { 220.0, 48000.0, { 0.5, 0.25, 0.166, 0.125, 0.1 } },
        { 220.0, 44100.0, { 0.5, 0.25, 0.166, 0.125, 0.1 } },
        { 110.0, 48000.0, { 0.3, 0.5, 0.2, 0.2 } }, // second harmonic stronger than the first
        { 440.0, 48000.0, { 0.5 } },                // a plain sine
        { 1000.0, 48000.0, { 0.4, 0.2 } },
    };
    for (const auto& c : cases)
    {
        const auto x = harmonicTone(c.f0, c.harmonics, 1.0, c.rate);
        EXPECT_NEAR(cents(estimateFundamental(x.data(), (int) x.size(), c.rate), c.f0), 0.0, 10.0) << c.f0;
        EXPECT_NEAR(cents(detect(x, c.rate), c.f0), 0.0, 10.0) << c.f0;
    }
}

TEST(ResynthesisFundamental, MissingFundamentalIsFoundBelowItsHarmonics)
{
    // Harmonics 2..6 of 200 Hz: the period is still that of 200 Hz, not 400.
    const auto x = harmonicTone(200.0, { 0.0, 0.4, 0.3, 0.25, 0.2, 0.15 }, 1.0, 48000.0);
    EXPECT_NEAR(cents(detect(x, 48000.0), 200.0), 0.0, 10.0);
}

TEST(ResynthesisFundamental, ShortOrQuietSignalsFallBackToTheStrongestSpectralPeak)
{
    const double rate = 48000.0;
    const auto shortTone = harmonicTone(300.0, { 0.5 }, 2000.0 / rate, rate);
    EXPECT_EQ(estimateFundamental(shortTone.data(), (int) shortTone.size(), rate), 0.0);

    // Every frame below 10^-2.5 RMS: no estimate, yet the spectrum still shows the tone.
    const auto quiet = harmonicTone(300.0, { 0.004 }, 1.0, rate);
    EXPECT_EQ(estimateFundamental(quiet.data(), (int) quiet.size(), rate), 0.0);
    const int probe = fundamentalProbeFftSize(rate);
    EXPECT_NEAR(detect(quiet, rate), 300.0, 0.5 * rate / probe);
}

TEST(ResynthesisFundamental, HighSineHasNoEstimateAndItsSubharmonicAsFundamental)
{
    const double rate = 48000.0;
    const auto x = harmonicTone(3000.0, { 0.5 }, 1.0, rate);
    EXPECT_EQ(estimateFundamental(x.data(), (int) x.size(), rate), 0.0);
    EXPECT_NEAR(cents(detect(x, rate), 1500.0), 0.0, 3.0);
    // With no energy at all in 20..2000 Hz the spectral fallback finds nothing.
    std::vector<float> spectrum(8193, 0.0f);
    spectrum[1000] = 1.0f; // 5859 Hz at 48 kHz / 16384
    EXPECT_EQ(estimateFromAverageSpectrum(spectrum, rate, 16384), 0.0);
}

namespace
{
// A whistle: a sine whose pitch wavers by 0.5 % at 5 Hz, with breath noise 30 dB under it.
std::vector<float> whistle(double hz, double rate)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<float> x((size_t) rate);
    double phase = 0.0;
    for (size_t n = 0; n < x.size(); ++n)
    {
        phase += hz * (1.0 + 0.005 * std::sin(twoPi * 5.0 * (double) n / rate)) / rate;
        x[n] = (float) (0.4 * std::sin(twoPi * phase) + 0.02 * noise(rng));
    }
    return x;
}

std::vector<float> quantised16(std::vector<float> x)
{
    for (auto& v : x)
        v = (float) (std::round(v * 32767.0) / 32767.0);
    return x;
}
} // namespace

// Above the range, the tone's highest exact subharmonic within it is the fundamental, so that the
// keys an octave (or a twelfth) above the root play the tone's own pitch.
TEST(ResynthesisFundamental, TonesAboveTheRangeGetTheirHighestSubharmonicWithin)
{
    const double rate = 48000.0;
    struct Case
    {
        const char* what;
        std::vector<float> signal;
        double expected;
    };
    const Case cases[] = {
        { "2600 Hz sine", harmonicTone(2600.0, { 0.5 }, 1.0, rate), 1300.0 },
        { "3000 Hz sine, 16-bit", quantised16(harmonicTone(3000.0, { 0.5 }, 1.0, rate)), 1500.0 },
        { "2200 Hz whistle", whistle(2200.0, rate), 1100.0 },
        { "3000 Hz whistle", whistle(3000.0, rate), 1500.0 },
        { "4500 Hz with its octave", harmonicTone(4500.0, { 0.3, 0.5 }, 1.0, rate), 1500.0 },
        { "7000 Hz sine", harmonicTone(7000.0, { 0.5 }, 1.0, rate), 7000.0 / 4.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(cents(detect(c.signal, rate), c.expected), 0.0, 3.0) << c.what;
}

TEST(ResynthesisFundamental, ValidationPrefersTheLowestCandidateThatExplainsThePeaks)
{
    const double rate = 48000.0;
    const int size = 16384;
    const auto harmonic = averageSpectrumOf(harmonicTone(220.0, { 0.5, 0.25, 0.16, 0.12, 0.1 }, 1.0, rate), rate, size);
    // An estimate an octave too high is brought down; the right one stays.
    EXPECT_NEAR(validateFundamentalAgainstSpectrum(440.0, harmonic, rate, size), 220.0, 1e-9);
    EXPECT_NEAR(validateFundamentalAgainstSpectrum(220.0, harmonic, rate, size), 220.0, 1e-9);
    // Half of it would explain the same peaks but has no peak of its own near 110 Hz.
    EXPECT_NEAR(validateFundamentalAgainstSpectrum(110.0, harmonic, rate, size), 220.0, 1e-9);

    // Estimate and half both have a peak near themselves and explain the peaks equally well
    // (all odd and even multiples of 110 are present): the lower one wins.
    const auto dense = averageSpectrumOf(harmonicTone(110.0, { 0.5, 0.5, 0.5, 0.5 }, 1.0, rate), rate, size);
    EXPECT_NEAR(validateFundamentalAgainstSpectrum(220.0, dense, rate, size), 110.0, 1e-9);

    // Degenerate inputs leave the estimate alone.
    EXPECT_EQ(validateFundamentalAgainstSpectrum(300.0, { 0.0f, 1.0f }, rate, size), 300.0);
    EXPECT_EQ(validateFundamentalAgainstSpectrum(300.0, std::vector<float>(100, 0.0f), rate, size), 300.0);
    EXPECT_EQ(validateFundamentalAgainstSpectrum(300.0, harmonic, 0.0, size), 300.0);
    EXPECT_TRUE(std::isnan(validateFundamentalAgainstSpectrum(NAN, harmonic, rate, size)));
}

TEST(ResynthesisFundamental, SpectralFallbackRefinesTheStrongestBin)
{
    const double rate = 48000.0;
    const int size = 16384;
    const auto spectrum = averageSpectrumOf(harmonicTone(301.3, { 0.5 }, 1.0, rate), rate, size);
    // Within a tenth of a bin of the true frequency (the log-parabola is near exact for Hann).
    EXPECT_NEAR(estimateFromAverageSpectrum(spectrum, rate, size), 301.3, 0.1 * rate / size);
    EXPECT_EQ(estimateFromAverageSpectrum({ 1.0f, 2.0f }, rate, size), 0.0);
    EXPECT_EQ(estimateFromAverageSpectrum(std::vector<float>(8193, 0.0f), rate, size), 0.0);
}

TEST(ResynthesisFundamental, CancellationMakesDetectionReturnZero)
{
    const auto x = harmonicTone(220.0, { 0.5, 0.25 }, 1.0, 48000.0);
    EXPECT_EQ(detect(x, 48000.0, true), 0.0);
}

TEST(ResynthesisFundamental, ExtremeInputsStayInRangeOrGiveZero)
{
    const double rate = 48000.0;
    std::vector<float> noise(48000);
    std::uint32_t seed = 12345;
    for (auto& v : noise)
    {
        seed = seed * 1664525u + 1013904223u;
        v = (float) ((double) (seed >> 8) / (1 << 24) - 0.5);
    }
    const double f = detect(noise, rate);
    EXPECT_TRUE(f == 0.0 || (f >= 20.0 && f <= 2000.0)) << f;
    const std::vector<float> loud(48000, 1e5f);
    const double g = detect(loud, rate);
    EXPECT_TRUE(g == 0.0 || (g >= 20.0 && g <= 2000.0)) << g;
    EXPECT_EQ(estimateFundamental(nullptr, 4096, rate), 0.0);
    EXPECT_EQ(estimateFundamental(noise.data(), 4096, 0.0), 0.0);
    EXPECT_EQ(estimateFundamental(noise.data(), 4096, 80.0), 0.0); // maximum lag below 5
}

namespace
{
// A voiced sound as a speaker makes it: harmonics falling at 6 dB per octave up to 4 kHz with a
// vowel-like lift around 700 Hz, every period a little longer or shorter than the last (1 %
// jitter), a slow intonation drift of 3 % and a white noise floor, which at 0.08 lies about
// 40 dB under the strongest harmonic of the averaged spectrum.
std::vector<float> voice(double f0, double rate, double seconds, unsigned seed, double floorLevel)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> jitter(0.0, 0.01);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<float> x((size_t) (seconds * rate));
    double phase = 0.0, periodFactor = 1.0;
    const int harmonics = (int) (4000.0 / f0);
    for (size_t n = 0; n < x.size(); ++n)
    {
        const double t = (double) n / rate;
        const double f = f0 * (1.0 + 0.03 * std::sin(twoPi * 0.7 * t)) * periodFactor;
        phase += f / rate;
        if (phase >= 1.0)
        {
            phase -= 1.0;
            periodFactor = 1.0 + jitter(rng);
        }
        double v = 0.0;
        for (int k = 1; k <= harmonics; ++k)
        {
            const double hz = k * f0;
            const double lift = 1.0 + 2.0 * std::exp(-std::pow((hz - 700.0) / 250.0, 2.0));
            v += lift / k * std::sin(twoPi * k * phase);
        }
        x[n] = (float) (0.15 * v + floorLevel * noise(rng));
    }
    return x;
}
} // namespace

// The half-frequency candidate needs real evidence: a small bump of the averaged spectrum near
// half the estimate, which the smeared harmonics of every voice have somewhere, is not enough.
TEST(ResynthesisFundamental, JitteredVoicesAreNotHalved)
{
    for (double f0 : { 111.5, 140.0, 210.5 })
        for (unsigned seed : { 1u, 2u, 3u })
        {
            const auto x = voice(f0, 48000.0, 1.5, seed, 0.08);
            EXPECT_NEAR(cents(detect(x, 48000.0), f0), 0.0, 60.0) << f0 << " seed " << seed;
        }
}

// Half the estimate still wins where the spectrum shows it: its own partial, or its odd
// harmonics, which the estimate cannot explain, within 20 dB of the estimate's own peak.
TEST(ResynthesisFundamental, HalfTheEstimateWinsOnlyOnEvidence)
{
    const double rate = 48000.0;
    const int size = 16384;
    struct Case
    {
        const char* what;
        std::vector<double> harmonicsOf110;
        double expected;
    };
    const Case cases[] = {
        { "own partial 6 dB under", { 0.25, 0.5, 0.0, 0.3 }, 110.0 },
        { "own partial 26 dB under, third harmonic strong", { 0.025, 0.5, 0.3, 0.3 }, 110.0 },
        { "own partial 30 dB under, fifth harmonic 14 dB under", { 0.016, 0.5, 0.0, 0.3, 0.1, 0.2 }, 110.0 },
        { "only a bump 30 dB under", { 0.016, 0.5, 0.0, 0.3, 0.0, 0.2 }, 220.0 },
    };
    for (const auto& c : cases)
    {
        const auto spectrum = averageSpectrumOf(harmonicTone(110.0, c.harmonicsOf110, 1.0, rate), rate, size);
        EXPECT_NEAR(validateFundamentalAgainstSpectrum(220.0, spectrum, rate, size), c.expected, 1e-9) << c.what;
    }
}

// A speaker's voice that ends its phrase in a low creak an octave down: the averaged spectrum
// then holds peaks at half the voice's pitch and at its odd multiples, so half the estimate
// explains every peak. The frames of the phrase itself have nothing halfway between their
// harmonics; only the creak's do, and it is the smaller part, so the phrase keeps its octave.
TEST(ResynthesisFundamental, PhraseEndingInALowCreakKeepsItsOctave)
{
    for (double rate : { 22050.0, 48000.0 })
        for (double f0 : { 120.0, 150.0 })
        {
            auto x = voice(f0, rate, 2.0, 5u, 0.01);
            const auto creak = voice(f0 / 2.0, rate, 0.8, 6u, 0.01);
            x.insert(x.end(), creak.begin(), creak.end());
            const double estimate = estimateFundamental(x.data(), (int) x.size(), rate);
            ASSERT_NEAR(cents(estimate, f0), 0.0, 60.0) << rate << " " << f0;
            EXPECT_NEAR(cents(detect(x, rate), estimate), 0.0, 1.0) << rate << " " << f0;
        }
}

// A low voice spoken fast: short syllables of changing loudness with pauses between, so that at
// the longest lags the two short stretches a frame compares are both quiet and differ little
// without being alike. The voice keeps its pitch instead of reading as 25 to 40 Hz.
TEST(ResynthesisFundamental, FastLowVoicesAreNotReadFromTheLongestLags)
{
    for (double rate : { 44100.0, 48000.0 })
        for (unsigned seed : { 11u, 12u, 13u })
        {
            const double f0 = 78.0;
            auto x = voice(f0, rate, 3.0, seed, 0.002);
            std::mt19937 rng(seed);
            std::uniform_real_distribution<double> uniform(0.0, 1.0);
            for (size_t n = 0; n < x.size();)
            {
                const auto voiced = (size_t) ((0.02 + 0.05 * uniform(rng)) * rate);
                const auto pause = (size_t) ((0.01 + 0.03 * uniform(rng)) * rate);
                const double loudness = std::pow(10.0, -1.0 * uniform(rng));
                for (size_t i = 0; i < voiced + pause && n < x.size(); ++i, ++n)
                    x[n] *= (float) (i < voiced ? loudness * std::sin(3.14159265358979 * (double) i / (double) voiced)
                                                : 0.0);
            }
            // Its intonation drifts by 3 %, so the median frame lies within a semitone of f0.
            EXPECT_NEAR(cents(detect(x, rate), f0), 0.0, 100.0) << rate << " seed " << seed;
        }
}

namespace
{
// A committed recording, read as the analysis reads it (mean removed).
std::vector<float> recording(const juce::String& name, double& rate)
{
    std::atomic<bool> cancel{ false };
    ResynthesisMonoSource source;
    juce::String error;
    EXPECT_EQ(readResynthesisSource(fixturesFolder().getChildFile(name), cancel, source, error),
              ResynthesisStepResult::ok)
        << error;
    double sum = 0.0;
    for (float v : source.samples)
        sum += v;
    for (float& v : source.samples)
        v -= (float) (sum / (double) std::max<size_t>(1, source.samples.size()));
    rate = source.sampleRate;
    return source.samples;
}

// A committed recording and the pitch a reference tracker reads from its full-band original.
struct Recorded
{
    const char* name;
    double hz;
};

// Each recording reads within `centsWithin` of its pitch.
void expectRecordingsRead(std::initializer_list<Recorded> recordings, double centsWithin)
{
    for (const Recorded& r : recordings)
    {
        double recordedRate = 0.0;
        const auto x = recording(r.name, recordedRate);
        ASSERT_FALSE(x.empty()) << r.name;
        EXPECT_NEAR(cents(detect(x, recordedRate), r.hz), 0.0, centsWithin) << r.name;
    }
}

// White noise from a fixed seed, optionally decaying like a room's response.
std::vector<float> noise(double rate, double seconds, double decaySeconds)
{
    std::vector<float> x((size_t) (rate * seconds));
    std::uint32_t seed = 777;
    for (size_t n = 0; n < x.size(); ++n)
    {
        seed = seed * 1664525u + 1013904223u;
        const double white = (double) (seed >> 8) / (1 << 24) - 0.5;
        x[n] = (float) (white * (decaySeconds > 0.0 ? std::exp(-6.9 * (double) n / rate / decaySeconds) : 0.5));
    }
    return x;
}
} // namespace

// Rough voices (espeak-ng's croak and grandpa, both near 107 Hz by two independent trackers):
// their frames seldom dip under the threshold, and their strongest partials are formants near
// 660 and 700 Hz. The voiced frames they do have give the pitch.
TEST(ResynthesisFundamental, RoughVoicesAreReadFromTheirFramesNotTheirFormants)
{
    for (const char* name : { "voices/croaky-voice.wav", "voices/old-voice.wav" })
    {
        double rate = 0.0;
        const auto x = recording(name, rate);
        ASSERT_FALSE(x.empty()) << name;
        EXPECT_NEAR(cents(detect(x, rate), 107.0), 0.0, 100.0) << name;
    }
}

// Without voiced frames the spectrum's common spacing of partials is the pitch, not its strongest
// partial: a voice-like series on 120 Hz whose fifth harmonic (a formant) is the loudest.
TEST(ResynthesisFundamental, HarmonicSumFindsTheSpacingNotTheFormant)
{
    const double rate = 48000.0;
    const int size = 16384;
    const auto spectrum = averageSpectrumOf(
        harmonicTone(120.0, { 0.2, 0.25, 0.3, 0.6, 1.0, 0.5, 0.2, 0.1, 0.08, 0.06 }, 1.0, rate), rate, size);
    const auto fit = harmonicSumFundamental(spectrum, rate, size);
    EXPECT_TRUE(fit.harmonic);
    EXPECT_NEAR(cents(fit.hz, 120.0), 0.0, 5.0);
    // Only a sine: its own partial.
    const auto sine = averageSpectrumOf(harmonicTone(301.3, { 0.5 }, 1.0, rate), rate, size);
    EXPECT_NEAR(harmonicSumFundamental(sine, rate, size).hz, 301.3, 0.1 * rate / size);
    EXPECT_FALSE(harmonicSumFundamental(std::vector<float>(8193, 0.0f), rate, size).harmonic);
}

// A root is never a frequency the sound holds nothing at while an octave above is a strong
// partial; where the odd multiples show the lower pitch (a missing fundamental) it stays.
TEST(ResynthesisFundamental, ARootIsNeverWhereTheSpectrumHoldsNothing)
{
    const double rate = 48000.0;
    const int size = 16384;
    const auto tone = averageSpectrumOf(harmonicTone(220.0, { 0.5, 0.3, 0.2, 0.1 }, 1.0, rate), rate, size);
    const auto missing =
        averageSpectrumOf(harmonicTone(200.0, { 0.0, 0.4, 0.3, 0.25, 0.2, 0.15 }, 1.0, rate), rate, size);
    struct Case
    {
        const char* what;
        const std::vector<float>& spectrum;
        double hz, expected;
    };
    const Case cases[] = {
        { "an octave under the tone", tone, 110.0, 220.0 },
        { "two octaves under the tone", tone, 55.0, 220.0 },
        { "the tone", tone, 220.0, 220.0 },
        { "the missing fundamental", missing, 200.0, 200.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(confirmOctaveAgainstSpectrum(c.hz, c.spectrum, rate, size), c.expected, 1e-9) << c.what;
}

// Noise, a whisper-like hiss and a room's decaying response have no pitch: detection says so
// (0) instead of naming the strongest bump of their spectrum.
TEST(ResynthesisFundamental, SoundsWithoutAPitchHaveNone)
{
    const double rate = 48000.0;
    EXPECT_EQ(detect(noise(rate, 1.0, 0.0), rate), 0.0);
    EXPECT_EQ(detect(noise(rate, 1.5, 0.4), rate), 0.0);
    EXPECT_EQ(detect(noise(44100.0, 3.0, 2.0), 44100.0), 0.0);
}

namespace
{
// A sawtooth's harmonics (1 / k) up to `topHz`, so that it stays band-limited at every rate.
std::vector<float> sawtooth(double f0, double topHz, double seconds, double rate)
{
    std::vector<double> amplitudes;
    for (int k = 1; k * f0 <= std::min(topHz, 0.45 * rate); ++k)
        amplitudes.push_back(0.4 / k);
    return harmonicTone(f0, amplitudes, seconds, rate);
}
} // namespace

// Down to the lowest root, a low tone reads at its own period, not at the longest lag a frame
// compares (which at 48 kHz would be about 26.8 Hz).
TEST(ResynthesisFundamental, TonesNearTheLowestRootReadAtTheirOwnPeriod)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (double f0 : { 20.5, 22.0, 25.0, 26.5, 28.0 })
        {
            const auto x = sawtooth(f0, 2000.0, 2.0, rate);
            EXPECT_NEAR(cents(detect(x, rate), f0), 0.0, 5.0) << f0 << " Hz at " << rate;
        }
}

// A tone reads within 2 cents at every rate, the lowest included, where a period spans only a
// few samples and the dip's position between them decides.
TEST(ResynthesisFundamental, TonesReadTrueAtEveryRate)
{
    for (double rate : { 8000.0, 11025.0, 16000.0, 22050.0, 44100.0, 48000.0, 96000.0 })
        for (double f0 : { 440.0, 880.0, 1500.0 })
        {
            const auto sine = harmonicTone(f0, { 0.5 }, 1.0, rate);
            EXPECT_NEAR(cents(detect(sine, rate), f0), 0.0, 2.0) << "sine " << f0 << " Hz at " << rate;
            const auto rich = sawtooth(f0, 0.45 * rate, 1.0, rate);
            EXPECT_NEAR(cents(detect(rich, rate), f0), 0.0, 2.0) << "sawtooth " << f0 << " Hz at " << rate;
        }
}

namespace
{
// Partials at `ratios` of `f0`, each with its amplitude and its decay time in seconds.
struct Partial
{
    double ratio, amplitude, decaySeconds;
};

std::vector<float> struck(double f0, const std::vector<Partial>& partials, double seconds, double rate)
{
    std::vector<float> x((size_t) (seconds * rate));
    for (size_t n = 0; n < x.size(); ++n)
    {
        const double t = (double) n / rate;
        double v = 0.0;
        for (const auto& p : partials)
            v += p.amplitude * std::exp(-t / p.decaySeconds) * std::sin(twoPi * p.ratio * f0 * t);
        x[n] = (float) v;
    }
    return x;
}

// A low periodic rumble (a 29 Hz hum with its octave) around `inside`, as loud in energy as the
// sound it surrounds.
std::vector<float> withRumble(const std::vector<float>& inside, double rate, double seconds)
{
    const auto rumble = harmonicTone(29.0, { 0.3, 0.1 }, seconds, rate);
    std::vector<float> x(rumble.begin(), rumble.end());
    x.insert(x.end(), inside.begin(), inside.end());
    x.insert(x.end(), rumble.begin(), rumble.end());
    return x;
}
} // namespace

// Sounds whose pitch a listener hears at once: a bar's inharmonic partials (the lowest is its
// pitch, the others lie at no multiple of it, so no period fits them all) and a short word between
// stretches of rumble that outlast it, stronger in energy yet far quieter to the ear.
TEST(ResynthesisFundamental, SoundsReadAsTheyAreHeard)
{
    const double rate = 44100.0;
    const std::vector<Partial> bar = { { 1.0, 0.5, 4.0 }, { 2.756, 0.3, 2.0 }, { 5.404, 0.1, 1.0 } };
    struct Case
    {
        const char* what;
        std::vector<float> signal;
        double expected, centsWithin;
    };
    const Case cases[] = {
        { "glockenspiel bar", struck(1845.0, bar, 1.5, rate), 1845.0, 10.0 },
        { "bar an octave lower", struck(922.5, bar, 1.5, rate), 922.5, 10.0 },
        // Its intonation drifts by 3 %.
        { "short word in rumble", withRumble(voice(109.0, rate, 0.5, 21u, 0.002), rate, 1.5), 109.0, 100.0 },
        { "shorter word in rumble", withRumble(voice(131.0, rate, 0.35, 22u, 0.002), rate, 1.2), 131.0, 100.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(cents(detect(c.signal, rate), c.expected), 0.0, c.centsWithin) << c.what;
}

namespace
{
// A spoken phrase: syllables of 0.18 s with pauses of 0.06 s between, its pitch following
// `contour` (Hz at a time in seconds) with 1 % jitter, harmonics falling at 6 dB per octave with a
// vowel-like lift around formantHz, only those within lowHz..highHz (a telephone keeps 300 to
// 3400 Hz).
template <typename Contour>
std::vector<float> phrase(const Contour& contour, double seconds, double rate, unsigned seed, double lowHz,
                          double highHz, double formantHz = 700.0)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> jitter(0.0, 0.01);
    std::vector<float> x((size_t) (seconds * rate));
    double phase = 0.0, periodFactor = 1.0;
    for (size_t n = 0; n < x.size(); ++n)
    {
        const double t = (double) n / rate;
        const double within = std::fmod(t, 0.24);
        if (within >= 0.18)
            continue;
        const double f = contour(t) * periodFactor;
        phase += f / rate;
        if (phase >= 1.0)
        {
            phase -= 1.0;
            periodFactor = 1.0 + jitter(rng);
        }
        double v = 0.0;
        for (int k = 1; k * f <= std::min(highHz, 0.45 * rate); ++k)
            if (k * f >= lowHz)
            {
                const double lift = 1.0 + 2.0 * std::exp(-std::pow((k * f - formantHz) / 250.0, 2.0));
                v += lift / k * std::sin(twoPi * k * phase);
            }
        x[n] = (float) (0.15 * v * std::sin(3.14159265358979 * within / 0.18));
    }
    return x;
}

// The time-weighted median of a contour over a phrase's syllables, as a listener hears its root.
template <typename Contour>
double contourMedian(const Contour& contour, double seconds)
{
    std::vector<double> values;
    for (double t = 0.0; t < seconds; t += 0.001)
        if (std::fmod(t, 0.24) < 0.18)
            values.push_back(contour(t));
    std::nth_element(values.begin(), values.begin() + (std::ptrdiff_t)(values.size() / 2), values.end());
    return values[values.size() / 2];
}
} // namespace

// A voice heard through a telephone (300 to 3400 Hz at 8 kHz): its fundamental and often its
// second harmonic are gone, yet it is plainly voiced and keeps its pitch, which the difference of
// its harmonics still carries.
TEST(ResynthesisFundamental, TelephoneVoicesKeepTheirPitch)
{
    // Spoken phrases through a telephone band (see tools/fixtures/make-voices.sh for the
    // pitch of their full-band originals), their contours spreading 250 to 420 cents, two short
    // words of a low voice, whose periods dip shallow in every frame yet are plainly voiced, and two
    // of a higher voice whose pitch falls at their ends to where, without its lowest partials, it
    // sounds 30 to 40 dB under their loudest.
    expectRecordingsRead(
        { Recorded{ "voices/telephone-statement.wav", 100.4 }, Recorded{ "voices/telephone-exclamation.wav", 98.6 },
          Recorded{ "voices/telephone-syllables.wav", 100.6 }, Recorded{ "voices/telephone-word.wav", 80.1 },
          Recorded{ "voices/telephone-greeting.wav", 79.4 }, Recorded{ "voices/telephone-high-word.wav", 160.1 },
          Recorded{ "voices/telephone-high-greeting.wav", 153.9 },
          // A low diphone voice whose frames follow its first formant's ringing, at 4 to 5 times
          // its pitch.
          Recorded{ "voices/telephone-diphone-word.wav", 97.3 },
          Recorded{ "voices/telephone-diphone-phrase.wav", 93.8 } },
        100.0);

    const double rate = 8000.0;
    for (double f0 : { 85.0, 100.0, 120.0, 140.0, 210.0 })
        for (unsigned seed : { 31u, 32u })
        {
            const auto steady = [f0](double t) { return f0 * (1.0 + 0.03 * std::sin(twoPi * 0.7 * t)); };
            const auto x = phrase(steady, 1.5, rate, seed, 300.0, 3400.0);
            EXPECT_NEAR(cents(detect(x, rate), contourMedian(steady, 1.5)), 0.0, 100.0) << f0 << " seed " << seed;
        }
}

// Without its lowest band a voice has no partial at its pitch, so the averaged spectrum cannot
// show one there; where its pitch moves, that spectrum's smeared odd harmonics must not lift the
// octave its frames agree on. A held beep of that band, whose averaged partials are as sharp as a
// frame's, is still read at its own partial.
TEST(ResynthesisFundamental, TelephoneVoicesKeepTheOctaveTheirFramesAgreeOn)
{
    double recordedRate = 0.0;
    const auto phrase = recording("voices/telephone-high-statement.wav", recordedRate);
    ASSERT_FALSE(phrase.empty());
    EXPECT_NEAR(cents(detect(phrase, recordedRate), 196.5), 0.0, 100.0);

    // Short beeps of a voice menu, 16-bit; the frames of the first read it an octave low.
    const double rate = 8000.0;
    for (double hz : { 700.03, 877.0, 1400.0 })
        EXPECT_NEAR(cents(detect(quantised16(harmonicTone(hz, { 0.184 }, 0.4255, rate)), rate), hz), 0.0, 5.0) << hz;
}

// Voices through a telephone whose lower stretches show no period in their frames, though their
// partials there keep the voice's spacing: left out, they move the median sharp (or leave only
// frames that read an octave up), so the frames beside the voiced contour that fit its comb count.
TEST(ResynthesisFundamental, TelephoneVoicesCountTheirLowStretches)
{
    expectRecordingsRead({ Recorded{ "voices/telephone-low-stretch-syllables.wav", 101.6 },
                           Recorded{ "voices/telephone-low-stretch-exclamation.wav", 106.1 },
                           Recorded{ "voices/telephone-low-stretch-greeting.wav", 167.3 },
                           Recorded{ "voices/telephone-low-stretch-word.wav", 98.5 } },
                         50.0);
}

namespace
{
// Pink noise through a telephone's band (300 to 3400 Hz at 8 kHz): every bin of the band at a
// random phase and 1 / sqrt(f), so the band holds as much energy per octave as a voice's.
std::vector<float> telephoneHiss(double seconds, unsigned seed)
{
    const double rate = 8000.0;
    const int order = 15; // 4.1 s
    const int size = 1 << order;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> phase(0.0, twoPi);
    std::vector<float> bins((size_t) size * 2, 0.0f);
    for (int k = 1; k < size / 2; ++k)
    {
        const double f = k * rate / size;
        if (f < 300.0 || f > 3400.0)
            continue;
        const double p = phase(rng);
        bins[(size_t) (2 * k)] = (float) (std::cos(p) / std::sqrt(f));
        bins[(size_t) (2 * k + 1)] = (float) (std::sin(p) / std::sqrt(f));
    }
    juce::dsp::FFT(order).performRealOnlyInverseTransform(bins.data());
    std::vector<float> x(bins.begin(), bins.begin() + (std::ptrdiff_t)(seconds * rate));
    float peak = 0.0f;
    for (float v : x)
        peak = std::max(peak, std::abs(v));
    for (float& v : x)
        v *= 0.5f / peak;
    return x;
}
} // namespace

// A short, low, breathy word through a telephone: hardly a frame dips deep enough to count as a
// rough voice's on its own, and none has a neighbour that does, so the word got no pitch though it
// is plainly voiced; the frames beside a rough one that show the same period, shallower, confirm
// it. Noise through the same band still has no pitch.
TEST(ResynthesisFundamental, ShortTelephoneWordsWithFewVoicedFramesGetAPitch)
{
    expectRecordingsRead({ Recorded{ "voices/telephone-few-frames-m3.wav", 82.2 },
                           Recorded{ "voices/telephone-few-frames-m1.wav", 76.4 } },
                         50.0);
    for (double seconds : { 0.4, 1.0, 2.5 })
        for (unsigned seed : { 61u, 62u })
            EXPECT_EQ(detect(telephoneHiss(seconds, seed), 8000.0), 0.0) << seconds << " s, seed " << seed;
}

// Low voices through a telephone whose first formant rings at a period that does not divide theirs:
// in many rough frames that ringing dips nearly as deep as the voice's period, earlier, and a
// frame taking it reads several times the pitch, between two of the voice's harmonics, where no
// subharmonic brings it back.
TEST(ResynthesisFundamental, TelephoneVoicesAreNotReadAtTheirFormantsRinging)
{
    expectRecordingsRead({ Recorded{ "voices/telephone-ringing-greeting.wav", 88.5 },
                           Recorded{ "voices/telephone-ringing-exclamation.wav", 90.2 } },
                         100.0);
}

// A voice through a telephone whose second harmonic sits just above the band's edge: through a
// gentle filter's skirt it passes for a fundamental, and the word was read as a full-band one,
// its frames at their whole waveform, where a formant's ringing sets the period.
TEST(ResynthesisFundamental, TelephoneVoicesJustAboveTheBandsEdgeAreReadAsBandLimited)
{
    expectRecordingsRead({ Recorded{ "voices/telephone-high-edge-word.wav", 146.9 } }, 50.0);
}

// A higher voice through a telephone that doubles its period in stretches (its contours spreading
// 480 to 640 cents): there its odd harmonics sound far under its even ones, and the comb of half
// its pitch explains every partial as well as its own, so a few neighbouring frames read low must
// not pull those stretches down an octave.
TEST(ResynthesisFundamental, TelephoneVoicesWithWeakOddHarmonicsStayAtTheirOctave)
{
    expectRecordingsRead({ Recorded{ "voices/telephone-wide-exclamation.wav", 301.7 },
                           Recorded{ "voices/telephone-wide-question.wav", 221.9 },
                           Recorded{ "voices/telephone-wide-statement.wav", 244.5 } },
                         100.0);
}

// The same voice where some of its frames read the doubled period themselves (their odd harmonics
// faint between the even ones): those frames go back up to the octave of the frames beside them,
// rather than pull the phrase's median down by a fourth or more.
TEST(ResynthesisFundamental, TelephoneVoicesWhoseFramesReadADoubledPeriodGoBackUp)
{
    expectRecordingsRead({ Recorded{ "voices/telephone-wide-de-exclamation.wav", 291.6 },
                           Recorded{ "voices/telephone-wide-sv-exclamation.wav", 289.6 } },
                         100.0);
}

// A low voice through a telephone spoken with a wide range: some of its short voiced stretches, a
// few frames between two consonants, read at twice its pitch, and there the combs of the reading
// and of its half fit the partials about as well; standing alone such a stretch kept the reading,
// joined to the stretches beside it across the consonant it takes their octave.
TEST(ResynthesisFundamental, ShortTelephoneStretchesTakeTheOctaveOfTheStretchesBeside)
{
    expectRecordingsRead({ Recorded{ "voices/telephone-wide-low-exclamation.wav", 126.5 } }, 100.0);
}

// A higher voice through a telephone whose first formant lies on its second harmonic, now its
// lowest and strongest partial: a frame's period then dips as deep at that harmonic's as at its
// own, in every frame of a vowel, and only the odd harmonics sounding between the second
// harmonic's own tell its octave.
TEST(ResynthesisFundamental, TelephoneVoicesWhoseSecondHarmonicLeadsKeepTheirOctave)
{
    const double rate = 8000.0;
    for (double f0 : { 180.0, 210.0, 240.0 })
        for (unsigned seed : { 51u, 52u })
        {
            const auto gliding = [f0](double t) { return f0 * std::exp2(0.25 * std::sin(twoPi * 0.4 * t) - 0.1 * t); };
            const auto x = phrase(gliding, 2.4, rate, seed, 300.0, 3400.0, 2.0 * f0);
            EXPECT_NEAR(cents(detect(x, rate), contourMedian(gliding, 2.4)), 0.0, 100.0) << f0 << " seed " << seed;
        }
}

// A phrase whose pitch moves (a rise and fall over a slow decline, spreading a few hundred cents):
// its root is the median of its contour over time, not that of its steadiest stretches, at full
// band and through a telephone.
TEST(ResynthesisFundamental, MovingPhrasesReadAtTheMedianOfTheirContour)
{
    struct Case
    {
        double startHz, accentOctaves, declineOctaves, rate, lowHz, highHz;
    };
    const Case cases[] = {
        { 110.0, 0.3, 0.2, 22050.0, 0.0, 11000.0 }, { 110.0, 0.6, 0.3, 22050.0, 0.0, 11000.0 },
        { 200.0, 0.5, 0.4, 44100.0, 0.0, 20000.0 }, { 100.0, 0.4, 0.2, 8000.0, 300.0, 3400.0 },
        { 130.0, 0.6, 0.4, 8000.0, 300.0, 3400.0 },
    };
    for (const auto& c : cases)
    {
        const double seconds = 2.4;
        const auto contour = [&c, seconds](double t) {
            return c.startHz
                   * std::exp2(c.accentOctaves * std::sin(3.14159265358979 * t / seconds)
                               - c.declineOctaves * t / seconds);
        };
        const auto x = phrase(contour, seconds, c.rate, 41u, c.lowHz, c.highHz);
        EXPECT_NEAR(cents(detect(x, c.rate), contourMedian(contour, seconds)), 0.0, 100.0)
            << c.startHz << " Hz, accent " << c.accentOctaves << " at " << c.rate << " (" << c.lowHz << " Hz up)";
    }
}

// An exclamation whose pitch falls fast between its syllables, a semitone or more from one frame to
// the next, where the frames dip only as deep as a rough voice's: those falls are part of its
// contour, and leaving them out reads it 140 cents flat.
TEST(ResynthesisFundamental, FastFallsBetweenSyllablesCount)
{
    expectRecordingsRead({ Recorded{ "voices/fast-fall-exclamation.wav", 277.9 } }, 100.0);
}

// A word whose second syllable, plainly voiced, fades 33 to 36 dB under its first: a listener
// hears both syllables' pitch, and the first alone reads 220 cents sharp.
TEST(ResynthesisFundamental, AWordsQuietLastSyllableCounts)
{
    expectRecordingsRead({ Recorded{ "voices/quiet-tail-word.wav", 151.0 } }, 100.0);
}

// The frames a survey sets beside a reference tracker's contour are those the estimate is the
// median of: in the order of the signal, every one within range, their median the estimate; for a
// voice without its lowest band, each frame at its pitch rather than at its formant's ringing.
TEST(ResynthesisFundamental, TheVoicedFramesAreThoseTheEstimateIsTheMedianOf)
{
    const double rate = 44100.0;
    const auto tone = sawtooth(220.0, 5000.0, 1.0, rate);
    const auto frames = fundamentalFrames(tone.data(), (int) tone.size(), rate);
    ASSERT_GE(frames.size(), 10u);
    std::vector<double> values;
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        if (i > 0)
        {
            EXPECT_GT(frames[i].start, frames[i - 1].start);
        }
        EXPECT_GE(frames[i].hz, 20.0);
        EXPECT_LE(frames[i].hz, 2000.0);
        values.push_back(frames[i].hz);
    }
    std::sort(values.begin(), values.end());
    EXPECT_NEAR(values[values.size() / 2], estimateFundamental(tone.data(), (int) tone.size(), rate), 0.5);

    double recordedRate = 0.0;
    const auto word = recording("voices/telephone-diphone-word.wav", recordedRate);
    ASSERT_FALSE(word.empty());
    const auto voiced = fundamentalFrames(word.data(), (int) word.size(), recordedRate);
    ASSERT_FALSE(voiced.empty());
    int nearThePitch = 0;
    for (const auto& frame : voiced)
        nearThePitch += std::abs(cents(frame.hz, 97.3)) <= 300.0;
    EXPECT_GT(2 * nearThePitch, (int) voiced.size());
    EXPECT_TRUE(fundamentalFrames(nullptr, 0, 44100.0).empty());
}
