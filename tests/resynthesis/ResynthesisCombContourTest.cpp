#include "resynthesis/ResynthesisCombContour.h"

#include "ResynthesisAudioFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tormeldrizzek;
using namespace tormeldrizzek::fixtures;

namespace
{

struct Partial
{
    double hz, db;
};

// Half a second of steady partials (a quiet stretch's, measured: a voice's harmonics and the
// ragged partials of its breath near 2.5 kHz).
std::vector<float> partials(const std::vector<Partial>& list)
{
    std::vector<float> x((std::size_t)(0.5 * telephoneRate));
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        const double gain = 0.1 * std::pow(10.0, list[i].db / 20.0);
        for (std::size_t n = 0; n < x.size(); ++n)
            x[n] += (float) (gain * std::sin(twoPi * list[i].hz * (double) n / telephoneRate + 0.7 * (double) i));
    }
    return x;
}
} // namespace

// A voice's quiet, low end of a phrase keeps one strong partial (its third harmonic, on the first
// formant) over faint ones, and the frames read its period a little sharp. The frames take the
// voice's pitch, not a pitch a few percent from the reading that lines up with the strong partial
// and faint ones far above it.
TEST(ResynthesisCombContour, AQuietLowStretchReadAtAStrongHarmonicTakesTheVoicesPitch)
{
    constexpr double f0 = 127.0;
    const auto x = partials({ { 2 * f0, -21.0 },
                              { 3 * f0, 0.0 },
                              { 3.92 * f0, -17.0 },
                              { 5 * f0, -20.0 },
                              { 6.07 * f0, -20.0 },
                              { 2361.0, -28.0 },
                              { 2557.0, -20.0 },
                              { 2609.0, -18.0 },
                              { 2770.0, -23.0 },
                              { 2819.0, -23.0 },
                              { 2927.0, -19.0 } });
    struct Case
    {
        const char* what;
        double reading;
    };
    const Case cases[] = {
        { "read 3 % sharp of the strong harmonic", 3.0 * f0 * 1.03 },
        { "read 6 % sharp of it", 3.0 * f0 * 1.06 },
    };
    for (const Case& c : cases)
    {
        std::vector<ResynthesisFramePitch> frames;
        for (int i = 4; i < 36; ++i)
            frames.push_back({ i * telephoneHop, c.reading, telephoneFrameLength });
        const auto pitches =
            pitchesOnPartialCombs(frames, x.data(), (int) x.size(), telephoneRate, 40.0, 2 * telephoneHop);
        ASSERT_EQ(pitches.size(), frames.size()) << c.what;
        for (const double p : pitches)
            EXPECT_NEAR(1200.0 * std::log2(p / f0), 0.0, 50.0) << c.what;
    }
}

// A frame of a low stretch that reads three halves of the voice's pitch (its positive half repeats
// every second period of the third harmonic), between frames read right and frames read at the
// third harmonic, takes the voice's pitch its neighbours show, which no subharmonic of its own
// reading comes near.
TEST(ResynthesisCombContour, AFrameReadAtThreeHalvesOfThePitchTakesThePitchBesideIt)
{
    constexpr double f0 = 137.0;
    std::vector<Partial> harmonics;
    for (int k = 3; k * f0 <= 3400.0; ++k)
        harmonics.push_back({ k * f0, -20.0 * std::log10(k / 3.0) });
    const auto x = partials(harmonics);
    std::vector<ResynthesisFramePitch> frames;
    for (int i = 4; i < 12; ++i)
        frames.push_back({ i * telephoneHop, f0, telephoneFrameLength });
    frames.push_back({ 12 * telephoneHop, 1.5 * f0, telephoneFrameLength });
    for (int i = 13; i < 20; ++i)
        frames.push_back({ i * telephoneHop, 3.0 * f0, telephoneFrameLength });
    const auto pitches = pitchesOnPartialCombs(frames, x.data(), (int) x.size(), telephoneRate, 40.0, 2 * telephoneHop);
    ASSERT_EQ(pitches.size(), frames.size());
    for (std::size_t i = 0; i < pitches.size(); ++i)
        EXPECT_NEAR(1200.0 * std::log2(pitches[i] / f0), 0.0, 50.0) << "frame " << i;
}
