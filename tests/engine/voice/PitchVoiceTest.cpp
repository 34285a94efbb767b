// Tests of VoicePitch. (Named so that the test glob does not take it for a framework-linked
// voice test, which would keep it out of the engine-only and sanitizer builds.)
#include "engine/tuning/TuningManager.h"
#include "engine/voice/VoicePitch.h"
#include "support/PitchTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

using namespace tormeldrizzek;

namespace
{
// Twelve-equal frequency with note 69 at 440 Hz; fractional and out-of-range notes are allowed.
double tet(double note)
{
    return 440.0 * std::exp2((note - 69.0) / 12.0);
}

// Twelve keys with note 60 as middle and reference note at its twelve-equal frequency, formal
// octave 12, and key 61 (degree 1) marked x.
const std::string mappingWithHole =
    "! hole\n12\n0\n127\n60\n60\n261.6255653005986\n12\n0\nx\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n";

using pitchtest::bend;
using pitchtest::edoScale;

// A pitch without drift, so output frequencies are exact.
struct QuietPitch
{
    // Sets the rate before the manager, then zeroes the drift depth so outputs match exact
    // frequencies.
    explicit QuietPitch(const TuningManager* tm, double rate = 48000.0)
    {
        pitch.prepare(rate);
        pitch.setTuningManager(tm);
        pitch.drift.setDepthCents(0.0);
    }
    VoicePitch pitch;
};
} // namespace

// With note −1, advance outputs nothing. The pitch envelope defaults to attack 0, decay 0.25 s,
// sustain 0 and release 0.25 s, and the drift rate is already randomised within 0.95..1.05 at
// construction.
TEST(PitchVoiceTest, WithoutANoteEverythingIsZero)
{
    VoicePitch pitch;
    EXPECT_EQ(pitch.note, -1);
    pitch.advance(64);
    EXPECT_EQ(pitch.outputHz, 0.0);
    EXPECT_EQ(pitch.outputFilterHz, 0.0);
    EXPECT_EQ(pitch.outputPlaneCount, 0);
    EXPECT_EQ(pitch.bendRatio(), 1.0);
    EXPECT_GE(pitch.drift.getRateMultiplier(), 0.95);
    EXPECT_LE(pitch.drift.getRateMultiplier(), 1.05);
    EXPECT_EQ(pitch.pitchEnvelope.getAttackTime(), 0.0f);
    EXPECT_FLOAT_EQ(pitch.pitchEnvelope.getDecayTime(), 0.25f);
    EXPECT_EQ(pitch.pitchEnvelope.getSustainLevel(), 0.0f);
    EXPECT_FLOAT_EQ(pitch.pitchEnvelope.getReleaseTime(), 0.25f);
}

TEST(PitchVoiceTest, StartTakesTheTuningFrequencyOrRefusesTheNote)
{
    QuietPitch noTuning(nullptr);
    ASSERT_TRUE(noTuning.pitch.start(69, false, true, PitchBend{}));
    EXPECT_EQ(noTuning.pitch.noteHz, 440.0);
    // With no manager, tuningHzForNote uses twelve-equal even above 127.
    EXPECT_EQ(tuningHzForNote(nullptr, 200), tet(200));

    TuningManager tm;
    QuietPitch tuned(&tm);
    ASSERT_TRUE(tuned.pitch.start(60, false, true, PitchBend{}));
    EXPECT_NEAR(tuned.pitch.noteHz, 261.6255653005986, 1e-12);
    tuned.pitch.advance(32);
    EXPECT_NEAR(tuned.pitch.outputHz, 261.6255653005986, 1e-12);

    // A source that gives no frequency leaves the voice as it was.
    tm.setSource(static_cast<TuningSource>(9));
    // start returns false and keeps note 60 and its frequency.
    EXPECT_FALSE(tuned.pitch.start(64, false, false, PitchBend{}));
    EXPECT_EQ(tuned.pitch.note, 60);
    EXPECT_NEAR(tuned.pitch.noteHz, 261.6255653005986, 1e-12);
}

TEST(PitchVoiceTest, BendUpAndDownInTwelveEqualAndInAScalaTuning)
{
    TuningManager tm;
    struct Case
    {
        double position;
        int up;
        int down;
        double twelve;   // expected ratio under the built-in scale
        double nineteen; // and under 19 equal divisions
    };
    // Position times range, in steps of the loaded scale: −1 with 12 down is an octave in
    // twelve-equal but 2^(−12/19) in nineteen-equal; −0.5 with 4 down is two steps.
    const Case cases[] = {
        { 1.0, 2, 2, std::exp2(2.0 / 12.0), std::exp2(2.0 / 19.0) },
        { 0.5, 2, 2, std::exp2(1.0 / 12.0), std::exp2(1.0 / 19.0) },
        { -1.0, 2, 12, 0.5, std::exp2(-12.0 / 19.0) },
        { -0.5, 2, 4, std::exp2(-2.0 / 12.0), std::exp2(-2.0 / 19.0) },
    };
    for (bool nineteen : { false, true })
    {
        std::string error;
        if (nineteen)
        {
            ASSERT_TRUE(tm.loadScaleFromText(edoScale(19), "", error, "")) << error;
        }
        for (const Case& c : cases)
        {
            const double expected = nineteen ? c.nineteen : c.twelve;
            QuietPitch voice(&tm);
            const int offsets[] = { 0, 1, 2 };
            // Three planes at offsets 0, 1 and 2 from the note, each bent by the same ratio as the
            // note, as is the filter frequency.
            voice.pitch.setPlaneDeclarations(offsets, 3);
            ASSERT_TRUE(voice.pitch.start(60, false, true, PitchBend{}));
            const auto counter = voice.pitch.planeChangeCounter;
            voice.pitch.applyBend(bend(c.position, c.up, c.down));
            // applyBend must advance planeChangeCounter.
            EXPECT_NE(voice.pitch.planeChangeCounter, counter);
            voice.pitch.advance(64);
            const double note = voice.pitch.noteHz;
            EXPECT_NEAR(voice.pitch.outputHz / note, expected, 1e-11) << c.position << (nineteen ? " 19" : " 12");
            EXPECT_NEAR(voice.pitch.bendRatio(), expected, 1e-11);
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(voice.pitch.outputPlaneHz[j], expected * tm.frequencyForNote(60 + j), 1e-9);
            EXPECT_NEAR(voice.pitch.outputFilterHz, expected * tm.frequencyForNote(60), 1e-9);

            // A note started while bent starts bent.
            QuietPitch bentStart(&tm);
            ASSERT_TRUE(bentStart.pitch.start(60, false, true, bend(c.position, c.up, c.down)));
            // Starting with the bend must give the same bent frequency as bending after the start.
            EXPECT_NEAR(bentStart.pitch.bentHz, voice.pitch.bentHz, 1e-9);
        }
    }
}

TEST(PitchVoiceTest, LegatoGlidesLinearlyInCentsAndANewNoteStartsAtPitch)
{
    const double rate = 48000.0;
    QuietPitch voice(nullptr, rate);
    voice.pitch.glide.setPortamentoTime(0.1);
    ASSERT_TRUE(voice.pitch.start(69, false, true, PitchBend{}));
    voice.pitch.advance(64);
    EXPECT_EQ(voice.pitch.outputHz, 440.0);

    ASSERT_TRUE(voice.pitch.start(81, true, false, PitchBend{}));
    const int block = 48;
    int done = 0;
    // Legato from 69 to 81 with 0.1 s portamento at 48 kHz glides over 4800 samples. outputHz
    // after each 48-sample block follows the cents line, for example −600 cents, about 622.25 Hz,
    // after 2400 samples; the last block lands exactly on 880.
    while (done + block < static_cast<int>(0.1 * rate))
    {
        voice.pitch.advance(block);
        done += block;
        const double cents = -1200.0 + 1200.0 * done / (0.1 * rate);
        ASSERT_NEAR(voice.pitch.outputHz, 880.0 * std::exp2(cents / 1200.0), 1e-7) << done;
    }
    voice.pitch.advance(block);
    EXPECT_EQ(voice.pitch.outputHz, 880.0);

    // Not legato: no glide, the new note sounds at once.
    ASSERT_TRUE(voice.pitch.start(69, false, false, PitchBend{}));
    voice.pitch.advance(block);
    EXPECT_EQ(voice.pitch.outputHz, 440.0);

    // Legato without portamento: no glide either.
    voice.pitch.glide.setPortamentoTime(0.0);
    ASSERT_TRUE(voice.pitch.start(81, true, false, PitchBend{}));
    voice.pitch.advance(block);
    EXPECT_EQ(voice.pitch.outputHz, 880.0);
}

// With a scale buffer the glide moves every sample: block frequency times scale follows the
// line in cents exactly, whatever the piece length, and the scale never exceeds 1.
TEST(PitchVoiceTest, GlideMovesSampleBySampleThroughTheScale)
{
    const double rate = 48000.0;
    for (int block : { 1024, 333 })
    {
        QuietPitch voice(nullptr, rate);
        voice.pitch.glide.setPortamentoTime(0.1);
        ASSERT_TRUE(voice.pitch.start(69, false, true, PitchBend{}));
        voice.pitch.advance(64);
        ASSERT_TRUE(voice.pitch.start(81, true, false, PitchBend{}));
        // One float scale entry per sample of the block.
        std::vector<float> scale(static_cast<std::size_t>(block));
        const int glideSamples = static_cast<int>(0.1 * rate);
        // Runs two blocks past the glide; 4800 is not a multiple of 333, so with those blocks the
        // glide ends inside a block.
        for (int done = 0; done < glideSamples + 2 * block; done += block)
        {
            voice.pitch.advance(block, scale.data(), block);
            const int count = voice.pitch.frequencyScaleCount;
            // The count is 0 when the block needs no per-sample scale and otherwise covers the
            // whole block.
            ASSERT_TRUE(count == 0 || count == block) << count;
            for (int i = 0; i < block; ++i)
            {
                const int k = done + i; // samples since the legato note
                // Sample k carries the cents before its step, so sample 0 is −1200 and sample 2400
                // is −600.
                const double cents = k >= glideSamples ? 0.0 : -1200.0 + 1200.0 * k / glideSamples;
                // A count of 0 means every sample uses outputHz; the tolerance is relative, 1e-6
                // of 880 Hz.
                const double hz = voice.pitch.outputHz * (count > 0 ? static_cast<double>(scale[i]) : 1.0);
                ASSERT_NEAR(hz, 880.0 * std::exp2(cents / 1200.0), 880.0 * 1e-6)
                    << "block " << block << " sample " << k;
                if (count > 0)
                {
                    // outputHz is the block maximum, so every factor is at most 1.
                    ASSERT_LE(scale[i], 1.0f);
                }
            }
        }
        EXPECT_EQ(voice.pitch.outputHz, 880.0);
        EXPECT_EQ(voice.pitch.frequencyScaleCount, 0);
    }
}

// A legato note taken half-way through a glide from A4 to A5 (at 622 Hz) glides on from there to
// E5, 100 cents up, not from A5.
TEST(PitchVoiceTest, ALegatoNoteDuringAGlideStartsWhereThePitchIs)
{
    const double rate = 48000.0;
    QuietPitch voice(nullptr, rate);
    voice.pitch.glide.setPortamentoTime(0.1);
    ASSERT_TRUE(voice.pitch.start(69, false, true, PitchBend{}));
    // Glides 69 to 81 over 4800 samples; after 2400 the pitch is 440 · 2^(6/12), about 622.25 Hz.
    ASSERT_TRUE(voice.pitch.start(81, true, false, PitchBend{}));
    std::vector<float> scale(2400);
    voice.pitch.advance(2400, scale.data(), 2400);
    // Note 76 is 440 · 2^(7/12), 100 cents above the current pitch, so the new glide starts at
    // −100 cents.
    ASSERT_TRUE(voice.pitch.start(76, true, false, PitchBend{}));
    EXPECT_NEAR(voice.pitch.glide.getStartCents(), -100.0, 1e-6);
    voice.pitch.advance(1, scale.data(), 1);
    // The first sample sits at the start cents, so outputHz is still 440 · 2^(6/12).
    EXPECT_NEAR(voice.pitch.outputHz, 440.0 * std::exp2(0.5), 1e-6);
}

TEST(PitchVoiceTest, PitchEnvelopeScalesThePieceFromItsMaximum)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        QuietPitch voice(nullptr, rate);
        // An amount of 1200 cents makes an envelope level of 1 one octave; note 57 is 220 Hz.
        voice.pitch.setPitchEnvelopeAmountCents(1200.0);
        ASSERT_TRUE(voice.pitch.start(57, false, true, PitchBend{}));
        // The same envelope settings stepped alongside give the expected levels.
        Envelope reference = voice.pitch.pitchEnvelope;
        constexpr int n = 256;
        // Filled with −1 so any entry left unwritten fails the checks below.
        std::vector<float> scale(n, -1.0f);
        voice.pitch.advance(n, scale.data(), n);
        EXPECT_EQ(voice.pitch.frequencyScaleCount, n);
        // Attack 0: the level before the first step is 0, then 1, so the piece's maximum is an octave.
        EXPECT_NEAR(voice.pitch.outputHz, 440.0, 1e-9);
        EXPECT_FLOAT_EQ(scale[0], 0.5f);
        EXPECT_FLOAT_EQ(scale[1], 1.0f);
        for (int i = 0; i < n; ++i)
        {
            // Reads the level before stepping, matching how advance treats each sample.
            const double expected = std::exp2(reference.getLevel()) / 2.0;
            reference.getNextLevel();
            ASSERT_NEAR(scale[i], expected, 1e-6) << i;
            ASSERT_LE(scale[i], 1.0f);
            if (i >= 2)
            {
                // From the second step on, the decay only falls.
                ASSERT_LE(scale[i], scale[i - 1]) << i;
            }
        }
        // Without a buffer the block still carries the maximum of the piece.
        QuietPitch plain(nullptr, rate);
        plain.pitch.setPitchEnvelopeAmountCents(1200.0);
        ASSERT_TRUE(plain.pitch.start(57, false, true, PitchBend{}));
        // With no buffer the count stays 0, and outputHz still gives the piece's maximum.
        plain.pitch.advance(n, nullptr, 0);
        EXPECT_EQ(plain.pitch.frequencyScaleCount, 0);
        EXPECT_NEAR(plain.pitch.outputHz, 440.0, 1e-9);
        // A buffer that is too small counts as none.
        plain.pitch.advance(n, scale.data(), n - 1);
        EXPECT_EQ(plain.pitch.frequencyScaleCount, 0);
        // The decay reaches nothing after its 0.25 s: the pitch is back at the note.
        plain.pitch.advance(static_cast<int>(0.3 * rate));
        plain.pitch.advance(n);
        EXPECT_NEAR(plain.pitch.outputHz, 220.0, 220.0 * 1e-4);
    }
}

// While the amount is 0 the envelope does not step, so after 1000 samples it is still in Attack.
// With −1200 cents, one sample steps it from level 0 to 1 and into Decay. advance(0) then reports
// that level: 440 · 2^(−1) = 220 Hz.
TEST(PitchVoiceTest, PitchEnvelopeHoldsWhileTheAmountIsZero)
{
    QuietPitch voice(nullptr);
    ASSERT_TRUE(voice.pitch.start(69, false, true, PitchBend{}));
    voice.pitch.advance(1000);
    EXPECT_EQ(voice.pitch.pitchEnvelope.getStage(), Envelope::Stage::Attack);
    EXPECT_EQ(voice.pitch.outputHz, 440.0);
    // An empty piece reads the level without stepping.
    voice.pitch.setPitchEnvelopeAmountCents(-1200.0);
    voice.pitch.advance(1);
    voice.pitch.advance(0);
    EXPECT_EQ(voice.pitch.pitchEnvelope.getStage(), Envelope::Stage::Decay);
    EXPECT_NEAR(voice.pitch.outputHz, 220.0, 1e-9);
}

TEST(PitchVoiceTest, DriftStaysWithinItsDepth)
{
    TuningManager tm;
    VoicePitch pitch;
    // A fixed seed makes the drift's random draws repeat between runs.
    pitch.drift.seedRandom(99);
    pitch.prepare(48000.0);
    pitch.setTuningManager(&tm);
    pitch.drift.setDepthCents(10.0);
    ASSERT_TRUE(pitch.start(69, false, true, PitchBend{}));
    double lowest = 1e9;
    double highest = 0.0;
    // 3000 blocks of 128 samples are 8 s, longer than the longest period of about 5.26 s. So the
    // swing must exceed the 440 · (2^(10/1200) − 1) ≈ 2.55 Hz from centre to top.
    for (int i = 0; i < 3000; ++i)
    {
        pitch.advance(128);
        lowest = std::min(lowest, pitch.outputHz);
        highest = std::max(highest, pitch.outputHz);
    }
    EXPECT_LE(highest, 440.0 * std::exp2(10.0 / 1200.0) + 1e-9);
    EXPECT_GE(lowest, 440.0 * std::exp2(-10.0 / 1200.0) - 1e-9);
    EXPECT_GT(highest - lowest, 440.0 * (std::exp2(10.0 / 1200.0) - 1.0));
}

// Offsets 0..255 from note 60. The twelveEd2 source stops at 68 planes, notes 60..127, while the
// scala source reaches 196, notes 60..255. Both give twelve-equal frequencies for the default
// scale.
TEST(PitchVoiceTest, PlanesStopAtTheHighestResolvableKey)
{
    std::vector<int> offsets(256);
    for (int i = 0; i < 256; ++i)
        offsets[i] = i;
    TuningManager tm;
    for (TuningSource src : { TuningSource::twelveEd2, TuningSource::scala })
    {
        tm.setSource(src);
        QuietPitch voice(&tm);
        voice.pitch.setPlaneDeclarations(offsets.data(), 256);
        ASSERT_TRUE(voice.pitch.start(60, false, true, PitchBend{}));
        const int expected = src == TuningSource::scala ? 196 : 68;
        EXPECT_EQ(voice.pitch.planeCount, expected);
        voice.pitch.advance(16);
        EXPECT_EQ(voice.pitch.outputPlaneCount, expected);
        for (int j = 0; j < expected; ++j)
            ASSERT_NEAR(voice.pitch.outputPlaneHz[j], tet(60 + j), tet(60 + j) * 1e-12) << j;
    }
    // Declarations are limited to 256 and survive a reset; clearing them drops the planes.
    QuietPitch voice(&tm);
    // 1000 declarations are cut to 256.
    voice.pitch.setPlaneDeclarations(offsets.data(), 1000);
    EXPECT_EQ(voice.pitch.declaredPlaneCount, 256);
    voice.pitch.reset();
    EXPECT_EQ(voice.pitch.declaredPlaneCount, 256);
    const auto counter = voice.pitch.planeChangeCounter;
    // Clearing advances planeChangeCounter by exactly 1, and a null pointer also clears the
    // declarations.
    voice.pitch.clearPlaneDeclarations();
    EXPECT_EQ(voice.pitch.declaredPlaneCount, 0);
    EXPECT_EQ(voice.pitch.planeChangeCounter, counter + 1);
    voice.pitch.setPlaneDeclarations(offsets.data(), 4);
    voice.pitch.setPlaneDeclarations(nullptr, 4);
    EXPECT_EQ(voice.pitch.declaredPlaneCount, 0);
    // Offsets far out of range end the planes without overflowing.
    const int extreme[] = { 0, INT_MAX, 1 };
    voice.pitch.setPlaneDeclarations(extreme, 3);
    ASSERT_TRUE(voice.pitch.start(60, false, true, PitchBend{}));
    EXPECT_EQ(voice.pitch.planeCount, 1);
}

TEST(PitchVoiceTest, AnUnmappedPlaneRepeatsThePreviousOne)
{
    TuningManager tm;
    std::string error;
    // An empty scale text with the hole mapping gives twelve-equal steps with key 61 left out.
    ASSERT_TRUE(tm.loadScaleFromText("", mappingWithHole, error, "")) << error;
    QuietPitch voice(&tm);
    // Plane 0 is note 61, unmapped with no earlier plane, so 0 Hz. Plane 3 is 61 again and repeats
    // plane 2, note 60.
    const int offsets[] = { 1, 2, 0, 1 };
    voice.pitch.setPlaneDeclarations(offsets, 4);
    ASSERT_TRUE(voice.pitch.start(60, false, true, PitchBend{}));
    ASSERT_EQ(voice.pitch.planeCount, 4);
    EXPECT_EQ(voice.pitch.planeHz[0], 0.0);
    EXPECT_NEAR(voice.pitch.planeHz[1], tet(62), 1e-9);
    EXPECT_NEAR(voice.pitch.planeHz[2], tet(60), 1e-9);
    EXPECT_NEAR(voice.pitch.planeHz[3], tet(60), 1e-9);
}

TEST(PitchVoiceTest, FilterPlaneFollowsTheOffset)
{
    // Without a tuning manager: twelve equal divisions, offsets limited to 0..127 - note.
    QuietPitch plain(nullptr);
    // Offsets are clamped to 0..127 − note: from 60, −5 becomes 0, and 100 becomes 67, note 127.
    plain.pitch.setFilterPlaneOffset(12);
    EXPECT_EQ(plain.pitch.filterPlaneHz, 0.0); // no note: only stored
    ASSERT_TRUE(plain.pitch.start(60, false, true, PitchBend{}));
    EXPECT_NEAR(plain.pitch.filterPlaneHz, tet(72), 1e-9);
    plain.pitch.setFilterPlaneOffset(-5);
    EXPECT_NEAR(plain.pitch.filterPlaneHz, tet(60), 1e-9);
    plain.pitch.setFilterPlaneOffset(100);
    EXPECT_NEAR(plain.pitch.filterPlaneHz, tet(127), 1e-9);
    const double held = plain.pitch.filterPlaneHz;
    plain.pitch.filterPlaneHz = 1.0; // a repeated offset must not recompute
    plain.pitch.setFilterPlaneOffset(100);
    EXPECT_EQ(plain.pitch.filterPlaneHz, 1.0);
    plain.pitch.filterPlaneHz = held;

    // With a tuning manager the plane includes the transposition.
    TuningManager tm;
    // 1200 cents of transposition doubles every frequency, and bend(1.0) here raises by 2^(2/12).
    tm.setTransposeCents(1200.0);
    QuietPitch tuned(&tm);
    tuned.pitch.setFilterPlaneOffset(7);
    ASSERT_TRUE(tuned.pitch.start(60, false, true, bend(1.0)));
    EXPECT_NEAR(tuned.pitch.filterPlaneHz, 2.0 * tet(67), 1e-9);
    EXPECT_NEAR(tuned.pitch.bentFilterPlaneHz, 2.0 * tet(67) * std::exp2(2.0 / 12.0), 1e-9);
}

TEST(PitchVoiceTest, RetuneFollowsANewTuningAndResetForgetsTheNote)
{
    TuningManager tm;
    QuietPitch voice(&tm);
    const int offsets[] = { 0, 1 };
    voice.pitch.setPlaneDeclarations(offsets, 2);
    voice.pitch.setFilterPlaneOffset(1);
    // Started under twelve-equal; retune then recomputes everything for nineteen-equal, with the
    // mapping still fixing note 60 at c.
    ASSERT_TRUE(voice.pitch.start(62, false, true, bend(1.0)));
    std::string error;
    ASSERT_TRUE(tm.loadScaleFromText(edoScale(19), "", error, "")) << error;
    const auto counter = voice.pitch.planeChangeCounter;
    voice.pitch.retune(bend(1.0));
    EXPECT_NE(voice.pitch.planeChangeCounter, counter);
    const double c = 261.6255653005986;
    // Note 62 is two 19-equal steps above 60 and bend(1.0) adds two more. Plane 1 and the filter
    // sit on note 63, and the bent plane 1 on 2^(5/19).
    EXPECT_NEAR(voice.pitch.noteHz, c * std::exp2(2.0 / 19.0), 1e-9);
    EXPECT_NEAR(voice.pitch.bentHz, c * std::exp2(4.0 / 19.0), 1e-9);
    EXPECT_NEAR(voice.pitch.planeHz[1], c * std::exp2(3.0 / 19.0), 1e-9);
    EXPECT_NEAR(voice.pitch.bentPlaneHz[1], c * std::exp2(5.0 / 19.0), 1e-9);
    EXPECT_NEAR(voice.pitch.filterPlaneHz, c * std::exp2(3.0 / 19.0), 1e-9);

    // reset forgets the note and every derived frequency; retune, applyBend and advance after it
    // keep the outputs at 0.
    voice.pitch.reset();
    EXPECT_EQ(voice.pitch.note, -1);
    EXPECT_EQ(voice.pitch.noteHz, 0.0);
    EXPECT_EQ(voice.pitch.bentHz, 0.0);
    EXPECT_EQ(voice.pitch.planeCount, 0);
    EXPECT_EQ(voice.pitch.filterPlaneHz, 0.0);
    voice.pitch.retune(bend(1.0));
    voice.pitch.applyBend(bend(0.5));
    voice.pitch.advance(16);
    EXPECT_EQ(voice.pitch.outputHz, 0.0);
    EXPECT_EQ(voice.pitch.outputPlaneCount, 0);
}

TEST(PitchVoiceTest, StopReleasesOnlyThePitchEnvelope)
{
    QuietPitch voice(nullptr);
    voice.pitch.setPitchEnvelopeAmountCents(100.0);
    ASSERT_TRUE(voice.pitch.start(69, false, true, PitchBend{}));
    voice.pitch.advance(8);
    // Only the envelope enters release; the note and its frequency remain.
    voice.pitch.stop();
    EXPECT_EQ(voice.pitch.pitchEnvelope.getStage(), Envelope::Stage::Release);
    EXPECT_EQ(voice.pitch.note, 69);
    EXPECT_EQ(voice.pitch.noteHz, 440.0);
}

// Uses a drift depth of 1e5 cents, a NaN envelope amount, 1e5 s of portamento, notes far outside
// 0..127 and a 64-step bend. start may refuse a note; for those accepted, advances of −5, 0, 1 and
// 4096 samples must keep outputHz finite.
TEST(PitchVoiceTest, ExtremeInputsStayFinite)
{
    TuningManager tm;
    QuietPitch voice(&tm);
    voice.pitch.drift.setDepthCents(1e5);
    voice.pitch.setPitchEnvelopeAmountCents(std::nan(""));
    voice.pitch.glide.setPortamentoTime(1e5);
    for (int note : { -100000, -1, 0, 127, 255, 100000 })
    {
        if (!voice.pitch.start(note, true, true, bend(1.0, 64, 64)))
            continue;
        for (int n : { -5, 0, 1, 4096 })
        {
            voice.pitch.advance(n);
            ASSERT_TRUE(std::isfinite(voice.pitch.outputHz)) << note << " " << n;
        }
    }
}
