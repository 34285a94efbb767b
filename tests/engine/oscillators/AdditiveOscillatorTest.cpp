#include "engine/oscillators/AdditiveOscillator.h"
#include "support/OscillatorRender.h"

#include <gtest/gtest.h>

#include <cmath>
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
    struct Case { const char* name; int index; float from, to; double endHz; };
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
