#include "engine/modulators/Envelope.h"
#include "engine/oscillators/ModOscillator.h"
#include "engine/primitives/SubsonicHighPass.h"
#include "support/Measure.h"
#include "support/OscillatorRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using tormeldrizzek::Envelope;
using tormeldrizzek::ModOscillator;
namespace measure = tormeldrizzek::measure;
namespace oscillatortest = tormeldrizzek::oscillatortest;

namespace
{
constexpr double rate = 48000.0;
constexpr double carrierHz = 1000.0;
constexpr double modulatorHz = 100.0;
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr double gain = 0.0625;

// Algorithm control values that land on each algorithm (3v rounded half to even).
constexpr float fmValue = 0.0f;
constexpr float pmValue = 1.0f / 3.0f;
constexpr float rmValue = 2.0f / 3.0f;
constexpr float amValue = 1.0f;

// A pair with a constant depth: attack 0 and sustain 1 hold the depth envelope at 1 from the
// first sample, so the spectrum is the textbook one for the given index.
struct SteadyPair
{
    explicit SteadyPair(float algorithmValue, float index, double c = carrierHz, double m = modulatorHz)
    {
        osc.prepare(rate, 512);
        osc.setParameter(0, algorithmValue);
        osc.setParameter(4, 0.0f);
        osc.setParameter(6, 1.0f);
        osc.setParameter(8, index);
        const double planes[] = { c, m };
        osc.setPitchPlanes(planes, 2);
        osc.start(1.0f, true);
    }

    std::vector<float> render(int count, int block = 480) { return oscillatortest::render(osc, count, block); }

    ModOscillator osc;
};

double lineAt(const std::vector<float>& x, double hz)
{
    return measure::amplitudeAt(x.data(), x.size(), rate, hz);
}

// Whole-second renders put every line of these spectra (multiples of 100 Hz) on a DFT bin, where
// the Hann window leaks nothing into the other lines.
constexpr int oneSecond = 48000;
} // namespace

TEST(ModOscillatorTest, NameAndParameterCount)
{
    ModOscillator osc;
    EXPECT_STREQ(osc.getName(), "Modulation");
    EXPECT_EQ(osc.getNumParameters(), 11);
}

TEST(ModOscillatorTest, DefaultsReadBackThroughGetParameter)
{
    ModOscillator osc;
    struct Case
    {
        int index;
        float expected;
    };
    const Case cases[] = {
        { 0, 1.0f / 3.0f }, // PM
        { 1, 0.0f },        // quality does not apply
        { 2, 0.5f },        // carrier tuning 0
        { 3, 0.5f },        // modulator tuning 0
        { 4, 0.0f },        // attack 0 s
        { 5, 0.1f },        // decay 1 s
        { 6, 0.0f },        // sustain 0
        { 7, 0.025f },      // release 0.25 s
        { 8, 0.25f },       // index
        { 9, 0.0f },        { 10, 0.0f }, { 64, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(osc.getParameter(c.index), c.expected) << "index " << c.index;
}

TEST(ModOscillatorTest, AlgorithmValueMapsToNearestWithTiesToEven)
{
    struct Case
    {
        float value;
        int algorithm;
    };
    const Case cases[] = {
        { -1.0f, 0 }, { 0.0f, 0 }, { 0.16f, 0 },
        { 0.17f, 1 }, { 0.4f, 1 }, { 0.5f, 2 }, // 1.5 is a tie and goes to 2 (RM)
        { 0.84f, 3 }, { 1.0f, 3 }, { 7.0f, 3 },
    };
    for (const auto& c : cases)
    {
        ModOscillator osc;
        osc.setParameter(0, c.value);
        EXPECT_FLOAT_EQ(osc.getParameter(0), static_cast<float>(c.algorithm / 3.0)) << "value " << c.value;
    }
}

TEST(ModOscillatorTest, TuningValueMapsToKeyOffsetsAndPlaneDeclarations)
{
    struct Case
    {
        float value;
        int offset;
    };
    const Case cases[] = {
        { 0.0f, -128 },         { 0.5f, 0 },    { 1.0f, 128 },          { -3.0f, -128 },
        { 2.0f, 128 },          { 0.25f, -64 }, { 128.5f / 256.0f, 0 }, // 128.5: a tie, to even 128
        { 129.5f / 256.0f, 2 },                                         // 129.5: a tie, to even 130
    };
    for (const auto& c : cases)
    {
        ModOscillator osc;
        osc.setParameter(2, c.value);
        osc.setParameter(3, 1.0f - c.value);
        int offsets[2] = { 999, 999 };
        ASSERT_EQ(osc.getPitchPlaneOffsets(offsets, 2), 2);
        EXPECT_EQ(offsets[0], c.offset) << "value " << c.value;
        EXPECT_EQ(offsets[1], -c.offset) << "value " << c.value;
        EXPECT_FLOAT_EQ(osc.getParameter(2), (c.offset + 128) / 256.0f);
        EXPECT_FLOAT_EQ(osc.getParameter(3), (-c.offset + 128) / 256.0f);
    }
}

TEST(ModOscillatorTest, PlaneOffsetsRespectCapacity)
{
    ModOscillator osc;
    osc.setParameter(2, 0.75f); // +64
    osc.setParameter(3, 0.25f); // -64
    int offsets[2] = { 999, 999 };
    EXPECT_EQ(osc.getPitchPlaneOffsets(offsets, 0), 0);
    EXPECT_EQ(osc.getPitchPlaneOffsets(offsets, -4), 0);
    EXPECT_EQ(offsets[0], 999);
    EXPECT_EQ(osc.getPitchPlaneOffsets(offsets, 1), 1);
    EXPECT_EQ(offsets[0], 64);
    EXPECT_EQ(offsets[1], 999);
    EXPECT_EQ(osc.getPitchPlaneOffsets(offsets, 8), 2);
    EXPECT_EQ(offsets[1], -64);
}

TEST(ModOscillatorTest, ContinuousControlsMapLinearlyAndClamp)
{
    struct Case
    {
        int index;
        float value;
        float readBack;
    };
    const Case cases[] = {
        { 4, 0.3f, 0.3f }, { 5, 0.05f, 0.05f }, { 6, 0.7f, 0.7f },  { 7, 0.9f, 0.9f }, { 8, 0.6f, 0.6f },
        { 9, 0.2f, 0.2f }, { 10, 0.8f, 0.8f },  { 8, -2.0f, 0.0f }, { 9, 5.0f, 1.0f }, { 4, 1e5f, 1.0f },
    };
    for (const auto& c : cases)
    {
        ModOscillator osc;
        osc.setParameter(c.index, c.value);
        EXPECT_NEAR(osc.getParameter(c.index), c.readBack, 1e-6f) << "index " << c.index;
    }
}

// FM and PM at index 0.25 both swing the carrier phase by 2 pi x 0.25 = pi/2 radians, so the
// line at fc + n fm has the Bessel amplitude |Jn(pi/2)|.
TEST(ModOscillatorTest, FrequencyAndPhaseModulationFollowBesselLines)
{
    const double beta = twoPi * 0.25;
    for (float algorithmValue : { fmValue, pmValue })
    {
        SteadyPair pair(algorithmValue, 0.25f);
        const auto out = pair.render(oneSecond);
        for (int n = 0; n <= 3; ++n)
        {
            const double expected = gain * std::abs(std::cyl_bessel_j(static_cast<double>(n), beta));
            for (int side : { -1, 1 })
            {
                const double measured = lineAt(out, carrierHz + side * n * modulatorHz);
                EXPECT_NEAR(measure::toDb(measured / expected), 0.0, 0.1)
                    << "algorithm value " << algorithmValue << " line " << side * n;
            }
        }
    }
}

TEST(ModOscillatorTest, RingModulationKeepsOnlyTheTwoSidebands)
{
    SteadyPair pair(0.5f, 1.0f); // 0.5 rounds (tie) to RM
    const auto out = pair.render(oneSecond);
    const double sideband = gain * 0.5;
    EXPECT_NEAR(measure::toDb(lineAt(out, carrierHz - modulatorHz) / sideband), 0.0, 0.1);
    EXPECT_NEAR(measure::toDb(lineAt(out, carrierHz + modulatorHz) / sideband), 0.0, 0.1);
    for (double hz : { carrierHz, carrierHz - 2 * modulatorHz, carrierHz + 2 * modulatorHz, modulatorHz })
        EXPECT_LT(lineAt(out, hz), sideband * 1e-4) << hz << " Hz";
}

// (I w + 1) A / (1 + I): the carrier at 1 / (1 + I), each sideband at I / (2 (1 + I)), and never
// louder than the plain carrier once the subsonic high-pass has settled from the note's start
// (its time constant is 22 ms; the three lines' phases then differ by under a degree).
TEST(ModOscillatorTest, AmplitudeModulationStaysWithinTheCarrierLevel)
{
    for (float index : { 0.25f, 1.0f })
    {
        SteadyPair pair(amValue, index);
        const auto out = pair.render(oneSecond);
        const double I = index;
        const std::size_t settled = static_cast<std::size_t>(0.1 * rate);
        EXPECT_LE(measure::peak(out.data() + settled, out.size() - settled), gain * 1.0001) << "index " << index;
        EXPECT_NEAR(measure::toDb(lineAt(out, carrierHz) / (gain / (1.0 + I))), 0.0, 0.1);
        const double sideband = gain * I / (2.0 * (1.0 + I));
        EXPECT_NEAR(measure::toDb(lineAt(out, carrierHz - modulatorHz) / sideband), 0.0, 0.1);
        EXPECT_NEAR(measure::toDb(lineAt(out, carrierHz + modulatorHz) / sideband), 0.0, 0.1);
    }
}

TEST(ModOscillatorTest, IndexZeroGivesAPlainCarrierAndSilentRing)
{
    struct Case
    {
        float algorithmValue;
        double carrierLevel;
    };
    const Case cases[] = { { fmValue, gain }, { pmValue, gain }, { rmValue, 0.0 }, { amValue, gain } };
    for (const auto& c : cases)
    {
        SteadyPair pair(c.algorithmValue, 0.0f);
        const auto out = pair.render(oneSecond);
        if (c.carrierLevel == 0.0)
        {
            EXPECT_EQ(measure::peak(out.data(), out.size()), 0.0);
            continue;
        }
        EXPECT_NEAR(lineAt(out, carrierHz), c.carrierLevel, c.carrierLevel * 1e-4) << c.algorithmValue;
        // A pure sine: all the energy sits in the carrier line (rms of a sine is A / sqrt 2).
        EXPECT_NEAR(measure::rms(out.data(), out.size()), gain / std::sqrt(2.0), gain * 1e-4);
        for (double hz : { carrierHz - modulatorHz, carrierHz + modulatorHz })
            EXPECT_LT(lineAt(out, hz), gain * 1e-5) << c.algorithmValue << " at " << hz;
    }
}

// The pair's per-sample steps, with both feedbacks and a moving depth envelope, through the
// subsonic high-pass, against the oscillator sample by sample for every algorithm.
TEST(ModOscillatorTest, MatchesThePerSampleStepsWithFeedbackAndEnvelope)
{
    const float envValues[] = { 0.002f, 0.01f, 0.3f, 0.05f }; // attack 20 ms, decay 0.1 s, sustain 0.3, release 0.5 s
    for (int algorithm = 0; algorithm < 4; ++algorithm)
    {
        ModOscillator osc;
        osc.prepare(rate, 256);
        osc.setParameter(0, algorithm / 3.0f);
        for (int i = 0; i < 4; ++i)
            osc.setParameter(4 + i, envValues[i]);
        osc.setParameter(8, 0.7f);
        osc.setParameter(9, 0.4f);
        osc.setParameter(10, 0.6f);
        const double planes[] = { 523.25, 311.1 };
        osc.setPitchPlanes(planes, 2);
        osc.start(0.5f, true);

        Envelope env;
        env.prepare(rate);
        env.setAttackTime(static_cast<float>(10.0 * envValues[0]));
        env.setDecayTime(static_cast<float>(10.0 * envValues[1]));
        env.setSustainLevel(envValues[2]);
        env.setReleaseTime(static_cast<float>(10.0 * envValues[3]));
        env.noteOn();

        const int count = 12000;
        std::vector<float> out(count, 0.0f);
        for (int i = 0; i < count; i += 300)
        {
            if (i == 9000)
                osc.stop();
            osc.renderNextBlock(out.data() + i, 300);
        }

        const double c = planes[0] / rate, m = planes[1] / rate;
        double cp = 0, mp = 0, lc = 0, lm = 0;
        tormeldrizzek::SubsonicHighPass highPass;
        highPass.prepare(rate);
        double worst = 0.0;
        for (int j = 0; j < count; ++j)
        {
            if (j == 9000)
                env.noteOff();
            const double I = static_cast<double>(0.7f) * static_cast<double>(env.getNextLevel());
            const double t = cp + 0.5 * static_cast<double>(0.4f) * lc;
            const double w = std::sin(twoPi * (mp + 0.5 * static_cast<double>(0.6f) * lm));
            const double A = std::sin(twoPi * t);
            double d = c, e = 0;
            switch (algorithm)
            {
                case 0:
                    d += twoPi * I * m * w;
                    e = A;
                    break;
                case 1:
                    e = std::sin(twoPi * (I * w + t));
                    break;
                case 2:
                    e = A * I * w;
                    break;
                default:
                    e = (I * w + 1) * A / (1 + I);
                    break;
            }
            lc = A;
            lm = w;
            cp = cp + d - std::floor(cp + d);
            mp = mp + m - std::floor(mp + m);
            worst = std::max(worst, std::abs(gain * highPass.process(e) - out[static_cast<std::size_t>(j)]));
        }
        EXPECT_LT(worst, 1e-6) << "algorithm " << algorithm;
    }
}

// A new index is reached along a straight line across the host's block (the 512 samples the
// pair was prepared for; never under 5 ms), however the blocks fall; a fresh note takes the new
// value at once.
TEST(ModOscillatorTest, IndexChangeGlidesAcrossTheHostBlock)
{
    for (int block : { 480, 7 })
    {
        SteadyPair pair(rmValue, 0.0f);
        std::vector<float> out(1440, 0.0f);
        pair.osc.renderNextBlock(out.data(), 480);
        pair.osc.setParameter(8, 1.0f);
        for (int i = 480; i < 1440; i += block)
            pair.osc.renderNextBlock(out.data() + i, std::min(block, 1440 - i));

        const double c = carrierHz / rate, m = modulatorHz / rate;
        tormeldrizzek::SubsonicHighPass highPass;
        highPass.prepare(rate);
        double worst = 0.0;
        for (int j = 0; j < 1440; ++j)
        {
            const double I = j < 480 ? 0.0 : std::min(1.0, (j - 479) / 512.0);
            const double e = std::sin(twoPi * c * j) * I * std::sin(twoPi * m * j);
            worst = std::max(worst, std::abs(gain * highPass.process(e) - out[static_cast<std::size_t>(j)]));
        }
        EXPECT_LT(worst, 1e-6) << "block " << block;
    }

    SteadyPair fresh(rmValue, 0.0f);
    fresh.osc.setParameter(8, 1.0f);
    fresh.osc.start(1.0f, true);
    const auto out = fresh.render(480);
    tormeldrizzek::SubsonicHighPass highPass;
    highPass.prepare(rate);
    for (int j = 0; j < 480; ++j)
    {
        const double e = std::sin(twoPi * carrierHz / rate * j) * std::sin(twoPi * modulatorHz / rate * j);
        ASSERT_NEAR(out[static_cast<std::size_t>(j)], gain * highPass.process(e), 1e-6) << j;
    }
}

TEST(ModOscillatorTest, FrequencyScaleAppliesOnlyToABlockOfItsLength)
{
    SteadyPair pair(fmValue, 0.0f);
    const int n = 4800;
    std::vector<float> doubled(n, 2.0f);
    std::vector<float> out(n, 0.0f);

    pair.osc.setFrequencyScale(doubled.data(), n);
    pair.osc.renderNextBlock(out.data(), n);
    EXPECT_NEAR(measure::peakFrequency(out.data(), out.size(), rate, 500.0, 4000.0), 2.0 * carrierHz, 1.0);

    std::vector<float> shorter(n, 0.0f);
    pair.osc.setFrequencyScale(doubled.data(), n - 1); // wrong length: ignored
    pair.osc.renderNextBlock(shorter.data(), n);
    EXPECT_NEAR(measure::peakFrequency(shorter.data(), shorter.size(), rate, 500.0, 4000.0), carrierHz, 1.0);

    std::vector<float> cleared(n, 0.0f);
    pair.osc.setFrequencyScale(doubled.data(), n);
    pair.osc.setFrequencyScale(nullptr, n);
    pair.osc.renderNextBlock(cleared.data(), n);
    EXPECT_NEAR(measure::peakFrequency(cleared.data(), cleared.size(), rate, 500.0, 4000.0), carrierHz, 1.0);
}

// The scale moves both operators and the FM deviation together: at twice the speed the index,
// and so every Bessel line, stays the same while the lines move to 2 fc + 2 n fm.
TEST(ModOscillatorTest, FrequencyScaleMovesBothOperatorsAtTheSameIndex)
{
    const double beta = twoPi * 0.25;
    std::vector<float> doubled(480, 2.0f);
    for (float algorithmValue : { fmValue, pmValue })
    {
        SteadyPair pair(algorithmValue, 0.25f);
        std::vector<float> out(oneSecond, 0.0f);
        for (int i = 0; i < oneSecond; i += 480)
        {
            pair.osc.setFrequencyScale(doubled.data(), 480);
            pair.osc.renderNextBlock(out.data() + i, 480);
        }
        for (int n = 0; n <= 3; ++n)
        {
            const double expected = gain * std::abs(std::cyl_bessel_j(static_cast<double>(n), beta));
            for (int side : { -1, 1 })
            {
                const double measured = lineAt(out, 2.0 * (carrierHz + side * n * modulatorHz));
                EXPECT_NEAR(measure::toDb(measured / expected), 0.0, 0.1)
                    << "algorithm value " << algorithmValue << " line " << side * n;
            }
        }
    }
}

TEST(ModOscillatorTest, SilentWithoutBothPlanesAndTheEnvelopeWaits)
{
    // Reference: planes handed before the first block.
    ModOscillator reference;
    reference.prepare(rate, 256);
    reference.setParameter(0, rmValue); // RM makes the output follow the (default, decaying) depth envelope
    const double planes[] = { carrierHz, modulatorHz };
    reference.setPitchPlanes(planes, 2);
    reference.start(1.0f, true);
    std::vector<float> expected(2048, 0.0f);
    reference.renderNextBlock(expected.data(), 2048);

    struct Case
    {
        double carrier;
        double modulator;
    };
    const Case cases[] = { { 0.0, modulatorHz },
                           { carrierHz, 0.0 },
                           { -5.0, modulatorHz },
                           { carrierHz, std::numeric_limits<double>::quiet_NaN() } };
    for (const auto& c : cases)
    {
        ModOscillator osc;
        osc.prepare(rate, 256);
        osc.setParameter(0, rmValue);
        const double silentPlanes[] = { c.carrier, c.modulator };
        osc.setPitchPlanes(silentPlanes, 2);
        osc.start(1.0f, true);
        std::vector<float> out(2048, 0.0f);
        osc.renderNextBlock(out.data(), 2048);
        EXPECT_EQ(measure::peak(out.data(), out.size()), 0.0) << c.carrier << " / " << c.modulator;

        // The envelope did not move while silent: the first sounding block matches the reference.
        osc.setPitchPlanes(planes, 2);
        osc.renderNextBlock(out.data(), 2048);
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], expected[i]) << "sample " << i;
    }

    ModOscillator fresh; // never handed planes
    fresh.start(1.0f, true);
    std::vector<float> out(256, 0.0f);
    fresh.renderNextBlock(out.data(), 256);
    EXPECT_EQ(measure::peak(out.data(), out.size()), 0.0);
}

TEST(ModOscillatorTest, OnlyTheCarrierPlaneChangesWithOnePlane)
{
    SteadyPair pair(fmValue, 0.0f);
    const double onePlane[] = { 2000.0 };
    pair.osc.setPitchPlanes(onePlane, 1);
    const auto out = pair.render(oneSecond);
    EXPECT_NEAR(lineAt(out, 2000.0), gain, gain * 1e-4);

    pair.osc.setPitchPlanes(onePlane, 0); // count 0: nothing changes
    const auto again = pair.render(oneSecond);
    EXPECT_NEAR(lineAt(again, 2000.0), gain, gain * 1e-4);
}

TEST(ModOscillatorTest, ResetSilencesUntilPlanesArriveAgain)
{
    SteadyPair pair(pmValue, 0.25f);
    pair.render(1000);
    pair.osc.reset();
    pair.osc.start(1.0f, true);
    auto out = pair.render(1000);
    EXPECT_EQ(measure::peak(out.data(), out.size()), 0.0);

    const double planes[] = { carrierHz, modulatorHz };
    pair.osc.setPitchPlanes(planes, 2);
    out = pair.render(1000);
    EXPECT_GT(measure::peak(out.data(), out.size()), 0.05);
}

// With index 0 the output is the bare carrier whatever the envelope does, so phase continuity
// can be read straight off the samples.
TEST(ModOscillatorTest, RetriggerKeepsPhasesAndFreshStartRestartsThem)
{
    SteadyPair continuous(fmValue, 0.0f);
    const auto whole = continuous.render(2000, 1000);

    SteadyPair retriggered(fmValue, 0.0f);
    auto first = retriggered.render(1000, 1000);
    retriggered.osc.start(1.0f, false);
    auto second = retriggered.render(1000, 1000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(second[static_cast<std::size_t>(i)], whole[static_cast<std::size_t>(1000 + i)]) << i;

    SteadyPair restarted(fmValue, 0.0f);
    restarted.render(1000, 1000);
    restarted.osc.start(1.0f, true);
    second = restarted.render(1000, 1000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(second[static_cast<std::size_t>(i)], whole[static_cast<std::size_t>(i)]) << i;
}

TEST(ModOscillatorTest, StopReleasesTheDepthEnvelope)
{
    // RM output is proportional to the depth: after the 0.25 s release it must be silent, but for
    // the last ringing of the subsonic high-pass (below -200 dB).
    SteadyPair pair(rmValue, 1.0f);
    pair.render(4800);
    pair.osc.stop();
    pair.render(static_cast<int>(0.25 * rate) + 480);
    const auto tail = pair.render(4800);
    EXPECT_LT(measure::peak(tail.data(), tail.size()), 1e-10);
}

TEST(ModOscillatorTest, ExtremeInputsKeepTheOutputFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double dnan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const float values[] = { 0.0f, 1.0f, -1e5f, 1e5f, nan };
    const double planeValues[] = { 0.0, 1e5, -1e5, dnan, inf, 1e-30 };

    for (int algorithm = 0; algorithm < 4; ++algorithm)
    {
        for (double plane : planeValues)
        {
            ModOscillator osc;
            osc.prepare(0.0, 64); // not a rate: taken as 44100
            osc.setParameter(0, algorithm / 3.0f);
            for (float v : values)
                for (int index = 1; index < 12; ++index)
                    osc.setParameter(index, v);
            osc.setParameter(8, 1.0f);
            osc.setParameter(9, 1.0f);
            osc.setParameter(10, 1.0f);
            const double planes[] = { plane, 440.0 };
            osc.setPitchPlanes(planes, 2);
            osc.setFrequencyHz(dnan);
            osc.start(nan, true);

            std::vector<float> scale(64, 1.0f);
            scale[3] = nan;
            scale[7] = std::numeric_limits<float>::infinity();
            scale[9] = -1e30f;
            std::vector<float> out(64 * 20, 0.0f);
            for (int b = 0; b < 20; ++b)
            {
                osc.setFrequencyScale(scale.data(), 64);
                osc.renderNextBlock(out.data() + b * 64, 64);
            }
            osc.renderNextBlock(nullptr, 64);
            osc.renderNextBlock(out.data(), -3);
            EXPECT_TRUE(measure::allFinite(out.data(), out.size())) << "algorithm " << algorithm << " plane " << plane;
            // A carrier that stands still makes a step the subsonic high-pass overshoots, never by
            // more than its impulse response's sum of magnitudes (2.43 at 44.1 kHz).
            EXPECT_LE(measure::peak(out.data(), out.size()), 2.43 * gain + 1e-6);
        }
    }

    ModOscillator osc;
    osc.setParameter(8, 0.5f);
    osc.setParameter(8, nan); // ignored
    EXPECT_FLOAT_EQ(osc.getParameter(8), 0.5f);
}
