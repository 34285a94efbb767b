/*
 * Tests for the classic additive oscillator: each builds a voice through makeClassic, then checks
 * the resulting partial series. The checks read the engine's partial count, per-row frequency and
 * phase, and the normaliser, or measure rendered spectra and peaks. Static tables are checked
 * through tableFor. The pitch-plane tests expect the series to be rebuilt on the next rendered
 * block and the dirty flag to clear after that render.
 */
#include "engine/oscillators/ClassicOscillator.h"
#include "support/Measure.h"
#include "support/OscillatorRender.h"
#include "support/RenderForms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace tormeldrizzek;

namespace
{
constexpr double pi = 3.14159265358979323846;

// Prepares at the given rate with 512-sample blocks, selects the waveform by index / 13, sets
// quality and fundamental, then starts a fresh note at level 1; tests read getCount straight
// after, so the series already reflects these settings without a render.
std::unique_ptr<ClassicOscillator> makeClassic(int waveform, double hz, double rate = 48000.0, float quality = 1.0f)
{
    auto o = std::make_unique<ClassicOscillator>();
    o->prepare(rate, 512);
    o->setParameter(0, static_cast<float>(waveform) / 13.0f);
    o->setParameter(1, quality);
    o->setFrequencyHz(hz);
    o->start(1.0f, true);
    return o;
}

using oscillatortest::partialHz;
using oscillatortest::render;
} // namespace

TEST(ClassicOscillator, NameAndParameterCount)
{
    ClassicOscillator o;
    EXPECT_STREQ(o.getName(), "Classic");
    EXPECT_EQ(o.getNumParameters(), 2);
    EXPECT_EQ(o.getWaveform(), ClassicOscillator::semisine);
}

TEST(ClassicOscillator, SawtoothPartialsFallAsOneOverK)
{
    // Quality 1 allows up to 512 partials, so here the Nyquist limit, not the quality cap, sets
    // the count.
    auto o = makeClassic(ClassicOscillator::sawtooth, 100.0);
    std::vector<float> out = render(*o, 48000);
    // 239 x 100 Hz is below 24 kHz, 240 x 100 Hz is not.
    ASSERT_EQ(o->getEngine().getCount(), 239);
    for (int k = 1; k <= 239; ++k)
    {
        const double expected = 1.0 / k / (pi / 2.0) / 16.0;
        const double measured = measure::amplitudeAt(out.data(), out.size(), 48000.0, 100.0 * k);
        ASSERT_NEAR(measure::toDb(measured / expected), 0.0, 0.05) << "k " << k;
    }
    EXPECT_NEAR(0.039789, 1.0 / (pi / 2.0) / 16.0, 1e-6);
    // 150 Hz lies halfway between harmonics 1 and 2, so any energy there would be leakage or a
    // stray partial.
    EXPECT_LT(measure::amplitudeAt(out.data(), out.size(), 48000.0, 150.0), 1e-5);
}

TEST(ClassicOscillator, QualityLimitsThePartials)
{
    struct Case
    {
        float quality;
        int partials;
    };
    // The cases fit quality rounding 3v half to even into steps 0..3 that double the cap from 64:
    // 0.16 x 3 = 0.48 gives step 0, 0.17 x 3 = 0.51 gives step 1, 0.5 x 3 = 1.5 ties to step 2
    // (256), and -3 and 7 clamp to 64 and 512. At 20 Hz far more harmonics fit below Nyquist, so
    // the cap alone sets the count.
    for (const Case c : { Case{ 0.0f, 64 }, Case{ 0.16f, 64 }, Case{ 0.17f, 128 }, Case{ 0.5f, 256 },
                          Case{ 0.84f, 512 }, Case{ -3.0f, 64 }, Case{ 7.0f, 512 } })
    {
        auto o = makeClassic(ClassicOscillator::sawtooth, 20.0, 48000.0, c.quality);
        EXPECT_EQ(o->getEngine().getCount(), c.partials) << c.quality;
        EXPECT_EQ(o->getEngine().getMaxPartials(), c.partials);
    }
    auto o = makeClassic(ClassicOscillator::sawtooth, 20.0, 48000.0, 0.5f);
    // The stored value reads back as step / 3, so 0.5 (step 2) returns 2/3 rather than the value
    // set.
    EXPECT_FLOAT_EQ(o->getParameter(1), 2.0f / 3.0f);
}

TEST(ClassicOscillator, WaveformParameterRoundsTiesToEven)
{
    struct Case
    {
        float value;
        int waveform;
    };
    // The value times 13 is rounded half to even: 0.5 x 13 = 6.5 goes to 6, 0.54 x 13 = 7.02 goes
    // to 7; values outside 0..1 clamp to waveforms 0 and 13.
    for (const Case c : { Case{ 0.5f, 6 }, Case{ 0.54f, 7 }, Case{ -1.0f, 0 }, Case{ 2.0f, 13 }, Case{ 1.0f, 13 } })
    {
        ClassicOscillator o;
        o.prepare(48000.0, 256);
        o.setParameter(0, c.value);
        EXPECT_EQ(o.getWaveform(), c.waveform) << c.value;
        EXPECT_FLOAT_EQ(o.getParameter(0), static_cast<float>(c.waveform) / 13.0f);
    }
}

TEST(ClassicOscillator, SeriesCountsAndFirstRows)
{
    struct Case
    {
        int waveform;
        double hz;
        float quality;
        int count;
        int firstRow;
    };
    const Case cases[] = {
        { ClassicOscillator::sine, 30.0, 1.0f, 1, 1 },
        { ClassicOscillator::sine, 15.0, 1.0f, 0, 0 },      // below 20 Hz and no later row
        { ClassicOscillator::square, 20.0, 0.0f, 64, 1 },   // odd harmonics 1..127
        { ClassicOscillator::warm, 10.0, 1.0f, 2, 3 },      // 10 Hz skipped; 30 and 50 Hz sound
        { ClassicOscillator::primes, 20.0, 0.0f, 64, 1 },   // first 64 table rows, up to 307
        { ClassicOscillator::major, 1000.0, 1.0f, 14, 1 },  // ratios below 24: 1 .. 20
        { ClassicOscillator::pulse4, 1000.0, 1.0f, 18, 1 }, // k = 1..23 without 4, 8, 12, 16, 20
    };
    for (const Case& c : cases)
    {
        auto o = makeClassic(c.waveform, c.hz, 48000.0, c.quality);
        EXPECT_EQ(o->getEngine().getCount(), c.count) << c.waveform;
        EXPECT_EQ(o->getFirstSeriesRow(), c.firstRow) << c.waveform;
    }
    auto sq = makeClassic(ClassicOscillator::square, 20.0, 48000.0, 0.0f);
    // Square holds odd harmonics only, so row 63 is harmonic 2 x 63 + 1 = 127.
    EXPECT_NEAR(partialHz(sq->getEngine(), 63), 127 * 20.0, 1e-3);
    EXPECT_NEAR(sq->getNormaliser(), pi / 4.0, 1e-12);
    auto pr = makeClassic(ClassicOscillator::primes, 20.0, 48000.0, 0.0f);
    // With quality 0 the primes series keeps its first 64 table rows, and row 63 carries ratio
    // 307.
    EXPECT_NEAR(partialHz(pr->getEngine(), 63), 307 * 20.0, 1e-3);
}

TEST(ClassicOscillator, NormaliserFollowsTheWaveform)
{
    // Quality 0 caps primes at 64 rows, so its expected normaliser is the sum of those rows'
    // amplitudes taken from the table itself.
    const double primesSum64 = [] {
        int rows = 0;
        const auto* t = ClassicOscillator::tableFor(ClassicOscillator::primes, rows);
        double s = 0.0;
        for (int i = 0; i < 64; ++i)
            s += t[i].amplitude;
        return s;
    }();
    struct Case
    {
        int waveform;
        float quality;
        double normaliser;
    };
    const Case cases[] = {
        { ClassicOscillator::sine, 1.0f, 1.0 },
        { ClassicOscillator::warm, 1.0f, 1.15 },
        { ClassicOscillator::triangle, 1.0f, pi * pi / 8.0 },
        { ClassicOscillator::semisine, 1.0f, pi / 2.0 - 1.0 },
        { ClassicOscillator::sawtooth, 0.0f, pi / 2.0 },
        { ClassicOscillator::square, 1.0f, pi / 4.0 },
        { ClassicOscillator::pulse3, 1.0f, (1.0 - 1.0 / 3.0) * pi / 2.0 },
        { ClassicOscillator::pulse4, 1.0f, (1.0 - 1.0 / 4.0) * pi / 2.0 },
        { ClassicOscillator::pulse5, 1.0f, (1.0 - 1.0 / 5.0) * pi / 2.0 },
        { ClassicOscillator::primes, 0.0f, primesSum64 },
    };
    for (const Case& c : cases)
    {
        auto o = makeClassic(c.waveform, 100.0, 48000.0, c.quality);
        EXPECT_NEAR(o->getNormaliser(), c.normaliser, 1e-12) << c.waveform;
    }
}

TEST(ClassicOscillator, TablesHoldTheirRatiosAndAmplitudes)
{
    struct Case
    {
        int waveform;
        int rows;
        double last;
    };
    // For each table the row count and the last ratio are pinned; every row must have amplitude
    // 1/ratio within a relative 1e-9, phase 0.25 and a ratio strictly above the previous row's.
    for (const Case c :
         { Case{ ClassicOscillator::golden, 32, 32.4743512 }, Case{ ClassicOscillator::majMinStack, 23, 90.10162354 },
           Case{ ClassicOscillator::major, 21, 96.0 }, Case{ ClassicOscillator::neutralStack, 23, 86.49755859 },
           Case{ ClassicOscillator::primes, 81, 409.0 } })
    {
        int rows = 0;
        const auto* t = ClassicOscillator::tableFor(c.waveform, rows);
        ASSERT_EQ(rows, c.rows);
        EXPECT_DOUBLE_EQ(t[rows - 1].ratio, c.last);
        for (int i = 0; i < rows; ++i)
        {
            EXPECT_NEAR(t[i].amplitude, 1.0 / t[i].ratio, 1e-9 / t[i].ratio);
            EXPECT_EQ(t[i].phase, 0.25);
            if (i > 0)
            {
                EXPECT_GT(t[i].ratio, t[i - 1].ratio);
            }
        }
    }
    int rows = 0;
    EXPECT_NEAR(ClassicOscillator::tableFor(ClassicOscillator::neutralStack, rows)[1].ratio, 1.224744871, 1e-12);
}

TEST(ClassicOscillator, PulsePhasesStepByTheWidth)
{
    auto o = makeClassic(ClassicOscillator::pulse4, 100.0);
    const auto& e = o->getEngine();
    // Starting phases fall by 0.125 per row modulo 1 (0.125, 0, 0.875), compared as raw engine
    // phase words.
    EXPECT_EQ(e.getPhase(0), AdditiveEngine::toIncrement(0.125));
    EXPECT_EQ(e.getPhase(1), 0u);
    EXPECT_EQ(e.getPhase(2), AdditiveEngine::toIncrement(0.875));
    // Pulse4 drops every fourth harmonic, so row 3 is harmonic 5 at 500 Hz.
    EXPECT_NEAR(partialHz(e, 3), 500.0, 1e-3); // 400 Hz is missing
}

TEST(ClassicOscillator, StretchMovesThePartials)
{
    // Stretch 2 on note 45 (110 Hz): partial k at 110 k^2.
    auto o = makeClassic(ClassicOscillator::sawtooth, 110.0);
    o->setParameter(64, static_cast<float>(std::log(20.0) / std::log(100.0)));
    std::vector<float> out = render(*o, 48000);
    // Stretch 2 puts partial k at 110 k squared: 110, 440, 990, 1760 Hz; each peak is searched
    // within plus or minus 3 percent of its target.
    for (double hz : { 110.0, 440.0, 990.0, 1760.0 })
        EXPECT_NEAR(measure::peakFrequency(out.data(), 24000, 48000.0, hz * 0.97, hz * 1.03), hz, 0.05) << hz;
}

TEST(ClassicOscillator, ConformAndOffsetMoveThePartials)
{
    // Offset 50 Hz per row: row k - 1 gains 50 (k - 1) Hz.
    auto o = makeClassic(ClassicOscillator::sawtooth, 200.0);
    o->setParameter(77, 0.75f);
    // Row k - 1 should sit at 200 k plus 50 (k - 1) Hz; for k = 5 that is 1000 + 200 = 1200 Hz.
    for (int k = 1; k <= 5; ++k)
        EXPECT_NEAR(partialHz(o->getEngine(), k - 1), 200.0 * k + 50.0 * (k - 1), 1e-3);

    // Full conform onto the planes of a 12-note equal scale: 300 Hz (harmonic 3 of 100 Hz)
    // moves to the nearest plane on a log scale.
    auto c = makeClassic(ClassicOscillator::sawtooth, 100.0);
    std::vector<double> planes(256);
    for (int j = 0; j < 256; ++j)
        planes[static_cast<std::size_t>(j)] = 100.0 * std::pow(2.0, j / 12.0);
    // The planes run in semitones from 100 Hz, so plane j is 100 x 2^(j/12).
    c->setPitchPlanes(planes.data(), 256, 5u);
    c->setParameter(70, 1.0f);
    std::vector<float> out(256, 0.0f);
    // Conform is applied when the series is rebuilt, which the engine checks below expect to have
    // happened after one rendered block.
    c->renderNextBlock(out.data(), 256);
    // Harmonic 3 is 12 log2(3) = 19.02 semitones above 100 Hz, so it lands on plane 19; harmonic 5
    // is 27.86 semitones up and rounds to plane 28.
    EXPECT_NEAR(partialHz(c->getEngine(), 2), 100.0 * std::pow(2.0, 19.0 / 12.0), 1e-3);
    EXPECT_NEAR(partialHz(c->getEngine(), 4), 100.0 * std::pow(2.0, 28.0 / 12.0), 1e-3);
    // The fundamental already lies on plane 0 and stays at 100 Hz.
    EXPECT_NEAR(partialHz(c->getEngine(), 0), 100.0, 1e-3);
}

TEST(ClassicOscillator, RetriggerKeepsPhasesFreshStartRestarts)
{
    auto o = makeClassic(ClassicOscillator::sawtooth, 100.0);
    // A thousand samples at 100 Hz move row 1 off phase 0, so a later reset can be told apart from
    // a kept phase.
    render(*o, 1000);
    const std::uint32_t running = o->getEngine().getPhase(1);
    ASSERT_NE(running, 0u);
    // A retrigger without a fresh start keeps the running phase; the fresh start below returns it
    // to 0.
    o->start(1.0f, false);
    EXPECT_EQ(o->getEngine().getPhase(1), running);
    o->start(1.0f, true);
    EXPECT_EQ(o->getEngine().getPhase(1), 0u);
}

TEST(ClassicOscillator, UnchangedPlanesCauseNoRebuild)
{
    auto o = makeClassic(ClassicOscillator::sine, 100.0);
    std::vector<double> planes(10, 100.0);
    o->setPitchPlanes(planes.data(), 10, 3u);
    // Handing planes marks the series for rebuild; rendering a block clears that mark.
    EXPECT_TRUE(o->isSeriesDirty());
    render(*o, 64);
    // Handing identical planes with the same third argument again must not mark the series dirty.
    o->setPitchPlanes(planes.data(), 10, 3u);
    EXPECT_FALSE(o->isSeriesDirty());
    planes[2] = 300.0;
    // Even with plane 2 changed, this two-argument call is expected to leave the series clean.
    o->setPitchPlanes(planes.data(), 10);
    EXPECT_FALSE(o->isSeriesDirty());
}

TEST(ClassicOscillator, NoFundamentalRendersNothing)
{
    // A zero or negative fundamental yields no partials and an all-zero output.
    for (double hz : { 0.0, -5.0 })
    {
        auto o = makeClassic(ClassicOscillator::sawtooth, hz);
        EXPECT_EQ(o->getEngine().getCount(), 0);
        std::vector<float> out = render(*o, 256);
        EXPECT_EQ(measure::peak(out.data(), out.size()), 0.0);
    }
    auto o = makeClassic(ClassicOscillator::sawtooth, 100.0);
    float x = 1.0f;
    // A zero-length render must not touch the buffer, so the sentinel 1 survives.
    o->renderNextBlock(&x, 0);
    EXPECT_EQ(x, 1.0f);
}

TEST(ClassicOscillator, FullBandSawtoothPeaksNearOneSixteenth)
{
    // The band-limited series overshoots its pi/2 level by the Gibbs factor Si(pi) / (pi / 2).
    auto o = makeClassic(ClassicOscillator::sawtooth, 50.0);
    // At 50 Hz all 512 partials fit below Nyquist; 9600 samples are twenty whole periods.
    std::vector<float> out = render(*o, 9600);
    const double gibbs = 1.8519370519824662 / (pi / 2.0);
    EXPECT_NEAR(measure::peak(out.data(), out.size()), gibbs / 16.0, 0.001);
}

TEST(ClassicOscillator, TwentyFourMovingVoicesAreBitIdenticalAtEveryLevel)
{
    // Every voice: a sawtooth on a low note (all 512 partials), the stretch envelope moving and
    // a falling per-sample pitch scale as a moving pitch envelope would hand over.
    constexpr int voices = 24, block = 256, blocks = 12;
    std::vector<float> scale(block);
    auto renderAll = [&](const testsupport::RenderForm& form, bool table) {
        // Each scope selects one render form together with the table or polynomial choice; every
        // form must reproduce form 0 bit for bit.
        testsupport::RenderFormScope scope(table, form);
        std::vector<std::unique_ptr<ClassicOscillator>> osc;
        for (int v = 0; v < voices; ++v)
        {
            // Voices sit at 20 to 43 Hz, low enough that every voice keeps all 512 partials.
            auto o = makeClassic(ClassicOscillator::sawtooth, 20.0 + v);
            o->setParameter(65, 1.0f);  // stretch envelope amount +1
            o->setParameter(66, 0.01f); // 0.1 s attack
            o->start(1.0f, true);
            osc.push_back(std::move(o));
        }
        std::vector<float> out(static_cast<std::size_t>(block * blocks), 0.0f);
        for (int b = 0; b < blocks; ++b)
        {
            for (int t = 0; t < block; ++t)
                scale[static_cast<std::size_t>(t)] = static_cast<float>(std::exp2(-(b * block + t) / 6000.0));
            for (auto& o : osc)
            {
                // Each voice is handed the same block-length scale just before it renders that
                // block.
                o->setFrequencyScale(scale.data(), block);
                o->renderNextBlock(out.data() + b * block, block);
            }
        }
        return out;
    };
    for (bool table : { false, true })
    {
        const std::vector<float> baseline = renderAll(testsupport::everyRenderForm[0], table);
        // A baseline above 0.01 RMS guards against every form matching merely because all outputs
        // are silent.
        EXPECT_GT(measure::rms(baseline.data(), baseline.size()), 0.01);
        for (const testsupport::RenderForm& form : testsupport::everyRenderForm)
        {
            const std::vector<float> other = renderAll(form, table);
            EXPECT_EQ(0, std::memcmp(other.data(), baseline.data(), baseline.size() * sizeof(float)))
                << form.name << (table ? " table" : " polynomial");
        }
    }
}
