/*
 * These tests pin down a per-sample envelope driven by noteOn and noteOff. Its stages are Idle,
 * then Attack (a linear rise to 1), then Decay (a geometric fall to the sustain level), then
 * Sustain, then Release (a geometric fall), then Idle again. A noteOn while the envelope sounds
 * starts a Fade stage that ramps the level to zero before the attack restarts. Each test calls
 * prepare and the four setters, steps the envelope with getNextLevel, advance or renderNextBlock,
 * and checks the levels, the stage changes and the stored coefficients against the formulas. Most
 * tests run at 44.1, 48 and 96 kHz, and some also cover defaults, idle calls and zero or
 * non-finite settings.
 */
#include "engine/modulators/Envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using tormeldrizzek::Envelope;
using Stage = Envelope::Stage;

namespace
{
// Calls prepare before the four setters and returns the envelope by value, so tests can copy a
// configured envelope to get two identical ones.
Envelope makeEnvelope(double rate, float attack, float decay, float sustain, float release)
{
    Envelope env;
    env.prepare(rate);
    env.setAttackTime(attack);
    env.setDecayTime(decay);
    env.setSustainLevel(sustain);
    env.setReleaseTime(release);
    return env;
}

// Steps until the envelope reaches `target` stage; returns the number of steps taken, or -1.
int stepsUntilStage(Envelope& env, Stage target, int limit)
{
    // Counting starts at 1, so the result includes the step on which the stage changed; a stage
    // already current before the first step is not detected.
    for (int i = 1; i <= limit; ++i)
    {
        env.getNextLevel();
        if (env.getStage() == target)
            return i;
    }
    return -1;
}

// Three rates, so an error that scales with the sample rate shows up as a wrong sample count.
const double rates[] = { 44100.0, 48000.0, 96000.0 };
} // namespace

TEST(EnvelopeTest, DefaultsBeforeAnyCall)
{
    Envelope env;
    EXPECT_EQ(env.getStage(), Stage::Idle);
    EXPECT_EQ(env.getSampleRate(), 44100.0);
    EXPECT_EQ(env.getLevel(), 0.0f);
    EXPECT_FLOAT_EQ(env.getAttackTime(), 0.001f);
    EXPECT_FLOAT_EQ(env.getDecayTime(), 0.1f);
    EXPECT_FLOAT_EQ(env.getSustainLevel(), 1.0f);
    EXPECT_FLOAT_EQ(env.getReleaseTime(), 0.25f);
    // Before prepare the attack increment reads 0, yet the fade length already reads 44 samples,
    // one millisecond at the default 44100 Hz.
    EXPECT_EQ(env.getAttackIncrement(), 0.0f);
    EXPECT_EQ(env.getFadeSamples(), 44);
}

TEST(EnvelopeTest, AttackPeaksAtTheAttackTime)
{
    for (double rate : rates)
    {
        Envelope env = makeEnvelope(rate, 0.01f, 0.1f, 0.5f, 0.1f);
        env.noteOn();
        // The expected peak sample is 0.01 s times the rate: 441 at 44100, 480 at 48000 and 960 at
        // 96000; the loop allows ten samples past it.
        const int expected = static_cast<int>(std::lround(0.01 * rate));
        int peakSample = -1;
        float previous = 0.0f;
        for (int i = 1; i <= expected + 10; ++i)
        {
            const float lv = env.getNextLevel();
            EXPECT_GE(lv, previous) << "attack is not rising at " << i;
            previous = lv;
            // The peak must equal 1 exactly; a level that never lands on 1 leaves peakSample at -1
            // and fails the check below.
            if (lv == 1.0f)
            {
                peakSample = i;
                break;
            }
        }
        // Single-precision accumulation of the increment may land one sample either way.
        EXPECT_NEAR(peakSample, expected, 1) << "rate " << rate;
        EXPECT_EQ(env.getStage(), Stage::Decay);
        // Linear: half way through the attack the level is one half.
        Envelope again = makeEnvelope(rate, 0.01f, 0.1f, 0.5f, 0.1f);
        again.noteOn();
        // At 44100, 441 / 2 = 220 steps gives about 0.499, inside the tolerance of 1.5 / 441
        // (about 0.0034).
        EXPECT_NEAR(again.advance(expected / 2), 0.5f, 1.5 / expected);
    }
}

TEST(EnvelopeTest, DecayIsExponentialTowardsTheSustainLevel)
{
    for (double rate : rates)
    {
        const float sustain = 0.25f;
        const double decay = 0.2;
        Envelope env = makeEnvelope(rate, 0.0f, static_cast<float>(decay), sustain, 0.1f);
        env.noteOn();
        // A zero attack reaches 1 on the first step, so the decay starts from exactly 1.
        ASSERT_EQ(env.getNextLevel(), 1.0f);
        // From 1 the level falls geometrically to the sustain level over the decay time, so at
        // half the time it is the square root of the sustain level.
        const int half = static_cast<int>(std::lround(decay * rate / 2.0));
        // At 48000 a 0.2 s decay spans 9600 samples; after 4800 of them the level is sqrt(0.25) =
        // 0.5.
        EXPECT_NEAR(env.advance(half), std::sqrt(sustain), 1e-3) << "rate " << rate;
        EXPECT_EQ(env.getStage(), Stage::Decay);
        // The multiplier is stored in single precision, which moves the end of a long decay by
        // a few samples: the formula's coefficient within float rounding, and the stage change
        // where that stored coefficient reaches the floor.
        const double exact = std::exp(std::log(static_cast<double>(sustain)) / (decay * rate));
        const double stored = env.getDecayMultiplier();
        EXPECT_NEAR(stored, exact, 6e-8);
        // The number of multiplications by the stored coefficient that take 1 down to the sustain
        // level is ceil(ln 0.25 / ln m).
        const double steps = std::ceil(std::log(static_cast<double>(sustain)) / std::log(stored));
        const int rest = stepsUntilStage(env, Stage::Sustain, static_cast<int>(decay * rate));
        EXPECT_NEAR(half + rest, steps, 1.0);
        EXPECT_NEAR(steps, decay * rate, decay * rate * 1e-3);
        // On entering Sustain the level is set exactly to the sustain value, not left at the last
        // product.
        EXPECT_EQ(env.getLevel(), sustain);
    }
}

TEST(EnvelopeTest, ReleaseReachesMinus40DbAtHalfTheReleaseTime)
{
    for (double rate : rates)
    {
        const double release = 0.3;
        Envelope env = makeEnvelope(rate, 0.0f, 0.0f, 1.0f, static_cast<float>(release));
        env.noteOn();
        env.advance(3);
        ASSERT_EQ(env.getStage(), Stage::Sustain);
        ASSERT_EQ(env.getLevel(), 1.0f);
        env.noteOff();
        // The release falls 80 dB over its time, so -40 dB (0.01) is reached half way.
        const double expected = release * rate / 2.0;
        int crossed = -1;
        for (int i = 1; i < static_cast<int>(release * rate * 2.0); ++i)
        {
            if (env.getNextLevel() <= 0.01f)
            {
                crossed = i;
                break;
            }
        }
        EXPECT_NEAR(crossed, expected, 2.0) << "rate " << rate;
        const int toIdle = stepsUntilStage(env, Stage::Idle, static_cast<int>(release * rate * 2.0));
        // The whole release, from noteOff to Idle, lasts release times rate samples within two,
        // and it ends at exactly 0.
        EXPECT_NEAR(crossed + toIdle, release * rate, 2.0);
        EXPECT_EQ(env.getLevel(), 0.0f);
    }
}

TEST(EnvelopeTest, RetriggerFadeLastsAboutOneMillisecond)
{
    struct Case
    {
        double rate;
        int fadeSamples;
    };
    // The fade length is one millisecond in samples; 44100 gives 44.1, read as 44.
    const Case cases[] = { { 44100.0, 44 }, { 48000.0, 48 }, { 96000.0, 96 } };
    for (const auto& c : cases)
    {
        Envelope env = makeEnvelope(c.rate, 0.0f, 0.0f, 0.5f, 0.1f);
        EXPECT_EQ(env.getFadeSamples(), c.fadeSamples);
        env.noteOn();
        env.advance(3);
        ASSERT_EQ(env.getStage(), Stage::Sustain);
        ASSERT_EQ(env.getLevel(), 0.5f);
        env.noteOn();
        EXPECT_EQ(env.getStage(), Stage::Fade);
        // The fade step is the level at retrigger over the fade length, so 0.5 / 44 is about
        // 0.01136 at 44100.
        const float stepSize = 0.5f / static_cast<float>(c.fadeSamples);
        EXPECT_FLOAT_EQ(env.getFadeStep(), stepSize);
        for (int i = 1; i < c.fadeSamples; ++i)
        {
            const float lv = env.getNextLevel();
            ASSERT_NEAR(lv, 0.5f - static_cast<float>(i) * stepSize, 1e-5f) << "rate " << c.rate << " sample " << i;
            ASSERT_EQ(env.getStage(), Stage::Fade);
        }
        // The last fade sample reaches 0 (allowing the single-precision residue of the
        // repeated subtraction one more sample), then the attack starts from 0.
        int extra = 0;
        // The loop is bounded so that a fade which never ends fails the checks below instead of
        // hanging the test.
        while (env.getStage() == Stage::Fade && extra < 2)
        {
            env.getNextLevel();
            ++extra;
        }
        EXPECT_GE(extra, 1);
        EXPECT_LE(extra, 2);
        EXPECT_EQ(env.getStage(), Stage::Attack);
        EXPECT_EQ(env.getLevel(), 0.0f);
        // Attack 0: one step to the top.
        EXPECT_EQ(env.getNextLevel(), 1.0f);
    }
}

TEST(EnvelopeTest, ZeroTimesTakeOneSampleEach)
{
    // With zero attack, decay and release, each stage takes exactly one step.
    Envelope env = makeEnvelope(48000.0, 0.0f, 0.0f, 0.3f, 0.0f);
    env.noteOn();
    EXPECT_EQ(env.getStage(), Stage::Attack);
    EXPECT_EQ(env.getNextLevel(), 1.0f);
    EXPECT_EQ(env.getStage(), Stage::Decay);
    EXPECT_EQ(env.getNextLevel(), 0.3f);
    EXPECT_EQ(env.getStage(), Stage::Sustain);
    EXPECT_EQ(env.getNextLevel(), 0.3f);
    env.noteOff();
    EXPECT_EQ(env.getNextLevel(), 0.0f);
    EXPECT_EQ(env.getStage(), Stage::Idle);
}

TEST(EnvelopeTest, SustainZeroDecaysToTheFloorThenHoldsZero)
{
    const double rate = 44100.0;
    Envelope env = makeEnvelope(rate, 0.0f, 0.1f, 0.0f, 0.1f);
    // With sustain 0 a geometric fall could never reach its target, so the decay runs to the
    // 0.0001 floor (about 4410 steps for 0.1 s at 44100) and Sustain then holds exactly 0.
    EXPECT_FLOAT_EQ(env.getDecayFloor(), 0.0001f);
    env.noteOn();
    // This consumes the one-step attack so the count below covers only the decay.
    env.getNextLevel();
    const int steps = stepsUntilStage(env, Stage::Sustain, 10000);
    EXPECT_NEAR(steps, 0.1 * rate, 2.0);
    EXPECT_EQ(env.getLevel(), 0.0f);
    env.advance(1000);
    EXPECT_EQ(env.getStage(), Stage::Sustain);
    EXPECT_EQ(env.getLevel(), 0.0f);
}

TEST(EnvelopeTest, SustainOneEntersSustainOneSampleAfterTheAttack)
{
    Envelope env = makeEnvelope(44100.0, 0.0f, 0.5f, 1.0f, 0.1f);
    // With sustain 1 the decay multiplier is exactly 1, so the level stays at 1 and Decay ends
    // after one step.
    EXPECT_EQ(env.getDecayMultiplier(), 1.0f);
    env.noteOn();
    EXPECT_EQ(env.getNextLevel(), 1.0f);
    EXPECT_EQ(env.getNextLevel(), 1.0f);
    EXPECT_EQ(env.getStage(), Stage::Sustain);
}

TEST(EnvelopeTest, SustainChangeDoesNotMoveAHeldLevel)
{
    Envelope env = makeEnvelope(44100.0, 0.0f, 0.0f, 0.6f, 0.1f);
    env.noteOn();
    env.advance(3);
    ASSERT_EQ(env.getStage(), Stage::Sustain);
    // Changing the sustain level while in Sustain leaves the held level at 0.6.
    env.setSustainLevel(0.2f);
    EXPECT_EQ(env.getNextLevel(), 0.6f);
}

TEST(EnvelopeTest, NoteOffOnIdleStaysIdleAndDuringFadeReleasesFromTheCurrentLevel)
{
    Envelope idle = makeEnvelope(44100.0, 0.0f, 0.0f, 0.5f, 0.1f);
    // A noteOff while idle starts no release.
    idle.noteOff();
    EXPECT_EQ(idle.getStage(), Stage::Idle);
    EXPECT_EQ(idle.getNextLevel(), 0.0f);

    Envelope env = makeEnvelope(44100.0, 0.0f, 0.0f, 0.8f, 0.1f);
    env.noteOn();
    env.advance(3);
    // The retrigger from 0.8 starts a 44-sample fade, and ten steps later the envelope is still
    // inside it.
    env.noteOn();
    env.advance(10);
    const float faded = env.getLevel();
    ASSERT_EQ(env.getStage(), Stage::Fade);
    env.noteOff();
    EXPECT_EQ(env.getStage(), Stage::Release);
    // The release starts from the faded level, so its first step is that level times the release
    // multiplier.
    EXPECT_FLOAT_EQ(env.getNextLevel(), faded * env.getReleaseMultiplier());
}

TEST(EnvelopeTest, ParameterChangeDuringFadeRestartsTheFadeLength)
{
    Envelope env = makeEnvelope(48000.0, 0.0f, 0.0f, 0.9f, 0.1f);
    env.noteOn();
    env.advance(3);
    env.noteOn();
    env.advance(12);
    const float lv = env.getLevel();
    // A setter called mid-fade recomputes the step as the current level over the 48-sample fade,
    // so a full millisecond of fade remains.
    env.setReleaseTime(0.2f);
    EXPECT_FLOAT_EQ(env.getFadeStep(), lv / 48.0f);
}

TEST(EnvelopeTest, RenderNextBlockMultipliesByTheLevelAfterEachStep)
{
    // Idle at the start: the buffer is left alone.
    Envelope idle = makeEnvelope(44100.0, 0.0f, 0.0f, 1.0f, 0.0f);
    std::vector<float> untouched(16, 0.7f);
    // An idle envelope leaves the buffer alone and also accepts a null pointer.
    idle.renderNextBlock(untouched.data(), 16);
    for (float v : untouched)
        EXPECT_EQ(v, 0.7f);
    idle.renderNextBlock(nullptr, 16);

    // A release that ends inside the block zeroes the rest of it.
    Envelope env = makeEnvelope(44100.0, 0.0f, 0.0f, 1.0f, 0.001f);
    env.noteOn();
    env.advance(3);
    env.noteOff();
    // The copy is stepped one sample at a time to give the expected level for each output sample.
    Envelope reference = env;
    std::vector<float> block(200, 2.0f);
    env.renderNextBlock(block.data(), static_cast<int>(block.size()));
    bool ended = false;
    for (std::size_t j = 0; j < block.size(); ++j)
    {
        const float lv = reference.getNextLevel();
        // Each output is its input times the level after that step; a 0.001 s release at 44100
        // lasts about 44 samples, well inside the 200.
        EXPECT_FLOAT_EQ(block[j], 2.0f * lv) << j;
        ended = ended || reference.isIdle();
        if (ended)
        {
            EXPECT_EQ(block[j], 0.0f);
        }
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(env.isIdle());
    // A nonzero sample early in the block shows that the release was still running when the block
    // started.
    EXPECT_NE(block[5], 0.0f);
}

TEST(EnvelopeTest, AdvanceMatchesSteppingAndIgnoresNonPositiveCounts)
{
    Envelope a = makeEnvelope(48000.0, 0.005f, 0.05f, 0.4f, 0.05f);
    Envelope b = a;
    a.noteOn();
    b.noteOn();
    // Zero and negative counts leave the envelope unstepped: the level is still 0 and the stage
    // still Attack.
    EXPECT_EQ(a.advance(0), 0.0f);
    EXPECT_EQ(a.advance(-5), 0.0f);
    EXPECT_EQ(a.getStage(), Stage::Attack);
    float lv = 0.0f;
    for (int i = 0; i < 1000; ++i)
        lv = b.getNextLevel();
    // Exact equality requires advance to perform the same per-sample arithmetic as repeated
    // getNextLevel calls.
    EXPECT_EQ(a.advance(1000), lv);
    EXPECT_EQ(a.getStage(), b.getStage());
}

TEST(EnvelopeTest, NonPositiveRateMeans44100)
{
    Envelope zero;
    // A zero rate and a NaN rate are both expected to become 44100, with every coefficient equal
    // to that of an envelope prepared at 44100.
    zero.prepare(0.0);
    Envelope nan;
    nan.prepare(std::numeric_limits<double>::quiet_NaN());
    Envelope reference;
    reference.prepare(44100.0);
    for (const Envelope* e : { &zero, &nan })
    {
        EXPECT_EQ(e->getSampleRate(), 44100.0);
        EXPECT_EQ(e->getAttackIncrement(), reference.getAttackIncrement());
        EXPECT_EQ(e->getDecayMultiplier(), reference.getDecayMultiplier());
        EXPECT_EQ(e->getReleaseMultiplier(), reference.getReleaseMultiplier());
        EXPECT_EQ(e->getFadeSamples(), 44);
    }
    // Coefficients from the formulas at 44100 Hz and the default times.
    EXPECT_FLOAT_EQ(reference.getAttackIncrement(), static_cast<float>(1.0 / (0.001f * 44100.0)));
    // A 0.25 s release at 44100 spans 11025 samples, so the multiplier is 0.0001 raised to the
    // power 1 / 11025.
    EXPECT_FLOAT_EQ(reference.getReleaseMultiplier(),
                    static_cast<float>(std::exp(std::log(0.0001) / (0.25f * 44100.0))));
}

TEST(EnvelopeTest, ExtremeSettingsKeepTheOutputFinite)
{
    // Zero, large negative, large positive, NaN and infinity are each applied to all four settings
    // at once.
    const float values[] = { 0.0f, -1.0e5f, 1.0e5f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity() };
    for (float v : values)
    {
        Envelope env;
        env.prepare(44100.0);
        env.setAttackTime(v);
        env.setDecayTime(v);
        env.setSustainLevel(v);
        env.setReleaseTime(v);
        // The sustain level stays within 0 to 1 for every one of these values, NaN included.
        EXPECT_GE(env.getSustainLevel(), 0.0f);
        EXPECT_LE(env.getSustainLevel(), 1.0f);
        env.noteOn();
        for (int i = 0; i < 2000; ++i)
        {
            const float lv = env.getNextLevel();
            ASSERT_TRUE(std::isfinite(lv)) << v;
            ASSERT_GE(lv, 0.0f);
            ASSERT_LE(lv, 1.0f);
        }
        env.noteOff();
        for (int i = 0; i < 2000; ++i)
            ASSERT_TRUE(std::isfinite(env.getNextLevel()));
    }
}
