/*
 * Checks PitchBend, which turns a wheel position and up and down ranges counted in scale steps
 * into a frequency multiplier for a note. With no manager, a default-constructed one, twelveEd2 or
 * mtsEsp without a client, the steps are twelve-equal semitones. With a loaded Scala scale they
 * are steps of that scale. A target key the mapping leaves out falls back to the nearest mapped
 * key toward the played note.
 */
#include "engine/voice/PitchBend.h"
#include "engine/tuning/TuningManager.h"
#include "support/PitchTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tormeldrizzek::PitchBend;
using tormeldrizzek::TuningManager;
using tormeldrizzek::TuningSource;

namespace
{
using tormeldrizzek::pitchtest::bend;
using tormeldrizzek::pitchtest::edoScale;
} // namespace

TEST(PitchBendTest, DefaultsAreCentreAndTwoKeys)
{
    const PitchBend b;
    EXPECT_EQ(b.position, 0.0);
    EXPECT_EQ(b.upSteps, 2);
    EXPECT_EQ(b.downSteps, 2);
    EXPECT_EQ(b.multiplierForNote(nullptr, 60), 1.0);
}

TEST(PitchBendTest, TwelveEqualBendsWithAndWithoutATuning)
{
    struct Case
    {
        double position;
        int up;
        int down;
        double expected;
    };
    // Position times range gives the steps: 0.5 × 2 up is one step, and −0.25 × 4 down is one step
    // down. A position of 1.5 acts as 1, and a range of 0 or below leaves the ratio at 1.
    const Case cases[] = {
        { 0.5, 2, 2, std::exp2(1.0 / 12.0) },
        { -1.0, 2, 12, 0.5 },
        { 1.0, 7, 2, std::exp2(7.0 / 12.0) },
        { -0.25, 2, 4, std::exp2(-1.0 / 12.0) },
        { 0.0, 5, 5, 1.0 },
        { 1.5, 2, 2, std::exp2(2.0 / 12.0) },
        { 1.0, 0, 2, 1.0 },
        { -1.0, 2, -3, 1.0 },
    };
    TuningManager scala;
    TuningManager twelve;
    twelve.setSource(TuningSource::twelveEd2);
    TuningManager mtsWithoutClient;
    mtsWithoutClient.setSource(TuningSource::mtsEsp);
    for (const Case& c : cases)
    {
        const PitchBend b = bend(c.position, c.up, c.down);
        const TuningManager* managers[] = { nullptr, &scala, &twelve, &mtsWithoutClient };
        for (const TuningManager* tm : managers)
            EXPECT_NEAR(b.multiplierForNote(tm, 60), c.expected, c.expected * 1e-12)
                << "position " << c.position << " up " << c.up << " down " << c.down;
    }
    // A NaN position bends nothing.
    EXPECT_EQ(bend(std::numeric_limits<double>::quiet_NaN(), 2, 2).multiplierForNote(&scala, 60), 1.0);
}

TEST(PitchBendTest, ScalaBendsMoveByStepsOfTheTuning)
{
    TuningManager tm;
    std::string error;
    ASSERT_TRUE(tm.loadScaleFromText(edoScale(19), "", error, "")) << error;
    // A full bend of 2 steps in 19-equal gives 2^(2/19).
    EXPECT_NEAR(bend(1.0, 2, 2).multiplierForNote(&tm, 60), std::exp2(2.0 / 19.0), 1e-11);
    EXPECT_NEAR(bend(0.5, 2, 2).multiplierForNote(&tm, 60), std::exp2(1.0 / 19.0), 1e-11);
    EXPECT_NEAR(bend(-1.0, 2, 3).multiplierForNote(&tm, 60), std::exp2(-3.0 / 19.0), 1e-11);

    // Key 61 left out: a bend whose target is 61 uses the nearest mapped key toward the note.
    ASSERT_TRUE(tm.loadScaleFromText(
        TuningManager::builtInScaleText,
        "! hole\n12\n0\n127\n60\n60\n261.6255653005986\n12\n0\nx\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n", error, ""))
        << error;
    // From 59, two steps up targets unmapped 61, so the bend stops at 60, one semitone. From 60,
    // one step up also targets 61 and so stays at 60, ratio 1. From 63, two steps down stops at
    // 62.
    EXPECT_NEAR(bend(1.0, 2, 2).multiplierForNote(&tm, 59), std::exp2(1.0 / 12.0), 1e-12);
    EXPECT_EQ(bend(1.0, 1, 2).multiplierForNote(&tm, 60), 1.0);
    EXPECT_NEAR(bend(-1.0, 2, 2).multiplierForNote(&tm, 63), std::exp2(-1.0 / 12.0), 1e-12);
}
