#include "engine/oscillators/AdditiveOscillator.h"
#include "support/OscillatorRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace tormeldrizzek;

namespace
{
// A series of one partial, row 1 at twice the fundamental, so that every overtone effect moves it
// and its frequency can be read from its zero crossings.
class OnePartial : public AdditiveOscillator
{
public:
    const char* getName() const override { return "One partial"; }

    void buildSeries(AdditiveEngine::Rebuild kind) noexcept override
    {
        if (!beginSeries(kind, true))
            return;
        SeriesWalk walk(*this, -1);
        walk.row(2, 1, 2.0, 1.0, 0.0);
        engine.finishBuild(1.0, seriesRampSamples);
    }
};

// The frequency over each cycle, from one upward zero crossing to the next (interpolated).
std::vector<double> cycleFrequencies(const std::vector<float>& x, double rate)
{
    std::vector<double> crossings, hz;
    for (std::size_t t = 1; t < x.size(); ++t)
        if (x[t - 1] < 0.0f && x[t] >= 0.0f)
            crossings.push_back(static_cast<double>(t - 1) + x[t - 1] / (x[t - 1] - x[t]));
    for (std::size_t j = 1; j < crossings.size(); ++j)
        hz.push_back(rate / (crossings[j] - crossings[j - 1]));
    return hz;
}
} // namespace

TEST(AdditiveOscillator, OvertoneControlChangesGlideInsteadOfSteppingAtTheBlock)
{
    constexpr double rate = 48000.0, f0 = 750.0;
    constexpr int block = 512; // 10.7 ms: a step per block is what a zipper sounds like
    struct Case
    {
        const char* name;
        int index;
        float from, to;
        double endHz;
    };
    const Case cases[] = {
        // Stretch 1 -> 1.05: the partial at f0 2^1.05.
        { "stretch", 64, 0.5f, static_cast<float>(std::log(1.05 / 0.1) / std::log(100.0)), f0 * std::pow(2.0, 1.05) },
        // Conform 0 -> 0.1 towards the fundamental (no pitch planes): 2 f0 (1/2)^0.1.
        { "conform", 70, 0.0f, 0.1f, 2.0 * f0 * std::pow(0.5, 0.1) },
        // Offset 0 -> 10 Hz per row; the partial is row 1.
        { "offset", 77, 0.5f, 0.55f, 2.0 * f0 + 10.0 },
    };
    for (const Case& c : cases)
    {
        OnePartial o;
        o.prepare(rate, block);
        o.setParameter(c.index, c.from);
        o.setFrequencyHz(f0);
        o.start(1.0f, true);
        const std::vector<float> before = oscillatortest::render(o, 4 * block, block);
        o.setParameter(c.index, c.to);
        const std::vector<float> after = oscillatortest::render(o, 8 * block, block);
        std::vector<float> all(before);
        all.insert(all.end(), after.begin(), after.end());

        const std::vector<double> hz = cycleFrequencies(all, rate);
        ASSERT_GT(hz.size(), 100u) << c.name;
        EXPECT_NEAR(hz[10], 2.0 * f0, 0.5) << c.name;
        EXPECT_NEAR(hz.back(), c.endHz, 0.5) << c.name << ": the glide must arrive and then hold";
        // A step at a block boundary changes one cycle's frequency by (nearly) the whole move;
        // a 10 ms glide spreads it over about fifteen cycles of this partial.
        const double move = std::fabs(c.endHz - 2.0 * f0);
        double largest = 0.0;
        for (std::size_t j = 1; j < hz.size(); ++j)
            largest = std::max(largest, std::fabs(hz[j] - hz[j - 1]));
        EXPECT_LT(largest, 0.2 * move) << c.name;
    }
}

TEST(AdditiveOscillator, ControlChangesBeforeANoteSoundsTakeEffectAtOnce)
{
    OnePartial o;
    o.prepare(48000.0, 512);
    o.setFrequencyHz(750.0);
    o.start(1.0f, true);
    o.setParameter(77, 0.55f); // +10 Hz on row 1, before the first block
    EXPECT_NEAR(oscillatortest::partialHz(o.getEngine(), 0), 1510.0, 1e-3);
}

namespace
{
// Rows in walk order, as the batch form takes them.
struct WalkRows
{
    std::vector<int> rowNumber, index;
    std::vector<double> ratio, amplitude, phase;
    std::unique_ptr<bool[]> silent;
    int count = 0;
};

// One series walked either row by row or in batches; everything else alike.
class TwoWayWalk : public AdditiveOscillator
{
public:
    // admitLimit: rows are handed only while fewer are admitted (in batches of 50 when below
    // the partial limit, so that a batch ends inside the walk).
    TwoWayWalk(bool inBatches, int skipLimit, const WalkRows& rows, int admitLimit)
        : batches(inBatches),
          skips(skipLimit),
          table(rows),
          limit(admitLimit)
    {
    }

    const char* getName() const override { return "Two-way walk"; }

    void buildSeries(AdditiveEngine::Rebuild kind) noexcept override
    {
        if (!beginSeries(kind, false))
            return;
        SeriesWalk walk(*this, skips);
        if (batches)
        {
            const int size = limit < AdditiveEngine::maxPartialCount ? 50 : table.count;
            for (int first = 0; first < table.count && walk.admitted() < limit; first += size)
            {
                const auto k = static_cast<std::size_t>(first);
                RowBatch b;
                b.rowNumber = table.rowNumber.data() + k;
                b.index = table.index.data() + k;
                b.ratio = table.ratio.data() + k;
                b.amplitude = table.amplitude.data() + k;
                b.phaseCycles = table.phase.data() + k;
                b.silent = table.silent.get() + k;
                b.count = table.count - first < size ? table.count - first : size;
                if (!walk.rows(b, limit))
                    break;
            }
        }
        else
        {
            for (int i = 0; i < table.count && walk.admitted() < limit; ++i)
            {
                const auto k = static_cast<std::size_t>(i);
                if (!walk.row(table.rowNumber[k], table.index[k], table.ratio[k], table.amplitude[k], table.phase[k],
                              table.silent[k]))
                    break;
            }
        }
        engine.finishBuild(1.37, seriesRampSamples);
    }

private:
    bool batches;
    int skips;
    const WalkRows& table;
    int limit;
};
} // namespace

namespace
{
WalkRows makeWalkRows()
{
    WalkRows rows;
    rows.count = 600; // past the partial limit
    rows.silent = std::make_unique<bool[]>(static_cast<std::size_t>(rows.count));
    for (int i = 0; i < rows.count; ++i)
    {
        double ratio = i + 1.0;
        if (i % 37 == 5)
            ratio = 0.5 + 0.01 * i; // out of order, some below the fundamental
        else if (i % 11 == 3)
            ratio = (i + 1) * 1.0137; // off the harmonic series
        rows.rowNumber.push_back(i + 1);
        rows.index.push_back(i);
        rows.ratio.push_back(ratio);
        rows.amplitude.push_back((i % 2 == 0 ? 1.0 : -1.0) / (i + 1));
        rows.phase.push_back(0.25 * (i % 4));
        rows.silent[static_cast<std::size_t>(i)] = i % 13 == 7;
    }
    return rows;
}

std::uint32_t bitsOf(float x)
{
    std::uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}
} // namespace

// A series handed over in batches builds exactly what the same rows handed one at a time build:
// every partial's increment, motion, amplitude, phase and ramp, and so every output sample, for
// each effect moving alone and together, with and without pitch planes (in order or not), with
// the fundamental moving, under a partial limit, a floor that skips rows and a caller that hands
// rows only while fewer than a count are admitted.
TEST(AdditiveOscillator, BatchedWalkBuildsWhatTheRowByRowWalkBuilds)
{
    struct Setting
    {
        int index;
        float value;
    };
    struct Case
    {
        const char* name;
        double f0;
        std::vector<Setting> settings;
        bool pitchMoves;
        int planes; // 0 none, 1 rising, 2 out of order
        int skipLimit;
        int admitLimit = AdditiveEngine::maxPartialCount;
    };
    const Case cases[] = {
        { "stretch envelope", 110.0, { { 65, 1.0f }, { 66, 0.1f } }, false, 0, -1 },
        { "stretch envelope falling", 97.0, { { 64, 0.7f }, { 65, 0.2f }, { 66, 0.05f } }, false, 1, -1 },
        { "conform envelope to planes", 55.0, { { 70, 0.3f }, { 71, 0.8f }, { 72, 0.1f } }, false, 1, -1 },
        { "conform envelope to the fundamental", 220.0, { { 71, 1.0f }, { 72, 0.05f } }, false, 0, -1 },
        { "conform from full towards none", 180.0, { { 70, 1.0f }, { 71, 0.0f }, { 72, 0.05f } }, false, 1, -1 },
        { "stretch and conform with offset",
          65.0,
          { { 65, 1.0f }, { 66, 0.1f }, { 71, 0.9f }, { 72, 0.1f }, { 77, 0.6f } },
          false,
          2,
          -1 },
        { "stretch and conform to rising planes",
          73.0,
          { { 65, 1.0f }, { 66, 0.1f }, { 70, 0.4f }, { 71, 0.8f }, { 72, 0.1f } },
          false,
          1,
          -1 },
        { "stretch moving under full conform", 49.0, { { 65, 0.9f }, { 66, 0.1f }, { 70, 1.0f } }, false, 1, -1 },
        { "stretch and conform to the fundamental",
          130.0,
          { { 64, 0.6f }, { 65, 0.1f }, { 66, 0.1f }, { 71, 0.9f } },
          false,
          0,
          -1 },
        { "pitch moving, effects held", 41.0, { { 64, 0.6f }, { 70, 0.5f } }, true, 1, -1 },
        { "pitch moving, no effects", 27.5, {}, true, 0, -1 },
        { "low fundamental skipping rows", 8.0, { { 65, 0.8f }, { 66, 0.1f } }, false, 0, 3 },
        { "quality 64", 30.0, { { 1, 0.0f }, { 71, 0.7f }, { 72, 0.1f } }, false, 1, -1 },
        { "rows handed while fewer than 137 are admitted",
          80.0,
          { { 65, 1.0f }, { 66, 0.1f }, { 71, 0.6f } },
          false,
          1,
          5,
          137 },
        { "rows handed while fewer than 37 are admitted", 300.0, { { 71, 0.9f }, { 72, 0.1f } }, true, 0, -1, 37 },
    };
    const WalkRows rows = makeWalkRows();
    constexpr double rate = 48000.0;
    constexpr int block = 64;
    for (const Case& c : cases)
    {
        TwoWayWalk single(false, c.skipLimit, rows, c.admitLimit), batched(true, c.skipLimit, rows, c.admitLimit);
        TwoWayWalk* both[] = { &single, &batched };
        unsigned counter = 1;
        auto givePlanes = [&](double f0) {
            std::vector<double> planes;
            for (int j = 0; j < 40; ++j)
                planes.push_back(f0 * 0.97 * std::exp2(j / 7.3));
            if (c.planes == 2)
                std::swap(planes[7], planes[8]);
            ++counter;
            for (TwoWayWalk* o : both)
                o->setPitchPlanes(planes.data(), c.planes == 0 ? 0 : 40, counter);
        };
        for (TwoWayWalk* o : both)
        {
            o->prepare(rate, block);
            for (const Setting& s : c.settings)
                o->setParameter(s.index, s.value);
            o->setFrequencyHz(c.f0);
        }
        givePlanes(c.f0);
        for (TwoWayWalk* o : both)
            o->start(1.0f, true);

        for (int b = 0; b < 80; ++b)
        {
            const Setting later[] = { { 64, 0.55f }, { 77, 0.52f }, { 76, 0.3f }, { 70, 0.25f } };
            const int when[] = { 20, 30, 40, 45 };
            for (int k = 0; k < 4; ++k)
                if (b == when[k])
                    for (TwoWayWalk* o : both)
                        o->setParameter(later[k].index, later[k].value);
            if (b == 50 && !c.pitchMoves)
                givePlanes(c.f0 * 1.01); // the planes move under a held fundamental
            if (c.pitchMoves)
            {
                const double f0 = c.f0 * (1.0 + 0.003 * b);
                for (TwoWayWalk* o : both)
                    o->setFrequencyHz(f0);
                givePlanes(f0);
            }
            const std::vector<float> a = oscillatortest::render(single, block, block);
            const std::vector<float> z = oscillatortest::render(batched, block, block);
            ASSERT_EQ(0, std::memcmp(a.data(), z.data(), a.size() * sizeof(float))) << c.name << " block " << b;

            const AdditiveEngine& e1 = single.getEngine();
            const AdditiveEngine& e2 = batched.getEngine();
            ASSERT_EQ(e1.getCount(), e2.getCount()) << c.name << " block " << b;
            ASSERT_GT(e1.getCount(), 0) << c.name;
            if (b == 0 && c.admitLimit < AdditiveEngine::maxPartialCount)
            {
                ASSERT_EQ(e1.getCount(), c.admitLimit) << c.name << ": the case must reach its limit";
            }
            ASSERT_EQ(single.getFirstSeriesRow(), batched.getFirstSeriesRow()) << c.name << " block " << b;
            const double sums[] = { e1.getAmplitudeSum(), e2.getAmplitudeSum() };
            ASSERT_EQ(0, std::memcmp(&sums[0], &sums[1], sizeof(double))) << c.name << " block " << b;
            for (int i = 0; i < e1.getCount(); ++i)
            {
                ASSERT_EQ(e1.getIncrement(i), e2.getIncrement(i)) << c.name << " block " << b << " slot " << i;
                ASSERT_EQ(e1.getPhase(i), e2.getPhase(i)) << c.name << " block " << b << " slot " << i;
                ASSERT_EQ(e1.getIncrementStep(i), e2.getIncrementStep(i)) << c.name << " block " << b << " slot " << i;
                ASSERT_EQ(bitsOf(e1.getIncrementPerStretch(i)), bitsOf(e2.getIncrementPerStretch(i)))
                    << c.name << " block " << b << " slot " << i;
                ASSERT_EQ(bitsOf(e1.getIncrementPerConform(i)), bitsOf(e2.getIncrementPerConform(i)))
                    << c.name << " block " << b << " slot " << i;
                ASSERT_EQ(bitsOf(e1.getAmplitude(i)), bitsOf(e2.getAmplitude(i))) << c.name << " block " << b;
                ASSERT_EQ(bitsOf(e1.getAmplitudeStep(i)), bitsOf(e2.getAmplitudeStep(i))) << c.name << " block " << b;
            }
        }
    }
}

// Planes rewritten out of order under a held note are searched as a walk that never saw them in
// order searches them: each row lands on the plane it lands on in a model given those planes from
// the start (full conform, so a row's frequency is its plane). Row 2 f0, walked after row 3 f0,
// lands on 2.5 f0 by the search over the whole range; a search that still took the planes for
// rising would start from the pair row 3 f0 ended on, (1.9, 3.2) f0, and land on 1.9 f0.
TEST(AdditiveOscillator, PlanesRewrittenOutOfOrderLandRowsWhereAFreshModelLandsThem)
{
    WalkRows rows;
    rows.count = 2;
    rows.rowNumber = { 3, 2 };
    rows.index = { 2, 1 };
    rows.ratio = { 3.0, 2.0 };
    rows.amplitude = { 0.5, 0.5 };
    rows.phase = { 0.0, 0.0 };
    rows.silent = std::make_unique<bool[]>(2);
    constexpr double f0 = 110.0;
    const double rising[] = { f0, 1.5 * f0, 2.1 * f0, 3.2 * f0 };
    const double shuffled[] = { f0, 2.5 * f0, 1.9 * f0, 3.2 * f0 };

    TwoWayWalk reused(true, -1, rows, AdditiveEngine::maxPartialCount);
    TwoWayWalk fresh(true, -1, rows, AdditiveEngine::maxPartialCount);
    for (TwoWayWalk* o : { &reused, &fresh })
    {
        o->prepare(48000.0, 64);
        o->setParameter(70, 1.0f);
        o->setFrequencyHz(f0);
    }
    reused.setPitchPlanes(rising, 4, 1u);
    fresh.setPitchPlanes(shuffled, 4, 1u);
    reused.start(1.0f, true);
    fresh.start(1.0f, true);
    oscillatortest::render(reused, 64, 64);
    reused.setPitchPlanes(shuffled, 4, 2u);
    oscillatortest::render(reused, 64, 64);
    oscillatortest::render(fresh, 64, 64);

    const AdditiveEngine& a = reused.getEngine();
    const AdditiveEngine& b = fresh.getEngine();
    ASSERT_EQ(2, a.getCount());
    ASSERT_EQ(2, b.getCount());
    EXPECT_NEAR(oscillatortest::partialHz(b, 1), 2.5 * f0, 0.01);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(a.getIncrement(i), b.getIncrement(i)) << "slot " << i;
}
