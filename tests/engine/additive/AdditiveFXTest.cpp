/*
 * Tests AdditiveFX, which maps a row (an index and a base ratio) at a fundamental to a frequency
 * in Hz through its stretch, conform-to-plane and offset settings. It also reports how that
 * frequency moves per unit of stretch or conform while envelopes run over a render block. The
 * tests cover neutral output, how normalised parameters map and read back, conform's pull toward
 * the nearest plane, and plane-order checks. They also check that an incremental PlaneSearch and
 * batched processRowChanges give exactly the single-row results, and that the held-Hz formula
 * matches a numeric derivative.
 */
#include "engine/additive/AdditiveFX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tormeldrizzek;

namespace
{
// Every test starts from an instance prepared at 48 kHz with 512-sample blocks. The envelope
// timings below rely on that rate.
AdditiveFX prepared()
{
    AdditiveFX fx;
    fx.prepare(48000.0, 512);
    return fx;
}
} // namespace

TEST(AdditiveFX, NeutralSettingsLeaveRowsAlone)
{
    AdditiveFX fx = prepared();
    for (int k = 0; k < 20; ++k)
    {
        // With default settings and no planes, the frequency is exactly ratio × fundamental (for k
        // = 0, 1.5 × 100 = 150 Hz), and neither effect contributes motion.
        const auto m = fx.processRowMotion({ k, k + 1.5 }, 100.0, nullptr, 0);
        EXPECT_EQ(m.frequencyHz, (k + 1.5) * 100.0);
        EXPECT_EQ(m.perStretch, 0.0);
        EXPECT_EQ(m.perConform, 0.0);
    }
}

TEST(AdditiveFX, ParameterMappingsAndInverses)
{
    AdditiveFX fx = prepared();
    struct Case
    {
        int index;
        float v;
        float back;
    };
    // Each case sets a normalised value and expects it back. Inputs outside 0..1 are clamped, so
    // 2.0 on 77 reads 1.0 and -1.0 on 64 reads 0.0.
    const Case cases[] = { { 64, 0.5f, 0.5f },
                           { 65, 0.25f, 0.25f },
                           { 66, 0.3f, 0.3f },
                           { 70, 0.7f, 0.7f },
                           { 76, 0.5f, 255.0f / 510.0f },
                           { 77, 0.75f, 0.75f },
                           { 77, 2.0f, 1.0f },
                           { 64, -1.0f, 0.0f } };
    for (const Case& c : cases)
    {
        fx.setParameter(c.index, c.v);
        EXPECT_NEAR(fx.getParameter(c.index), c.back, 1e-6) << c.index;
    }
    fx.setParameter(76, 0.5f);
    // On 76, the value 0.5 gives a conform ceiling of row 256.
    EXPECT_EQ(fx.getConformCeiling(), 256);
    fx.setParameter(77, 0.75f);
    EXPECT_DOUBLE_EQ(fx.getOffsetHz(), 50.0);
    fx.setParameter(64, 1.0f);
    // Stretch at the top of its control reaches 10.
    EXPECT_NEAR(fx.getStretch(), 10.0, 1e-12);
    // An index with no mapping reads back as 0.
    EXPECT_EQ(fx.getParameter(3), 0.0f);
}

TEST(AdditiveFX, ConformPullsToTheNearestPlane)
{
    AdditiveFX fx = prepared();
    // Full conform weight, so a row lands exactly on its target plane.
    fx.setParameter(70, 1.0f);
    const std::vector<double> planes = { 100.0, 200.0, 400.0, 800.0 };
    // 290 Hz: 200 x 400 = 80000 < 290^2, so the upper plane; 270 Hz: 72900 < 80000, the lower.
    EXPECT_DOUBLE_EQ(fx.processRow({ 2, 2.9 }, 100.0, planes.data(), 4), 400.0);
    EXPECT_DOUBLE_EQ(fx.processRow({ 2, 2.7 }, 100.0, planes.data(), 4), 200.0);
    // Outside the planes' span nothing moves; without planes the target is the fundamental.
    EXPECT_DOUBLE_EQ(fx.processRow({ 9, 9.0 }, 100.0, planes.data(), 4), 900.0);
    EXPECT_DOUBLE_EQ(fx.processRow({ 2, 2.7 }, 100.0, nullptr, 0), 100.0);
    // Half weight: the geometric middle.
    EXPECT_NEAR(fx.processRowAt({ 2, 2.7 }, 100.0, planes.data(), 4, 1.0, 0.5), std::sqrt(270.0 * 200.0), 1e-9);
    // At or past the ceiling rows are left alone.
    fx.setParameter(76, 0.0f);
    EXPECT_DOUBLE_EQ(fx.processRow({ 2, 2.7 }, 100.0, planes.data(), 4), 270.0);
}

TEST(AdditiveFX, PlaneOrderIsCheckedStrictly)
{
    struct Case
    {
        std::vector<double> planes;
        bool inOrder;
    };
    // Every comparison with NaN is false, so a NaN plane fails the order check. An equal neighbour
    // passes because only a decrease counts as out of order.
    const double nan = std::nan("");
    const Case cases[] = { { { 100.0, 200.0, 400.0 }, true },
                           { { 100.0, 100.0, 400.0 }, true },
                           { { 100.0 }, true },
                           { { 200.0, 100.0, 400.0 }, false },
                           { { 100.0, nan, 400.0 }, false } };
    for (const Case& c : cases)
        EXPECT_EQ(AdditiveFX::planesInOrder(c.planes.data(), static_cast<int>(c.planes.size())), c.inOrder);
    // A null plane array with a nonzero count is reported as not in order.
    EXPECT_FALSE(AdditiveFX::planesInOrder(nullptr, 3));
}

TEST(AdditiveFX, SearchFromTheLastPlaneFindsWhatTheFullSearchFinds)
{
    AdditiveFX fx = prepared();
    // The planes are 97 semitone steps up from 55 Hz, with one plane repeated to test equal
    // neighbours.
    fx.setParameter(70, 0.5f); // half weight, so the plane shows in every result
    std::vector<double> planes;
    for (int j = 0; j < 97; ++j)
        planes.push_back(55.0 * std::exp2(j / 12.0));
    planes[40] = planes[41]; // a repeated plane
    // Rising rows, rows that land on planes, and rows that fall back or leap over many planes.
    std::vector<double> ratios;
    for (int k = 1; k <= 400; ++k)
        ratios.push_back(k * 1.01);
    for (const int j : { 3, 40, 41, 42, 96, 0 })
        ratios.push_back(planes[static_cast<std::size_t>(j)] / 55.0);
    for (const double r : { 2.0, 150.0, 1.5, 1.5, 90.0, 3.2 })
        ratios.push_back(r);
    // Runs once with the search told the planes are in order and once without. Both must match the
    // full search bit for bit.
    for (const bool inOrder : { true, false })
    {
        // The search object is kept across every row of a run, so each lookup starts from the
        // previous row's position. The ratios include rises, backward steps and leaps.
        AdditiveFX::PlaneSearch search;
        search.inOrder = inOrder;
        for (std::size_t k = 0; k < ratios.size(); ++k)
        {
            const AdditiveFX::Row row{ static_cast<int>(k % 300) + 1, ratios[k] };
            const auto full = fx.processRowMotion(row, 55.0, planes.data(), static_cast<int>(planes.size()));
            const auto walked = fx.processRowMotion(row, 55.0, planes.data(), static_cast<int>(planes.size()), &search);
            EXPECT_EQ(walked.frequencyHz, full.frequencyHz) << k;
        }
    }
}

TEST(AdditiveFX, EnvelopeMotionFillsTheBuffers)
{
    AdditiveFX fx = prepared();
    fx.setParameter(65, 1.0f);  // amount +1
    fx.setParameter(66, 0.01f); // 0.1 s attack
    // Motion only runs after noteOn. The stretch attack is 0.1 s, or 4800 samples at 48 kHz, so
    // with amount +1 the stretch motion rises 1/4800 per sample from 0 at sample 0.
    fx.noteOn();
    fx.beginRenderBlock(256);
    EXPECT_TRUE(fx.isStretchMotionActive());
    EXPECT_FALSE(fx.isConformMotionActive());
    EXPECT_EQ(fx.getStretchMotion()[0], 0.0f);
    const double perSample = 1.0 / 4800.0;
    EXPECT_NEAR(fx.getStretchMotion()[100], 100 * perSample, 1e-6);
    // Over a 256-sample block the stretch changes by 256/4800 ≈ 0.0533.
    EXPECT_NEAR(fx.getStretchEnd() - fx.getStretch(), 256 * perSample, 1e-6);
    const auto m = fx.processRowMotion({ 2, 3.0 }, 100.0, nullptr, 0);
    // perStretch is the secant slope of Hz against stretch across the block, (100·3^end − 100·3^1)
    // / (end − 1). The block starts at stretch 1, where the row sits at 300 Hz.
    const double expected = (100.0 * std::pow(3.0, fx.getStretchEnd()) - 300.0) / (fx.getStretchEnd() - 1.0);
    EXPECT_NEAR(m.perStretch, expected, 1e-9);

    AdditiveFX still = prepared();
    // Without noteOn and envelope amounts, a block reports no motion at all.
    still.beginRenderBlock(256);
    EXPECT_FALSE(still.isMotionActive());
}

TEST(AdditiveFX, ChangeOverTheSpanIsTheMotionPerUnit)
{
    std::vector<double> planes;
    for (int j = 0; j < 60; ++j)
        planes.push_back(55.0 * std::exp2(j / 7.0));
    struct Case
    {
        bool stretchMoves, conformMoves;
    };
    for (const Case c : { Case{ true, false }, Case{ false, true }, Case{ true, true }, Case{ false, false } })
    {
        AdditiveFX fx = prepared();
        // The rows start from a conform base of 0.3, so conform already moves each row part of the
        // way before any envelope.
        fx.setParameter(70, 0.3f); // conform base
        if (c.stretchMoves)
        {
            fx.setParameter(65, 1.0f);
            fx.setParameter(66, 0.01f);
        }
        if (c.conformMoves)
        {
            // Parameters 71 and 72 set conform's envelope amount and attack, as 65 and 66 do for
            // stretch.
            fx.setParameter(71, 1.0f);
            fx.setParameter(72, 0.01f);
        }
        fx.noteOn();
        fx.beginRenderBlock(64);
        // The second block lies inside the attack, so a moving effect has a nonzero span.
        fx.beginRenderBlock(64);
        // When an effect does not move, its span reads exactly 1.0, which keeps the division below
        // defined.
        EXPECT_EQ(fx.getStretchSpan() != 1.0, c.stretchMoves);
        EXPECT_EQ(fx.getConformSpan() != 1.0, c.conformMoves);
        for (int k = 1; k <= 300; ++k)
        {
            const AdditiveFX::Row row{ k - 1, k * 1.003 };
            const auto motion = fx.processRowMotion(row, 55.0, planes.data(), static_cast<int>(planes.size()), nullptr);
            const auto change = fx.processRowChange(row, 55.0, planes.data(), static_cast<int>(planes.size()), nullptr);
            EXPECT_EQ(change.frequencyHz, motion.frequencyHz);
            // processRowChange gives the change over the block; dividing it by the span must give
            // the per-unit motion exactly.
            EXPECT_EQ(change.perStretch / fx.getStretchSpan(), motion.perStretch) << k;
            EXPECT_EQ(change.perConform / fx.getConformSpan(), motion.perConform) << k;
            if (!c.stretchMoves)
            {
                EXPECT_EQ(motion.perStretch, 0.0);
            }
            if (!c.conformMoves)
            {
                EXPECT_EQ(motion.perConform, 0.0);
            }
        }
    }
}

TEST(AdditiveFX, RowsThatChangePlanesBetweenBlocksFindTheirNewPlanes)
{
    // Each walk position tries first the planes it lay between the block before; here the
    // fundamental leaps up and down across fixed planes, and the planes themselves thin out, so
    // those guesses are often wrong by many planes or lie past the last plane.
    std::vector<double> planes;
    for (int j = 0; j < 90; ++j)
        planes.push_back(30.0 * std::exp2(j / 9.0));
    planes[50] = planes[51]; // a repeated plane
    AdditiveFX fx = prepared();
    fx.setParameter(70, 0.5f); // half weight, so the plane shows in every result
    fx.noteOn();
    constexpr int rows = 256;
    std::vector<int> index(rows);
    std::vector<double> base(rows);
    for (int k = 0; k < rows; ++k)
    {
        index[static_cast<std::size_t>(k)] = k;
        base[static_cast<std::size_t>(k)] = (k + 1) * 1.002;
    }
    const double fundamentals[] = { 41.0, 41.2, 97.0, 33.0, 33.0, 160.0, 52.5, 52.6, 31.0 };
    const int planeCounts[] = { 90, 90, 90, 90, 40, 40, 90, 12, 90 };
    // The version rises each block while planes and plane count change, and is passed with the
    // planes to processRowChanges.
    unsigned version = 0;
    for (std::size_t b = 0; b < std::size(fundamentals); ++b)
    {
        fx.beginRenderBlock(64);
        const double f0 = fundamentals[b];
        const int count = planeCounts[b];
        // A fresh search each block means its first guesses come from the positions of the block
        // before.
        AdditiveFX::PlaneSearch search;
        search.inOrder = true;
        ++version;
        // Each call fills a whole maxRowBatch, so rows must be a whole multiple of it.
        for (int first = 0; first < rows; first += AdditiveFX::maxRowBatch)
        {
            double hz[AdditiveFX::maxRowBatch], perStretch[AdditiveFX::maxRowBatch],
                perConform[AdditiveFX::maxRowBatch];
            fx.processRowChanges(first, index.data() + first, base.data() + first, AdditiveFX::maxRowBatch, f0,
                                 planes.data(), count, version, &search, hz, perStretch, perConform);
            for (int i = 0; i < AdditiveFX::maxRowBatch; ++i)
            {
                const std::size_t k = static_cast<std::size_t>(first + i);
                // The batched frequency must equal, bit for bit, the single-row result with no
                // search state.
                const double expected = fx.processRow({ index[k], base[k] }, f0, planes.data(), count);
                EXPECT_EQ(hz[i], expected) << "block " << b << ", row " << k;
            }
        }
    }
}

TEST(AdditiveFX, HeldHzAreWhatARowKeepsWhenTheFundamentalMoves)
{
    // A row spaced in Hz (base = 1 + spacing / f0, as an arithmetic series has) through stretch,
    // conform and offset: the Hz it keeps are F - f0 dF/df0, with the planes moving in proportion
    // to the fundamental as the voice's do. The slope is taken by a central difference.
    const double f0 = 200.0;
    // The row sits 951 Hz above the fundamental before the effects, since base × f0 = f0 +
    // spacing.
    const double spacing = 3.0 * 317.0;
    const std::vector<double> planes = { 150.0, 300.0, 600.0, 1200.0, 2400.0 };
    struct Case
    {
        float stretch, conform, offset; // normalised controls
        bool withPlanes;
    };
    const Case cases[] = {
        { 0.5f, 0.0f, 0.5f, false },  { 0.5f, 0.0f, 0.75f, false }, { 0.6f, 0.0f, 0.5f, false },
        { 0.42f, 0.0f, 0.9f, false }, { 0.5f, 0.4f, 0.5f, true },   { 0.6f, 0.4f, 0.25f, true },
        { 0.6f, 1.0f, 0.75f, true },  { 0.55f, 0.3f, 0.5f, false },
    };
    for (const Case& c : cases)
    {
        AdditiveFX fx = prepared();
        fx.setParameter(64, c.stretch);
        fx.setParameter(70, c.conform);
        fx.setParameter(77, c.offset);
        const int n = c.withPlanes ? static_cast<int>(planes.size()) : 0;
        // Moves the fundamental to f while scaling the planes by f / f0 and keeping the row's Hz
        // spacing fixed.
        auto rowAt = [&](double f) {
            std::vector<double> moved(planes);
            for (double& p : moved)
                p *= f / f0;
            return fx.processRow({ 3, 1.0 + spacing / f }, f, c.withPlanes ? moved.data() : nullptr, n);
        };
        const double frequency = rowAt(f0);
        // A step of 0.02 Hz on either side of 200 Hz for the central difference.
        const double h = 1e-4 * f0;
        const double slope = (rowAt(f0 + h) - rowAt(f0 - h)) / (2.0 * h);
        const double held =
            fx.heldHzOf({ 3, 1.0 + spacing / f0 }, spacing, frequency, f0, c.withPlanes ? planes.data() : nullptr, n);
        EXPECT_NEAR(held, frequency - f0 * slope, 1e-6 * frequency)
            << "stretch " << fx.getStretch() << " conform " << fx.getConform() << " offset " << fx.getOffsetHz();
    }
    // A row in proportion to the fundamental keeps only its offset.
    AdditiveFX fx = prepared();
    fx.setParameter(64, 0.6f);
    fx.setParameter(77, 0.75f);
    // With zero spacing the row's ratio stays fixed as the fundamental moves. Offset 0.75 maps to
    // 50 Hz, as shown above, and the expected held value is 200 Hz.
    EXPECT_DOUBLE_EQ(fx.heldHzOf({ 4, 5.0 }, 0.0, fx.processRow({ 4, 5.0 }, f0, nullptr, 0), f0, nullptr, 0), 200.0);
}
