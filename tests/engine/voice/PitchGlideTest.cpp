/*
 * Checks PitchGlide, which slides pitch from an old frequency to a new one linearly in cents over
 * the portamento time. noteOn stores the offset in cents of the old frequency from the new one.
 * advance or nextSampleCents moves that offset toward 0 and reports the ratio or cents to apply to
 * the new note. Unusable inputs start no glide.
 */
#include "engine/voice/PitchGlide.h"

#include <gtest/gtest.h>

#include <cmath>

using tormeldrizzek::PitchGlide;

TEST(PitchGlideTest, GlideIsLinearInCentsAndLastsThePortamentoTime)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        PitchGlide glide;
        glide.prepare(rate);
        // An octave up over 0.1 s starts 1200 cents below the new note.
        glide.noteOn(440.0, 880.0, 0.1);
        EXPECT_DOUBLE_EQ(glide.getStartCents(), -1200.0);
        EXPECT_DOUBLE_EQ(glide.getSlopeCents(), 1200.0);
        const int block = 32;
        // 4410, 4800 or 9600 samples; the loop stops before the block that would reach them.
        const int total = static_cast<int>(std::ceil(0.1 * rate));
        int done = 0;
        while (done + block < total)
        {
            const double ratio = glide.advance(block);
            done += block;
            // At 48 kHz after 2400 samples, for example: −1200 + 1200 · 2400/4800 = −600 cents.
            const double expectedCents = -1200.0 + 1200.0 * done / (0.1 * rate);
            ASSERT_NEAR(1200.0 * std::log2(ratio), expectedCents, 1e-6) << "rate " << rate << " sample " << done;
        }
        // The step that would pass the target ends the glide exactly at the new pitch.
        EXPECT_EQ(glide.advance(block), 1.0);
        EXPECT_EQ(glide.getCurrentCents(), 0.0);
        EXPECT_EQ(glide.advance(block), 1.0);
    }
}

TEST(PitchGlideTest, NoGlideWithoutUsableValues)
{
    PitchGlide glide;
    glide.prepare(0.0);
    EXPECT_EQ(glide.getSampleRate(), 44100.0);
    // Zero or negative frequencies and zero or negative times leave the offset at 0 and the ratio
    // at 1; prepare(0) kept the 44100 default.
    for (const auto& [from, to, time] : { std::tuple{ 0.0, 440.0, 0.1 }, std::tuple{ 440.0, -1.0, 0.1 },
                                          std::tuple{ 440.0, 880.0, 0.0 }, std::tuple{ 440.0, 880.0, -1.0 } })
    {
        glide.noteOn(from, to, time);
        EXPECT_EQ(glide.getCurrentCents(), 0.0);
        EXPECT_EQ(glide.advance(100), 1.0);
    }
    glide.setPortamentoTime(-3.0);
    EXPECT_EQ(glide.getPortamentoTime(), 0.0);
    glide.setPortamentoTime(0.2);
    glide.noteOn(880.0, 440.0, 0.2);
    EXPECT_DOUBLE_EQ(glide.getCurrentCents(), 1200.0);
    // noteOff ends the glide but keeps the portamento time.
    glide.noteOff();
    EXPECT_EQ(glide.getCurrentCents(), 0.0);
    EXPECT_EQ(glide.getPortamentoTime(), 0.2);
    EXPECT_EQ(glide.advance(0), 1.0);
}

TEST(PitchGlideTest, PortamentoDroppedToZeroMidGlideEndsIt)
{
    PitchGlide glide;
    glide.prepare(48000.0);
    glide.noteOn(440.0, 660.0, 0.5);
    glide.advance(100);
    // Setting portamento to 0 mid-glide ends the glide at the next advance.
    glide.setPortamentoTime(0.0);
    EXPECT_EQ(glide.advance(1), 1.0);
    EXPECT_EQ(glide.getCurrentCents(), 0.0);
}

// Stepping sample by sample gives each sample the cents before its step and lands where a whole
// block's advance lands.
TEST(PitchGlideTest, SampleStepsFollowTheSameLineAsBlockSteps)
{
    PitchGlide bySample;
    PitchGlide byBlock;
    for (PitchGlide* glide : { &bySample, &byBlock })
    {
        glide->prepare(48000.0);
        glide->noteOn(880.0, 440.0, 0.05);
    }
    // 880 to 440 Hz over 0.05 s at 48 kHz is 2400 samples, so each sample steps −0.5 cents.
    const double step = bySample.centsPerSample();
    EXPECT_DOUBLE_EQ(step, -1200.0 / 2400.0);
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_TRUE(bySample.isGliding());
        // The i-th call returns the cents before its step: 1200 − 0.5i.
        ASSERT_NEAR(bySample.nextSampleCents(step), 1200.0 - 0.5 * i, 1e-9) << i;
    }
    byBlock.advance(1000);
    EXPECT_NEAR(bySample.getCurrentCents(), byBlock.getCurrentCents(), 1e-9);
    // 1000 steps of −0.5 leave 700 cents; 1400 more reach 0 and end the glide.
    EXPECT_NEAR(bySample.currentRatio(), std::exp2(700.0 / 1200.0), 1e-12);
    for (int i = 0; i < 1400; ++i)
        bySample.nextSampleCents(step);
    EXPECT_FALSE(bySample.isGliding());
    EXPECT_EQ(bySample.nextSampleCents(step), 0.0);
    EXPECT_EQ(bySample.currentRatio(), 1.0);
}
