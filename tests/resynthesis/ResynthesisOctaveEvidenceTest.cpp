#include "resynthesis/ResynthesisOctaveEvidence.h"

#include "ResynthesisAudioFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tormeldrizzek;
using namespace tormeldrizzek::fixtures;

namespace
{
// Frames every 1024 samples, each reported at `hz`, as the time-domain estimate lists them.
std::vector<ResynthesisFramePitch> framesAt(double hz, int count)
{
    std::vector<ResynthesisFramePitch> frames;
    for (int start = 0; start + 2048 <= count; start += 1024)
        frames.push_back({ start, hz });
    return frames;
}

// Twelve harmonics of `lower`: the even ones at 1/k, the odd ones at `oddGain` / k. With odd
// harmonics the sound's pitch is `lower`; without them it is twice that.
std::vector<float> evenAndOdd(double lower, double oddGain, double rate)
{
    std::vector<double> amplitudes;
    for (int k = 1; k <= 24; ++k)
        amplitudes.push_back((k % 2 == 0 ? 1.0 : oddGain) * 0.3 / k);
    return harmonicTone(lower, amplitudes, 1.0, rate);
}
} // namespace

TEST(ResynthesisOctaveEvidence, OddHarmonicsOfTheLowerPitchDecide)
{
    struct Case
    {
        double lower, oddGain, rate;
        bool present;
    };
    const Case cases[] = {
        { 50.0, 0.0, 48000.0, false },  // a 100 Hz voice: nothing between its harmonics
        { 50.0, 0.5, 48000.0, true },   // odd harmonics 6 dB under the even ones
        { 40.0, 0.5, 44100.0, true },   // a low voice's subharmonic, 40 Hz from its harmonics
        { 110.0, 0.1, 22050.0, false }, // 20 dB under: leakage-level, not a pitch
        { 110.0, 0.35, 22050.0, true },
    };
    for (const auto& c : cases)
    {
        const auto x = evenAndOdd(c.lower, c.oddGain, c.rate);
        const auto frames = framesAt(2.0 * c.lower, (int) x.size());
        EXPECT_EQ(lowerOctaveIsPresent(x.data(), (int) x.size(), c.rate, 2.0 * c.lower, frames), c.present)
            << c.lower << " Hz, odd gain " << c.oddGain;
    }
}

TEST(ResynthesisOctaveEvidence, FramesThatFoundTheLowerPitchCountForIt)
{
    const double rate = 48000.0;
    const auto x = evenAndOdd(100.0, 0.0, rate);
    auto frames = framesAt(200.0, (int) x.size());
    const std::size_t half = frames.size() / 2;
    for (std::size_t i = 0; i <= half; ++i)
        frames[i].hz = 100.0;
    EXPECT_TRUE(lowerOctaveIsPresent(x.data(), (int) x.size(), rate, 200.0, frames));
    frames[half].hz = 200.0; // now only a minority
    EXPECT_FALSE(lowerOctaveIsPresent(x.data(), (int) x.size(), rate, 200.0, frames));
}

TEST(ResynthesisOctaveEvidence, NothingToJudgeIsNoEvidence)
{
    const auto x = evenAndOdd(100.0, 1.0, 48000.0);
    const auto frames = framesAt(200.0, (int) x.size());
    EXPECT_FALSE(lowerOctaveIsPresent(x.data(), (int) x.size(), 48000.0, 200.0, {}));
    EXPECT_FALSE(lowerOctaveIsPresent(nullptr, 0, 48000.0, 200.0, frames));
    EXPECT_FALSE(lowerOctaveIsPresent(x.data(), (int) x.size(), 0.0, 200.0, frames));
    const std::vector<float> silence(48000, 0.0f);
    EXPECT_FALSE(lowerOctaveIsPresent(silence.data(), (int) silence.size(), 48000.0, 200.0, frames));
}

// A voice whose pitch sweeps fast (a spoken question's rise) smears its upper harmonics over the
// gaps between them (its harmonics about as strong up to 3 kHz, as through a voice's formants);
// the gaps fill evenly, with no partial of a lower pitch standing out of them.
TEST(ResynthesisOctaveEvidence, AGlideSmearingItsHarmonicsIsNoLowerPitch)
{
    const double rate = 16000.0, from = 160.0, to = 320.0, seconds = 0.6;
    const int count = (int) (seconds * rate);
    std::vector<float> x((std::size_t) count);
    const auto pitchAt = [&](int i) { return from * std::pow(to / from, i / (double) count); };
    double phase = 0.0;
    for (int i = 0; i < count; ++i)
    {
        double v = 0.0;
        for (int k = 1; k * pitchAt(i) < 0.45 * rate; ++k)
            v += std::sin(k * phase) / 8.0;
        x[(std::size_t) i] = (float) (0.3 * v);
        phase += 2.0 * 3.141592653589793 * pitchAt(i) / rate;
    }
    std::vector<ResynthesisFramePitch> frames;
    for (int start = 0; start + 744 <= count; start += 186)
        frames.push_back({ start, pitchAt(start + 372), 744 });
    EXPECT_FALSE(lowerOctaveIsPresent(x.data(), count, rate, pitchAt(count / 2), frames));
}
