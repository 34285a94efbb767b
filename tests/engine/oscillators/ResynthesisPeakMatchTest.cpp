/*
 * Tests matchResynthesisPeaks, which pairs the peaks of two frames given as strided views of
 * frequencies and optional amplitudes, fills one match array per frame with a partner index and a
 * coherence flag, and returns an estimated shift in octaves. The helpers wrap plain vectors into
 * views and gather both match arrays together with the shift. The cases cover identical and
 * transposed frames, the third-of-an-octave limit, nearest-candidate competition, zero
 * frequencies, missing data and interleaved records.
 */
#include "engine/oscillators/ResynthesisPeakMatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tormeldrizzek;

namespace
{
// A frame as two parallel vectors; view turns it into a peak view with stride 1.
struct Frame
{
    std::vector<float> frequencies;
    std::vector<float> amplitudes;

    ResynthesisPeakView view(bool withAmplitudes = true) const
    {
        // Empty vectors become null pointers, so an empty frame, or a call with withAmplitudes
        // false, gives a view without that data. The count comes from frequencies alone, so any
        // amplitudes must be at least as long.
        return { frequencies.empty() ? nullptr : frequencies.data(),
                 withAmplitudes && !amplitudes.empty() ? amplitudes.data() : nullptr, (int) frequencies.size(), 1 };
    }
};

// The returned shift plus one match entry per peak of each frame.
struct Result
{
    ResynthesisPeakShift shift;
    std::vector<ResynthesisPeakMatch> a, b;
};

Result match(const Frame& fa, const Frame& fb, bool withAmplitudes = true)
{
    Result r;
    // Pre-fill with junk so that the test sees every entry rewritten.
    r.a.assign(fa.frequencies.size(), { 99, true });
    r.b.assign(fb.frequencies.size(), { 99, true });
    // Each match array is sized to its view's count, since the function writes through raw
    // pointers.
    r.shift = matchResynthesisPeaks(fa.view(withAmplitudes), fb.view(withAmplitudes), r.a.data(), r.b.data());
    return r;
}

// Five harmonics of 100 Hz with falling amplitudes, so 100 Hz is the strongest peak.
const Frame harmonic{ { 100.0f, 200.0f, 300.0f, 400.0f, 500.0f }, { 1.0f, 0.5f, 0.33f, 0.25f, 0.2f } };
} // namespace

TEST(ResynthesisPeakMatch, IdenticalFramesPairEveryPeakWithItsTwinCoherently)
{
    const auto r = match(harmonic, harmonic);
    ASSERT_TRUE(r.shift.valid);
    EXPECT_DOUBLE_EQ(r.shift.octaves, 0.0);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(r.a[(size_t) i].partner, i);
        EXPECT_EQ(r.b[(size_t) i].partner, i);
        EXPECT_TRUE(r.a[(size_t) i].coherent);
        EXPECT_TRUE(r.b[(size_t) i].coherent);
    }
}

TEST(ResynthesisPeakMatch, SemitoneTranspositionIsEstimatedAndCoherent)
{
    Frame up = harmonic;
    // One semitone up turns 100 Hz into about 105.95 Hz, and the expected shift is 1/12 octave.
    const double semitone = std::exp2(1.0 / 12.0);
    for (float& f : up.frequencies)
        f = (float) (f * semitone);
    const auto r = match(harmonic, up);
    ASSERT_TRUE(r.shift.valid);
    EXPECT_NEAR(r.shift.octaves, 1.0 / 12.0, 1e-6);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(r.a[(size_t) i].partner, i);
        EXPECT_TRUE(r.a[(size_t) i].coherent);
    }
}

TEST(ResynthesisPeakMatch, PeakMoreThanAThirdOfAnOctaveAwayStaysUnmatched)
{
    const Frame a{ { 1000.0f }, { 1.0f } };
    // 0.4 octave lies past a third of an octave, which is about 0.333.
    const Frame b{ { (float) (1000.0 * std::exp2(0.4)) }, { 1.0f } };
    const auto r = match(a, b);
    EXPECT_EQ(r.a[0].partner, -1);
    EXPECT_EQ(r.b[0].partner, -1);
    EXPECT_FALSE(r.a[0].coherent);
    EXPECT_FALSE(r.shift.valid); // 0.4 octave is beyond the shift limit too
}

TEST(ResynthesisPeakMatch, NoPeakNearTheStrongestMakesTheShiftInvalidButPairsStillForm)
{
    // a's strongest peak (800) has nothing in b within a third of an octave; the others pair.
    const Frame a{ { 100.0f, 200.0f, 800.0f }, { 0.1f, 0.1f, 1.0f } };
    const Frame b{ { 101.0f, 202.0f, 2000.0f }, { 0.1f, 1.0f, 0.1f } };
    const auto r = match(a, b);
    EXPECT_FALSE(r.shift.valid);
    // An invalid shift still reads zero octaves. Every test here with an invalid shift expects no
    // pair to be coherent.
    EXPECT_EQ(r.shift.octaves, 0.0);
    EXPECT_EQ(r.a[0].partner, 0);
    EXPECT_EQ(r.a[1].partner, 1);
    EXPECT_EQ(r.a[2].partner, -1);
    for (const auto& m : r.a)
        EXPECT_FALSE(m.coherent);
}

TEST(ResynthesisPeakMatch, ZeroFrequenciesAreSteppedOverAndNeverMatched)
{
    const Frame a{ { 0.0f, 100.0f, 200.0f }, { 1.0f, 0.5f, 0.25f } };
    // The two zero peaks in b move its indices up by two, so a[1] at 100 Hz pairs with b[2].
    const Frame b{ { 0.0f, 0.0f, 100.0f, 200.0f }, { 1.0f, 1.0f, 0.5f, 0.25f } };
    const auto r = match(a, b);
    EXPECT_EQ(r.a[0].partner, -1);
    EXPECT_EQ(r.b[0].partner, -1);
    EXPECT_EQ(r.b[1].partner, -1);
    EXPECT_EQ(r.a[1].partner, 2);
    EXPECT_EQ(r.a[2].partner, 3);
    EXPECT_EQ(r.b[2].partner, 1);
    EXPECT_EQ(r.b[3].partner, 2);
    // The strongest peaks are at 0 Hz: no shift can be estimated.
    EXPECT_FALSE(r.shift.valid);
}

TEST(ResynthesisPeakMatch, EachPeakTakesItsNearestCandidateOnly)
{
    // 100 in a lies between 95 and 104 in b; 104 is nearer on a log scale.
    const Frame a{ { 100.0f }, { 1.0f } };
    // log2(100/95) is about 0.074 and log2(104/100) about 0.057, so 104 is nearer.
    const Frame b{ { 95.0f, 104.0f }, { 1.0f, 1.0f } };
    auto r = match(a, b);
    EXPECT_EQ(r.a[0].partner, 1);
    EXPECT_EQ(r.b[0].partner, -1);
    EXPECT_EQ(r.b[1].partner, 0);

    // Two peaks of a compete for one of b: the nearer one (on a log scale) wins.
    const Frame a2{ { 90.0f, 99.0f }, { 1.0f, 1.0f } };
    const Frame b2{ { 100.0f }, { 1.0f } };
    // log2(100/90) is about 0.152 and log2(100/99) about 0.0145, so 99 wins and 90 is left
    // unmatched.
    r = match(a2, b2);
    EXPECT_EQ(r.a[0].partner, -1);
    EXPECT_EQ(r.a[1].partner, 0);
    EXPECT_EQ(r.b[0].partner, 1);
}

TEST(ResynthesisPeakMatch, IncoherentPairIsFlaggedAgainstTheOverallShift)
{
    // The frame moves up 1/12 octave except the top peak, which moves down by 10%.
    Frame b = harmonic;
    const double semitone = std::exp2(1.0 / 12.0);
    for (size_t i = 0; i < 4; ++i)
        b.frequencies[i] = (float) (harmonic.frequencies[i] * semitone);
    // log2(450/500) is about -0.152; against the +0.083 shift the pair sits about 0.235 octave
    // off.
    b.frequencies[4] = 450.0f; // still nearest to 500, but 0.24 octave off the shift
    const auto r = match(harmonic, b);
    ASSERT_TRUE(r.shift.valid);
    EXPECT_NEAR(r.shift.octaves, 1.0 / 12.0, 1e-6);
    EXPECT_EQ(r.a[4].partner, 4);
    EXPECT_FALSE(r.a[4].coherent);
    EXPECT_TRUE(r.a[0].coherent);
}

TEST(ResynthesisPeakMatch, WithoutAmplitudesPairsFormButNoShiftIsEstimated)
{
    // Both views lose their amplitude pointers, so no strongest peak can be found for a shift.
    const auto r = match(harmonic, harmonic, false);
    EXPECT_FALSE(r.shift.valid);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(r.a[(size_t) i].partner, i);
        EXPECT_FALSE(r.a[(size_t) i].coherent);
    }
}

TEST(ResynthesisPeakMatch, EmptyOrMissingFramesMatchNothing)
{
    const Frame empty;
    auto r = match(harmonic, empty);
    EXPECT_FALSE(r.shift.valid);
    for (const auto& m : r.a)
        EXPECT_EQ(m.partner, -1);

    // The frequency pointer is null while the count is still 5.
    ResynthesisPeakView noFrequencies{ nullptr, harmonic.amplitudes.data(), 5, 1 };
    std::vector<ResynthesisPeakMatch> ma(5, { 7, true }), mb(5, { 7, true });
    const auto shift = matchResynthesisPeaks(harmonic.view(), noFrequencies, ma.data(), mb.data());
    EXPECT_FALSE(shift.valid);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(ma[i].partner, -1);
        EXPECT_EQ(mb[i].partner, -1);
        EXPECT_FALSE(mb[i].coherent);
    }
}

TEST(ResynthesisPeakMatch, StridedViewsReadInterleavedRecords)
{
    // Records of four floats: ratio, amplitude, two unrelated fields.
    std::vector<float> recA{ 1.0f, 1.0f, -7.0f, -7.0f, 2.0f, 0.5f, -7.0f, -7.0f, 3.0f, 0.3f, -7.0f, -7.0f };
    std::vector<float> recB{ 1.01f, 1.0f, 9.0f, 9.0f, 2.02f, 0.5f, 9.0f, 9.0f };
    // Each view starts at one field of the first record and steps four floats, so frequencies are
    // read at offsets 0, 4, 8 and amplitudes at 1, 5, 9.
    ResynthesisPeakView a{ recA.data(), recA.data() + 1, 3, 4 };
    ResynthesisPeakView b{ recB.data(), recB.data() + 1, 2, 4 };
    std::vector<ResynthesisPeakMatch> ma(3), mb(2);
    const auto shift = matchResynthesisPeaks(a, b, ma.data(), mb.data());
    ASSERT_TRUE(shift.valid);
    // The strongest peaks are ratio 1 in a and 1.01 in b, both with amplitude 1, so the shift is
    // log2(1.01).
    EXPECT_NEAR(shift.octaves, std::log2(1.01), 1e-6);
    EXPECT_EQ(ma[0].partner, 0);
    EXPECT_EQ(ma[1].partner, 1);
    // Ratio 3 has no counterpart among b's two records.
    EXPECT_EQ(ma[2].partner, -1);
}
