#include "resynthesis/ResynthesisCombContour.h"
#include "resynthesis/ResynthesisOctaveAbove.h"

#include "ResynthesisAudioFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tormeldrizzek;

namespace
{
constexpr double rate = 8000.0;
constexpr int length = 372; // a frame of 46 ms at 8 kHz, a quarter of it apart
constexpr int hop = 93;

// Half a second of a voice at `f0` through a telephone's band, its harmonics falling at 6 dB an
// octave, the odd ones `oddDb` under that: a voice at twice f0 whose cycles alternate a little
// where oddDb is large.
std::vector<float> voice(double f0, double oddDb)
{
    const double oddGain = std::pow(10.0, -oddDb / 20.0);
    return fixtures::bandTone(
        f0, 300.0, 3400.0, [&](int k) { return 0.1 / k * (k % 2 == 1 ? oddGain : 1.0); }, 0.5, rate);
}

double centsBetween(double a, double b)
{
    return 1200.0 * std::log2(a / b);
}
} // namespace

// The octave above a reading is offered where the reading's odd harmonics are faint and that octave
// explains the partials, and stands alone where they are missing; never for a voice read right, nor
// for a low voice read at a multiple of its pitch (the upper comb misses its partials).
TEST(ResynthesisOctaveAbove, IsOfferedOnlyWhereTheReadingsOddHarmonicsAreFaint)
{
    struct Case
    {
        const char* what;
        double f0, oddDb, reading;
        bool possible, certain;
    };
    const Case cases[] = {
        { "a 300 Hz voice read at its doubled period, subharmonics 30 dB under", 150.0, 30.0, 150.0, true, true },
        { "a 300 Hz voice read at its doubled period, subharmonics 8 dB under", 150.0, 8.0, 150.0, true, false },
        { "a 150 Hz voice read right", 150.0, 0.0, 150.0, false, false },
        { "a 100 Hz voice read at its fifth harmonic", 100.0, 0.0, 500.0, false, false },
        { "a 300 Hz voice read right", 300.0, 0.0, 300.0, false, false },
    };
    for (const Case& c : cases)
    {
        const auto x = voice(c.f0, c.oddDb);
        const int centre = (int) x.size() / 2;
        ResynthesisPartialComb comb(rate, resynthesisVoiceCombSeconds, resynthesisVoiceCombHighestHz);
        ResynthesisOddHarmonics oddHarmonics(rate);
        comb.analyse(x.data(), (int) x.size(), centre);
        oddHarmonics.analyse(x.data(), (int) x.size(), centre);
        const ResynthesisOctaveAbove above = octaveAboveReading(comb, oddHarmonics, c.reading, 250.0, -11.5);
        EXPECT_EQ(above.possible, c.possible) << c.what;
        EXPECT_EQ(above.certain, c.certain) << c.what;
        EXPECT_DOUBLE_EQ(above.hz, 2.0 * c.reading) << c.what;
        EXPECT_EQ(above.faintByDb > 0.0, c.possible) << c.what;
    }
    // Nothing to read: nothing offered.
    ResynthesisPartialComb comb(rate, resynthesisVoiceCombSeconds, resynthesisVoiceCombHighestHz);
    ResynthesisOddHarmonics oddHarmonics(rate);
    const std::vector<float> silence(4000, 0.0f);
    comb.analyse(silence.data(), (int) silence.size(), 2000);
    oddHarmonics.analyse(silence.data(), (int) silence.size(), 2000);
    EXPECT_FALSE(octaveAboveReading(comb, oddHarmonics, 150.0, 250.0, -11.5).possible);
    EXPECT_FALSE(octaveAboveReading(comb, oddHarmonics, 0.0, 250.0, -11.5).possible);
}

// A stretch of a voice whose middle frames read its doubled period goes back up with the frames
// beside it, where the doubled period's odd harmonics are faint; a voice that is at the lower
// pitch keeps it in every frame, however its frames read.
TEST(ResynthesisOctaveAbove, AContourTakesTheOctaveAboveFramesThatReadADoubledPeriod)
{
    struct Case
    {
        const char* what;
        double f0, oddDb, heard;
    };
    const Case cases[] = {
        { "a 300 Hz voice, subharmonics 30 dB under", 150.0, 30.0, 300.0 },
        { "a 300 Hz voice, subharmonics 15 dB under", 150.0, 15.0, 300.0 },
        { "a 150 Hz voice", 150.0, 0.0, 150.0 },
    };
    for (const Case& c : cases)
    {
        const auto x = voice(c.f0, c.oddDb);
        std::vector<ResynthesisFramePitch> frames;
        for (int i = 0; (i + 1) * hop + length <= (int) x.size(); ++i)
            frames.push_back({ i * hop, i >= 10 && i < 20 ? 150.0 : 300.0, length });
        const auto pitches = pitchesOnPartialCombs(frames, x.data(), (int) x.size(), rate, 40.0, 2 * hop);
        ASSERT_EQ(pitches.size(), frames.size());
        for (std::size_t i = 0; i < pitches.size(); ++i)
            EXPECT_NEAR(centsBetween(pitches[i], c.heard), 0.0, 25.0) << c.what << ", frame " << i;
    }
}
