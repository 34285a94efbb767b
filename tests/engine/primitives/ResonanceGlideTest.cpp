// A resonance change reaches the filters once per block; under a steady tone it must glide
// rather than step, for every voice filter whose coefficients follow it.
#include "engine/filters/FilterFactory.h"
#include "support/FilterMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tormeldrizzek
{
namespace
{
using filtertest::pi;

double largestStep(const std::vector<double>& y, std::size_t from, std::size_t to)
{
    double largest = 0.0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i)
        largest = std::max(largest, std::abs(y[i] - y[i - 1]));
    return largest;
}

TEST(ResonanceGlide, AJumpUnderASteadyToneStepsNoMoreThanTwiceTheTonesOwnLargestStep)
{
    // The tone sits below the cutoff for the lowpasses and at or near it for the others, where the
    // resonance changes the level most; each jump runs both ways. The high-pass tone sits on its
    // cutoff, where no setting between the two ends is louder than both.
    struct Case
    {
        FilterType type;
        double toneHz, cutoffHz;
    };
    const Case cases[] = {
        { 0, 220.0, 900.0 }, { 0, 110.0, 400.0 },  { 2, 700.0, 1000.0 },  { 3, 220.0, 900.0 },  { 4, 1000.0, 1000.0 },
        { 4, 200.0, 200.0 }, { 5, 700.0, 1000.0 }, { 6, 1300.0, 1000.0 }, { 7, 440.0, 1000.0 },
    };
    const double rate = 48000.0, amplitude = 0.0625;
    for (const auto& c : cases)
        for (const auto& [from, to] : { std::pair{ 0.0, 100.0 }, std::pair{ 100.0, 0.0 }, std::pair{ 20.0, 80.0 } })
        {
            auto filter = createFilterOfType(c.type);
            filter->setSampleRate(rate);
            filter->setResonance(from);
            filter->setCutoff(c.cutoffHz);
            const auto settle = (std::size_t) rate;       // the comb rings for half a second
            const auto after = (std::size_t)(0.1 * rate); // the glide and what it stirs up
            const auto tail = (std::size_t)(0.9 * rate);  // the new setting settles
            std::vector<double> y(settle + after + tail);
            const double w = 2.0 * pi * c.toneHz / rate;
            for (std::size_t i = 0; i < y.size(); ++i)
            {
                if (i == settle)
                    filter->setResonance(to);
                y[i] = filter->getSample(amplitude * std::sin(w * (double) i));
            }
            const double before = largestStep(y, settle - (std::size_t)(0.1 * rate), settle);
            const double settled = largestStep(y, y.size() - (std::size_t)(0.1 * rate), y.size());
            const double own = std::max(before, settled);
            const double during = largestStep(y, settle, settle + after);
            EXPECT_LE(during, 2.0 * own) << "type " << c.type << ", resonance " << from << " to " << to
                                         << ": steady steps " << before << " / " << settled;
        }
}

TEST(ResonanceGlide, ASilentFilterTakesTheNewResonanceAtOnce)
{
    // Nothing sounds, so nothing can click: the first sample after a reset already follows the
    // new setting, exactly as a filter created with it.
    for (FilterType type = 0; type < filterTypeCount; ++type)
    {
        auto used = createFilterOfType(type);
        auto fresh = createFilterOfType(type);
        for (auto* f : { used.get(), fresh.get() })
        {
            f->setSampleRate(44100.0);
            f->setCutoff(800.0);
        }
        used->setResonance(0.0);
        for (int i = 0; i < 1000; ++i)
            used->getSample(std::sin(0.05 * i));
        used->reset();
        used->setResonance(100.0);
        fresh->setResonance(100.0);
        for (int i = 0; i < 2000; ++i)
        {
            const double x = std::sin(0.07 * i);
            ASSERT_EQ(used->getSample(x), fresh->getSample(x)) << "type " << type << ", sample " << i;
        }
    }
}
} // namespace
} // namespace tormeldrizzek
