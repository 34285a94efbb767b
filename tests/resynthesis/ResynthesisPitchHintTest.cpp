#include "resynthesis/ResynthesisPitchHint.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tormeldrizzek;

namespace
{
double noteHz(int m)
{
    return 440.0 * std::exp2((m - 69) / 12.0);
}
} // namespace

TEST(ResynthesisPitchHint, NamesGiveTheirNotes)
{
    struct Case
    {
        const char* name;
        int note;  // -1: no hint
        double hz; // 0: the note's own frequency
    };
    const Case cases[] = {
        { "C4.wav", 60, 0.0 },
        { "A4", 69, 440.0 },
        { "/samples/Piano A3 soft.flac", 57, 220.0 },
        { "C:\\Samples\\Cello C3.wav", 48, 0.0 },
        { "pad_F#2_long.flac", 42, 0.0 },
        { "F#4", 66, 0.0 },
        { "Gb4", 66, 0.0 },
        { "Cb4", 71, 0.0 },
        { "B#3", 48, 0.0 },
        { "a4 lower case", 69, 0.0 },
        { "pad G", -1, 0.0 },
        { "C4 E4", -1, 0.0 },
        { "C3 C4", 48, 0.0 },
        { "drone 110Hz", 45, 110.0 },
        { "drone 110hZ.wav", 45, 110.0 },
        { "110Hz A2", 45, 110.0 },
        { "110Hz C2", -1, 0.0 },
        { "A-1", -1, 0.0 },
        { "A-1 A4", -1, 0.0 },
        { "A+4", 69, 0.0 },
        { "A440Hz", -1, 0.0 },
        { "Bass", -1, 0.0 },
        { "Cello", -1, 0.0 },
        { "Gbase", -1, 0.0 },
        { "Am", -1, 0.0 },
        { ".wav", -1, 0.0 },
        { "", -1, 0.0 },
        { "261.6Hz", -1, 0.0 }, // only whole numbers: '6Hz' is not at a word start
        { "10Hz", -1, 0.0 },    // below 20 Hz: no token at all
        { "10Hz A4", 69, 0.0 },
        { "G9", -1, 0.0 },     // note 127 lies above 2000 Hz
        { "C11", -1, 0.0 },    // note 144: ignored entirely
        { "C11 E4", 64, 0.0 }, // so it does not disagree with E4
        { "A 3", -1, 0.0 },    // class 9 only: the digit is an octave of nothing
        { "take_A3_take_A", 57, 0.0 },
        { "take_A3_take_G", -1, 0.0 },
        { "A3.A4.wav", 57, 0.0 }, // the extension goes, the inner dot stays
        { "A3.B4.wav", -1, 0.0 }, // B4 stays in the name and disagrees
        { "A99999999999", -1, 0.0 },
    };
    for (const auto& c : cases)
    {
        const PitchHint h = pitchHintFromName(c.name);
        if (c.note < 0)
        {
            EXPECT_FALSE(h.found) << c.name;
            EXPECT_EQ(h.midiNote, -1) << c.name;
            EXPECT_EQ(h.hz, 0.0) << c.name;
            continue;
        }
        EXPECT_TRUE(h.found) << c.name;
        EXPECT_EQ(h.midiNote, c.note) << c.name;
        EXPECT_NEAR(h.hz, c.hz > 0.0 ? c.hz : noteHz(c.note), 1e-9) << c.name;
    }
}

TEST(ResynthesisPitchHint, HzTokenKeepsItsOwnValue)
{
    // 263 Hz is note 60 by rounding, yet the hint is 263 Hz, not the note's 261.63 Hz.
    const PitchHint h = pitchHintFromName("tone 263Hz");
    ASSERT_TRUE(h.found);
    EXPECT_EQ(h.midiNote, 60);
    EXPECT_EQ(h.hz, 263.0);
    EXPECT_NEAR(pitchHintFromName("C4").hz, 261.6255653005986, 1e-9);
}
