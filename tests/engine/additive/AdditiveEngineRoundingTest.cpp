#include "engine/additive/AdditiveEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <cstdint>
#include <memory>
#include <vector>

using namespace tormeldrizzek;

namespace
{
// A partial's frequency and its motion as a series build hands them over: note fundamentals
// across the keyboard, rows 1..512 with the stretch at a few values, plain, pulled a third of the
// way towards the fundamental (conform) or moved by an offset of 1.7 Hz per row, below half the rate.
struct Row
{
    double f0, hz, hzPerStretch;
};

std::vector<Row> representativeRows(double rate)
{
    std::vector<Row> rows;
    for (int note = 0; note < 128; note += 3)
    {
        const double f0 = 440.0 * std::exp2((note - 69) / 12.0);
        for (const double s : { 1.0, 0.83, 1.013, 1.5 })
            for (int effect = 0; effect < 3; ++effect)
                for (int k = 1; k <= 512; ++k)
                {
                    auto rowHz = [&](double stretch) {
                        const double stretched = f0 * std::pow(static_cast<double>(k), stretch);
                        if (effect == 1)
                            return stretched * std::pow(f0 / stretched, 1.0 / 3.0);
                        return effect == 2 ? stretched + (k - 1) * 1.7 : stretched;
                    };
                    const double hz = rowHz(s);
                    if (!(hz < 0.5 * rate))
                        break;
                    // A secant over a small stretch step, as a moving stretch produces.
                    rows.push_back({ f0, hz, (rowHz(s + 0.001) - hz) / 0.001 });
                }
    }
    return rows;
}

std::unique_ptr<AdditiveEngine> engineAt(double rate, double f0)
{
    auto e = std::make_unique<AdditiveEngine>();
    e->setSampleRate(rate);
    e->setFrequencyHz(f0);
    e->setMaxPartials(512);
    return e;
}

long double distance(long double a, long double b)
{
    return a > b ? a - b : b - a;
}
} // namespace

// A partial handed over in Hz is divided by the rate once. The ratio form divided by the
// fundamental and multiplied it back first; the single quotient is never further from the exact
// one, and is closer wherever the two differ.
TEST(AdditiveEngineRounding, PartialsInHzAreNoFurtherFromTheExactQuotient)
{
    long long rows = 0, differing = 0, closer = 0;
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const Row& r : representativeRows(rate))
        {
            auto e = engineAt(rate, r.f0);
            e->beginBuild(AdditiveEngine::Rebuild::fresh, true, false);
            ASSERT_TRUE(e->addPartialHz(r.hz, 0.5, 0.0, r.hzPerStretch, 0.0));
            ASSERT_TRUE(e->addPartial(r.hz / r.f0, 0.5, 0.0, 0.0, r.hzPerStretch / r.f0, 0.0));
            e->finishBuild(1.0, 0);

            // The engine keeps the truncated increment: it must be that of the single quotient.
            const double cycles = r.hz / rate;
            const double cyclesBefore = (r.hz / r.f0 * r.f0 + 0.0) / rate;
            ASSERT_EQ(e->getIncrement(0), AdditiveEngine::toIncrement(cycles));
            ASSERT_EQ(e->getIncrement(1), AdditiveEngine::toIncrement(cyclesBefore));
            const long double exact = static_cast<long double>(r.hz) / static_cast<long double>(rate);
            ASSERT_LE(distance(cycles, exact), distance(cyclesBefore, exact)) << r.hz << " at " << rate;

            // The motion: increment per unit of stretch, kept as a float.
            const long double exactMotion =
                static_cast<long double>(r.hzPerStretch) * 4294967296.0L / static_cast<long double>(rate);
            const float motion = e->getIncrementPerStretch(0);
            const float motionBefore = e->getIncrementPerStretch(1);
            ASSERT_EQ(motion, static_cast<float>(r.hzPerStretch * 4294967296.0 / rate));
            ASSERT_LE(distance(motion, exactMotion), distance(motionBefore, exactMotion)) << r.hzPerStretch;

            ++rows;
            differing += cycles != cyclesBefore || motion != motionBefore;
            closer += distance(cycles, exact) < distance(cyclesBefore, exact);
        }
    std::printf("rows %lld, differing %lld, closer %lld\n", rows, differing, closer);
    // The table is large enough to hold cases where the two forms part.
    EXPECT_GT(rows, 100000);
    EXPECT_GT(differing, 0);
    EXPECT_GT(closer, 0);
}

TEST(AdditiveEngineRounding, RampedPartialsInHzGlideBetweenTheirOwnQuotients)
{
    auto e = engineAt(48000.0, 110.0);
    e->beginBuild(AdditiveEngine::Rebuild::fresh, true, true);
    ASSERT_TRUE(e->addRampedPartialHz(330.0, 345.0, 0.25, 0.0, 0.0, 0.0));
    e->finishBuild(1.0, 64);
    const std::uint32_t start = AdditiveEngine::toIncrement(330.0 / 48000.0);
    const std::uint32_t end = AdditiveEngine::toIncrement(345.0 / 48000.0);
    EXPECT_EQ(e->getIncrement(0), start);
    EXPECT_EQ(e->getIncrementStep(0), static_cast<std::int32_t>(std::lrintf(static_cast<float>(end - start) / 64.0f)));
    EXPECT_FLOAT_EQ(e->getAmplitude(0), 0.25f);
    EXPECT_EQ(e->getAmplitudeStep(0), 0.0f);
    // Zero motion stays zero, with its sign.
    e->beginBuild(AdditiveEngine::Rebuild::fresh, true, false);
    ASSERT_TRUE(e->addPartialHz(330.0, 0.25, 0.0, -0.0, 0.0));
    e->finishBuild(1.0, 0);
    EXPECT_TRUE(std::signbit(e->getIncrementPerStretch(0)));
    EXPECT_FALSE(std::signbit(e->getIncrementPerConform(0)));
}

// A build works out its increments two partials at a time; every partial must come out as the
// one-at-a-time rules give it, across and beyond the ordinary range, with odd and even counts.
TEST(AdditiveEngineRounding, IncrementsOfAWholeBuildFollowThePartialRules)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> hz = { 20.0,  440.0,  23999.9, 24000.0, 36000.0, 48000.0,   96001.0, -30.0,  -0.0,   0.0,
                                     1e300, -1e300, inf,     nan,     7.3,     12345.678, 1e-300,  2.5e15, 19999.0 };
    const std::vector<double> motion = { 0.0, -0.0, 12.5, -3e4, 1e300, nan, inf, 1e-310 };
    for (const int n : { 1, 2, 7, 18, 19 })
        for (const bool inHz : { true, false })
        {
            auto e = engineAt(48000.0, 110.0);
            e->beginBuild(AdditiveEngine::Rebuild::fresh, true, false);
            for (int i = 0; i < n; ++i)
            {
                const double h = hz[static_cast<std::size_t>(i) % hz.size()];
                const double s = motion[static_cast<std::size_t>(i) % motion.size()];
                const double c = motion[static_cast<std::size_t>(i + 3) % motion.size()];
                ASSERT_TRUE(inHz ? e->addPartialHz(h, 0.1, 0.0, s, c) : e->addPartial(h / 110.0, 0.1, 0.0, 1.5, s, c));
            }
            e->finishBuild(1.0, 0);
            for (int i = 0; i < n; ++i)
            {
                const double h = hz[static_cast<std::size_t>(i) % hz.size()];
                const double s = motion[static_cast<std::size_t>(i) % motion.size()];
                const double c = motion[static_cast<std::size_t>(i + 3) % motion.size()];
                const double cycles = inHz ? h / 48000.0 : (h / 110.0 * 110.0 + 1.5) / 48000.0;
                const double perS = inHz ? s * 4294967296.0 / 48000.0 : s * 110.0 * 4294967296.0 / 48000.0;
                const double perC = inHz ? c * 4294967296.0 / 48000.0 : c * 110.0 * 4294967296.0 / 48000.0;
                EXPECT_EQ(e->getIncrement(i), AdditiveEngine::toIncrement(cycles)) << n << " " << i;
                const float gotS = e->getIncrementPerStretch(i), wantS = static_cast<float>(perS);
                const float gotC = e->getIncrementPerConform(i), wantC = static_cast<float>(perC);
                EXPECT_EQ(0, std::memcmp(&gotS, &wantS, sizeof gotS)) << n << " " << i;
                EXPECT_EQ(0, std::memcmp(&gotC, &wantC, sizeof gotC)) << n << " " << i;
            }
        }
}

// Motion handed as a change over a span: divided by the span first. A build whose motions are all
// zeros keeps each zero's sign as the divisions would set it.
TEST(AdditiveEngineRounding, MotionIsDividedByItsSpanFirst)
{
    for (const double spanS : { -0.5, 0.003, 1.0 })
        for (const bool zeros : { true, false })
        {
            auto e = engineAt(96000.0, 55.0);
            e->beginBuild(AdditiveEngine::Rebuild::fresh, true, false);
            e->setMotionSpans(spanS, 2.0);
            std::vector<double> s, c;
            for (int i = 0; i < 9; ++i)
            {
                s.push_back(zeros ? (i % 2 == 0 ? 0.0 : -0.0) : 0.37 * i - 1.0);
                c.push_back(zeros ? (i % 3 == 0 ? -0.0 : 0.0) : 5.0 - i);
                ASSERT_TRUE(e->addPartialHz(55.0 * (i + 1), 0.1, 0.0, s.back(), c.back()));
            }
            e->finishBuild(1.0, 0);
            for (int i = 0; i < 9; ++i)
            {
                const auto k = static_cast<std::size_t>(i);
                const float wantS = static_cast<float>(s[k] / spanS * 4294967296.0 / 96000.0);
                const float wantC = static_cast<float>(c[k] / 2.0 * 4294967296.0 / 96000.0);
                const float gotS = e->getIncrementPerStretch(i), gotC = e->getIncrementPerConform(i);
                EXPECT_EQ(0, std::memcmp(&gotS, &wantS, sizeof gotS)) << spanS << " " << i;
                EXPECT_EQ(0, std::memcmp(&gotC, &wantC, sizeof gotC)) << spanS << " " << i;
            }
        }
}
