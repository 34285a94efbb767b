#include "resynthesis/ResynthesisTelephoneBand.h"

#include "ResynthesisAudioFixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace tormeldrizzek;
using namespace tormeldrizzek::fixtures;

namespace
{
// Harmonics of `f0` falling at 6 dB an octave within lowHz..highHz, with white noise `noiseLevel`
// under them over the whole band (breath, a fricative).
std::vector<float> voice(double f0, double lowHz, double highHz, double noiseLevel, double seconds, double rate)
{
    auto x = bandTone(
        f0, lowHz, highHz, [](int k) { return 0.2 / k; }, seconds, rate);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    for (float& v : x)
        v += (float) (noiseLevel * noise(rng));
    return x;
}
} // namespace

// A telephone cuts a voice at both ends of its band: nothing under 250 Hz (a higher voice's
// partials just above 300 Hz included) and nothing above 3.6 kHz. A full-band voice keeps its
// fundamental or its breath above the band, at 8 kHz as well; a high tone has no lower harmonics,
// a lone low sine or a harp's low note no formants; a rate without room above 3.6 kHz, or a signal shorter than one stretch, cannot tell.
TEST(ResynthesisTelephoneBand, TellsALineCutAtBothEndsOfItsBand)
{
    struct Case
    {
        const char* what;
        std::vector<float> signal;
        double rate;
        bool expected;
    };
    const Case cases[] = {
        { "150 Hz voice through the band at 8 kHz", voice(150.0, 300.0, 3400.0, 0.0, 1.0, 8000.0), 8000.0, true },
        { "310 Hz voice through the band at 8 kHz", voice(310.0, 300.0, 3400.0, 0.0, 1.0, 8000.0), 8000.0, true },
        { "150 Hz voice through the band at 44.1 kHz", voice(150.0, 300.0, 3400.0, 0.0, 1.0, 44100.0), 44100.0, true },
        { "150 Hz voice with its fundamental", voice(150.0, 0.0, 3400.0, 0.0, 1.0, 8000.0), 8000.0, false },
        { "150 Hz voice at 8 kHz with breath up to 4 kHz", voice(150.0, 300.0, 3400.0, 0.002, 1.0, 8000.0), 8000.0,
          false },
        { "a 1.5 kHz tone", voice(1500.0, 300.0, 3400.0, 0.0, 1.0, 8000.0), 8000.0, false },
        { "a 300 Hz sine", harmonicTone(300.0, { 0.2 }, 1.0, 44100.0), 44100.0, false },
        { "a harp's low note, its fundamental faint",
          harmonicTone(131.0, { 0.05, 0.6, 0.2, 0.3, 0.1, 0.05, 0.03, 0.0, 0.039 }, 1.0, 44100.0), 44100.0, false },
        { "the band at 7 kHz", voice(150.0, 300.0, 3400.0, 0.0, 1.0, 7000.0), 7000.0, false },
        { "50 ms through the band", voice(150.0, 300.0, 3400.0, 0.0, 0.05, 8000.0), 8000.0, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(soundsThroughATelephone(c.signal.data(), (int) c.signal.size(), c.rate), c.expected) << c.what;
    EXPECT_FALSE(soundsThroughATelephone(nullptr, 8000, 8000.0));
    EXPECT_FALSE(soundsThroughATelephone(cases[0].signal.data(), (int) cases[0].signal.size(), 0.0));
}
