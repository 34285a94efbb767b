#include "resynthesis/ResynthesisBandEdge.h"

#include "ResynthesisAudioFixtures.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tormeldrizzek;
using namespace tormeldrizzek::fixtures;

namespace
{
// One second of the harmonics of `f0` falling at 6 dB an octave, only those within lowHz..3400 Hz.
std::vector<float> voice(double f0, double lowHz, double rate)
{
    return bandTone(
        f0, lowHz, 3400.0, [](int k) { return 0.1 / k; }, 1.0, rate);
}
} // namespace

// Through a telephone's band a voice that lost its fundamental keeps under 1 % of its power under
// 200 Hz, even where its lowest partial left sits just above the edge; a voice that keeps its
// fundamental keeps more, a high one too.
TEST(ResynthesisBandEdge, TellsATelephoneBandFromAWholeVoice)
{
    struct Case
    {
        const char* what;
        double f0, lowHz, rate;
        bool underOnePercent;
    };
    const Case cases[] = {
        { "110 Hz through a telephone", 110.0, 300.0, 8000.0, true },
        { "160 Hz through a telephone", 160.0, 300.0, 8000.0, true },
        { "270 Hz through a telephone", 270.0, 300.0, 8000.0, true },
        { "320 Hz through a telephone, its fundamental kept", 320.0, 300.0, 8000.0, false },
        { "110 Hz whole", 110.0, 0.0, 8000.0, false },
        { "160 Hz whole at 44.1 kHz", 160.0, 0.0, 44100.0, false },
        { "230 Hz whole", 230.0, 0.0, 16000.0, false },
    };
    for (const Case& c : cases)
    {
        const auto x = voice(c.f0, c.lowHz, c.rate);
        EXPECT_EQ(powerShareUnderBandEdge(x.data(), (int) x.size(), c.rate) < 0.01, c.underOnePercent) << c.what;
    }
    EXPECT_EQ(powerShareUnderBandEdge(nullptr, 0, 8000.0), 0.0);
    const std::vector<float> silence(800, 0.0f);
    EXPECT_EQ(powerShareUnderBandEdge(silence.data(), (int) silence.size(), 8000.0), 0.0);
}
