#include "resynthesis/ResynthesisOddHarmonics.h"

#include "ResynthesisAudioFixtures.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tormeldrizzek;
using namespace tormeldrizzek::fixtures;

namespace
{
// Harmonics of `f0` falling at 6 dB an octave within 300..3400 Hz at 8 kHz, the second lifted by
// `secondLift` (a first formant on it) and the odd ones scaled by `oddGain`.
std::vector<float> telephoneVoice(double f0, double secondLift, double oddGain)
{
    const auto amplitude = [=](int k) { return (k == 2 ? secondLift : 1.0) * (k % 2 == 1 ? oddGain : 1.0) * 0.1 / k; };
    return bandTone(f0, 300.0, 3400.0, amplitude, 0.5, 8000.0);
}
} // namespace

// A voice at 200 Hz without its fundamental read at its second harmonic shows its odd harmonics
// about as loud as the reading's beside them, however strong that second harmonic; a voice that
// is at the reading shows nothing between its harmonics; a quiet trace of odd harmonics (a tenth
// as loud) lies between the two.
TEST(ResynthesisOddHarmonics, TellsAReadingOfTheSecondHarmonicFromAVoiceAtIt)
{
    struct Case
    {
        const char* what;
        double f0, secondLift, oddGain, reading, lowestDb, highestDb;
    };
    const Case cases[] = {
        { "200 Hz read at 400", 200.0, 1.0, 1.0, 400.0, -6.0, 6.0 },
        { "200 Hz, its second harmonic 20 dB up, read at 400", 200.0, 10.0, 1.0, 400.0, -9.0, 6.0 },
        { "400 Hz read at 400", 400.0, 1.0, 1.0, 400.0, -200.0, -20.0 },
        { "200 Hz with faint odd harmonics, read at 400", 200.0, 1.0, 0.1, 400.0, -26.0, -14.0 },
        { "110 Hz read at 220", 110.0, 1.0, 1.0, 220.0, -6.0, 6.0 },
        { "220 Hz read at 220", 220.0, 1.0, 1.0, 220.0, -200.0, -20.0 },
    };
    ResynthesisOddHarmonics odd(8000.0);
    for (const Case& c : cases)
    {
        const auto x = telephoneVoice(c.f0, c.secondLift, c.oddGain);
        const double level = odd.lowerOctaveLevel(x.data(), (int) x.size(), (int) x.size() / 2, c.reading, 250.0);
        EXPECT_GE(level, c.lowestDb) << c.what;
        EXPECT_LE(level, c.highestDb) << c.what;
    }
}

// Nothing to judge gives the level that says so, whatever the input.
TEST(ResynthesisOddHarmonics, NothingToJudgeSaysSo)
{
    ResynthesisOddHarmonics odd(8000.0);
    const std::vector<float> silence(4000, 0.0f);
    const auto voice = telephoneVoice(200.0, 1.0, 1.0);
    EXPECT_EQ(odd.lowerOctaveLevel(nullptr, 0, 0, 400.0, 250.0), ResynthesisOddHarmonics::nothingHeard);
    EXPECT_EQ(odd.lowerOctaveLevel(voice.data(), (int) voice.size(), 2000, 0.0, 250.0),
              ResynthesisOddHarmonics::nothingHeard);
    // No odd harmonic of half 2.9 kHz lies with both neighbours within 250 Hz..3 kHz.
    EXPECT_EQ(odd.lowerOctaveLevel(voice.data(), (int) voice.size(), 2000, 2900.0, 250.0),
              ResynthesisOddHarmonics::nothingHeard);
    // A plain sine has no harmonics of its own to weigh anything against.
    const auto sine = bandTone(
        440.0, 0.0, 440.0, [](int) { return 0.3; }, 0.5, 48000.0);
    ResynthesisOddHarmonics at48k(48000.0);
    EXPECT_EQ(at48k.lowerOctaveLevel(sine.data(), (int) sine.size(), 12000, 440.0, 250.0),
              ResynthesisOddHarmonics::nothingHeard);
    // Silence and a stretch beyond the signal hold nothing either.
    EXPECT_EQ(odd.lowerOctaveLevel(silence.data(), (int) silence.size(), 2000, 400.0, 250.0),
              ResynthesisOddHarmonics::nothingHeard);
    EXPECT_EQ(odd.lowerOctaveLevel(voice.data(), (int) voice.size(), 100000, 400.0, 250.0),
              ResynthesisOddHarmonics::nothingHeard);
}
