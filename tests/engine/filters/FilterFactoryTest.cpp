/*
 * Checks createFilterOfType and the behaviour shared by every filter it makes. Each type number
 * from 0 to 7 maps to one concrete class with a fixed output trim and starting cutoff, and any
 * other number yields null. Types 2, 4, 5, 6 and 7 clamp the cutoff to 20 Hz up to min(0.45 x
 * rate, 20 kHz), and every type treats resonance outside 0..100 as the nearest end. Every type is
 * also driven through extreme rates, cutoffs, resonances and inputs and must give finite, bounded
 * output. Each case builds its filters through the factory, so no filter state carries from one
 * case to the next.
 */
#include "engine/filters/FilterFactory.h"

#include "engine/filters/BypassFilter.h"
#include "engine/filters/CombFilter.h"
#include "engine/filters/FormantFilter.h"
#include "engine/filters/FourPoleBpfFilter.h"
#include "engine/filters/NotchFilter.h"
#include "engine/filters/RKLadderFilter.h"
#include "engine/filters/TeeBeeFilter.h"
#include "engine/filters/TwoPoleHpfFilter.h"
#include "support/FilterMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <typeinfo>

namespace tormeldrizzek
{
namespace
{
using filtertest::WhiteNoise;

// The table pins each type number to its class, trim and cutoff before any setter has run; only
// the bypass type starts at 3000 Hz instead of 1000 Hz.
TEST(FilterFactory, CreatesEachTypeWithItsTrimAndStartingCutoff)
{
    struct Row
    {
        FilterType type;
        const std::type_info& cls;
        double trim, cutoff;
    };
    // typeid of the dereferenced filter gives its dynamic type, and type_info equality is exact,
    // so a subclass of the listed class would fail the check.
    const Row table[] = {
        { 0, typeid(TeeBeeFilter), 2.53, 1000.0 },     { 1, typeid(BypassFilter), 1.0, 3000.0 },
        { 2, typeid(FourPoleBpfFilter), 2.0, 1000.0 }, { 3, typeid(RKLadderFilter), 2.66, 1000.0 },
        { 4, typeid(TwoPoleHpfFilter), 2.0, 1000.0 },  { 5, typeid(FormantFilter), 11.91, 1000.0 },
        { 6, typeid(NotchFilter), 1.15, 1000.0 },      { 7, typeid(CombFilter), 1.93, 1000.0 },
    };
    for (const auto& row : table)
    {
        const auto filter = createFilterOfType(row.type);
        ASSERT_NE(filter, nullptr) << row.type;
        EXPECT_EQ(typeid(*filter), row.cls) << row.type;
        EXPECT_EQ(filter->getOutputTrim(), row.trim) << row.type;
        EXPECT_EQ(filter->getCutoff(), row.cutoff) << row.type;
    }
}

TEST(FilterFactory, TypesOutsideTheTableCreateNoFilter)
{
    // -1 and 8 lie just outside 0..7 on either side, and 9 and 1000 lie further out; every one of
    // them must give null rather than some filter.
    for (FilterType type : { -1, 8, 9, 1000 })
        EXPECT_EQ(createFilterOfType(type), nullptr) << type;
}

// Unlike the other types, the bypass keeps cutoffs of 5 Hz and 123456 Hz exactly as given, and it
// returns each input unchanged, from -1e5 to 1e-300.
TEST(FilterFactory, BypassPassesItsInputAndKeepsTheCutoffItWasGiven)
{
    BypassFilter filter;
    filter.setSampleRate(96000.0);
    filter.setResonance(100.0);
    for (double cutoff : { 5.0, 123456.0 })
    {
        filter.setCutoff(cutoff);
        EXPECT_EQ(filter.getCutoff(), cutoff);
    }
    for (double x : { 0.0, -1.0e5, 0.123456789, 1.0e-300 })
        EXPECT_EQ(filter.getSample(x), x);
}

TEST(FilterFactory, StateVariableAndCombCutoffRange)
{
    // 20 Hz up to min(0.45 x rate, 20 kHz), re-clamped when the rate changes.
    struct Case
    {
        double rate, request, expected;
    };
    // Worked clamps: 44100 x 0.45 = 19845 and 22050 x 0.45 = 9922.5. At 96 kHz, 0.45 x rate =
    // 43200, so the 20 kHz cap wins. Requests of -1 and 10 Hz both rise to 20.
    const Case cases[] = {
        { 44100.0, 10.0, 20.0 },       { 44100.0, 30000.0, 19845.0 }, { 44100.0, 1234.5, 1234.5 },
        { 96000.0, 30000.0, 20000.0 }, { 22050.0, 30000.0, 9922.5 },  { 192000.0, -1.0, 20.0 },
    };
    for (FilterType type : { 2, 4, 5, 6, 7 })
    {
        for (const auto& c : cases)
        {
            auto filter = createFilterOfType(type);
            filter->setSampleRate(c.rate);
            filter->setCutoff(c.request);
            EXPECT_EQ(filter->getCutoff(), c.expected)
                << "type " << type << " at " << c.rate << " Hz asked " << c.request;
        }
        auto filter = createFilterOfType(type);
        filter->setSampleRate(96000.0);
        filter->setCutoff(20000.0);
        filter->setSampleRate(0.0); // keeps 96 kHz
        EXPECT_EQ(filter->getCutoff(), 20000.0) << type;
        // The rate of 0 was ignored, so the 20000 Hz cutoff survived it; a real new rate clamps
        // the stored cutoff again, to 19845 Hz at 44.1 kHz.
        filter->setSampleRate(44100.0);
        EXPECT_EQ(filter->getCutoff(), 19845.0) << type;
    }
}

TEST(FilterFactory, ResonanceOutsideZeroToHundredActsAsTheNearestEnd)
{
    // Two filters of one type get the same settings except resonance. Their outputs must match bit
    // for bit over half a second of noise at 48 kHz, which shows the out-of-range value is
    // clamped, not extrapolated.
    for (FilterType type = 0; type < filterTypeCount; ++type)
        for (const auto& [outside, inside] : { std::pair{ -5.0, 0.0 }, std::pair{ 150.0, 100.0 } })
        {
            auto a = createFilterOfType(type);
            auto b = createFilterOfType(type);
            for (auto* f : { a.get(), b.get() })
                f->setSampleRate(48000.0);
            a->setResonance(outside);
            b->setResonance(inside);
            a->setCutoff(700.0);
            b->setCutoff(700.0);
            WhiteNoise noise;
            for (int i = 0; i < 24000; ++i)
            {
                const double x = noise.next();
                ASSERT_EQ(a->getSample(x), b->getSample(x))
                    << "type " << type << ", resonance " << outside << ", sample " << i;
            }
        }
}

TEST(FilterFactory, ExtremeInputsGiveFiniteOutputForEveryType)
{
    // NaN settings, a cutoff of 0 Hz or 1 MHz, and resonances of -50 or 1000 are all included;
    // with every one of them the output must stay finite.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double cutoffs[] = { 0.0, 20.0, 20000.0, 1.0e6, nan };
    const double resonances[] = { 0.0, 100.0, -50.0, 1000.0, nan };
    enum Signal
    {
        silence,
        plusLarge,
        minusLarge,
        noise,
        loudNoise,
        loudNoiseSweepingCutoff,
        signalCount
    };

    for (FilterType type = 0; type < filterTypeCount; ++type)
        for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
            for (double cutoff : cutoffs)
                for (double resonance : resonances)
                {
                    auto filter = createFilterOfType(type);
                    filter->setSampleRate(rate);
                    filter->setResonance(resonance);
                    // One filter runs all six signals in turn. setCutoff and reset before each
                    // signal restore the cutoff the sweep moved and clear the state the previous
                    // signal left.
                    for (int signal = 0; signal < signalCount; ++signal)
                    {
                        filter->setCutoff(cutoff);
                        filter->reset();
                        WhiteNoise white;
                        const int length = (int) (0.5 * rate);
                        // The sweeping case moves the cutoff between the range ends every 10 ms
                        // through a 2 ms one-pole, pushing changes over 1 %, as a voice does.
                        const int switchPeriod = (int) (0.01 * rate);
                        const double smoothing = 1.0 - std::exp(-1.0 / (0.002 * rate));
                        // pushed starts at -1, so the first sample always pushes: |20 - (-1)| = 21
                        // > 0.01. After that pushed holds the value getCutoff reports, so the 1 %
                        // threshold is measured against the clamped cutoff the filter actually
                        // uses.
                        double smoothed = 20.0, pushed = -1.0;
                        for (int i = 0; i < length; ++i)
                        {
                            double x = 0.0;
                            switch (signal)
                            {
                                case silence:
                                    x = 0.0;
                                    break;
                                case plusLarge:
                                    x = 1.0e5;
                                    break;
                                case minusLarge:
                                    x = -1.0e5;
                                    break;
                                case noise:
                                    x = white.next();
                                    break;
                                // The default branch serves both loudNoise and
                                // loudNoiseSweepingCutoff, with noise scaled up by 1e5.
                                default:
                                    x = 1.0e5 * white.next();
                                    break;
                            }
                            if (signal == loudNoiseSweepingCutoff)
                            {
                                const double target = (i / switchPeriod) % 2 == 0 ? 20000.0 : 20.0;
                                smoothed += (target - smoothed) * smoothing;
                                if (std::abs(smoothed - pushed) > 0.01 * std::abs(pushed))
                                {
                                    filter->setCutoff(smoothed);
                                    pushed = filter->getCutoff();
                                }
                            }
                            const double y = filter->getSample(x);
                            ASSERT_TRUE(std::isfinite(y))
                                << "type " << type << " at " << rate << " Hz, cutoff " << cutoff << ", resonance "
                                << resonance << ", signal " << signal << ", sample " << i;
                            if (signal == silence)
                            {
                                // After reset, silent input must stay below 1e-20 even with NaN or
                                // out-of-range settings, so no setting may make a filter sound, or
                                // drift away from zero, without input.
                                ASSERT_LT(std::abs(y), 1.0e-20) << "type " << type;
                            }
                        }
                    }
                    // Type 1 is the bypass, which keeps whatever cutoff it is given, NaN included,
                    // so it alone is excused from a finite cutoff.
                    EXPECT_TRUE(std::isfinite(filter->getCutoff()) || type == 1) << type;
                }
}

TEST(FilterFactory, NoFilterBlowsUpAtAnyRateCutoffOrResonance)
{
    // A full-scale sawtooth through every setting: a stable filter keeps the output within its
    // impulse response's L1 norm (a few hundred at the sharpest), an unstable one runs off to
    // 1e38 and then NaN within a fraction of a second.
    const double rates[] = { 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    const double cutoffs[] = { 20.0,    200.0,   1000.0,  5000.0,  8000.0,  10000.0,
                               12000.0, 14000.0, 16000.0, 18000.0, 20000.0, 30000.0 };
    const double resonances[] = { 0.0, 50.0, 90.0, 95.0, 100.0 };
    for (FilterType type = 0; type < filterTypeCount; ++type)
        for (double rate : rates)
            for (double cutoff : cutoffs)
                for (double resonance : resonances)
                {
                    auto filter = createFilterOfType(type);
                    filter->setSampleRate(rate);
                    filter->setResonance(resonance);
                    filter->setCutoff(cutoff);
                    // A step of 110/rate makes a 110 Hz sawtooth at every rate, and 2 x phase - 1
                    // spans -1 to 1.
                    const double step = 110.0 / rate;
                    double phase = 0.0, peak = 0.0;
                    const int length = (int) (0.5 * rate);
                    for (int i = 0; i < length && std::isfinite(peak); ++i)
                    {
                        phase += step;
                        if (phase >= 1.0)
                            phase -= 1.0;
                        const double y = filter->getSample(2.0 * phase - 1.0);
                        // A non-finite sample becomes the peak itself. The loop then stops at its
                        // next check, and the assertion below fails with that value in its
                        // message.
                        peak = std::isfinite(y) ? std::max(peak, std::abs(y)) : y;
                    }
                    // 1e4 lies far above the few hundred a stable filter can reach, yet far below
                    // the 1e38 an unstable one runs off to.
                    EXPECT_TRUE(std::isfinite(peak) && peak < 1.0e4)
                        << "type " << type << " at " << rate << " Hz, cutoff " << cutoff << ", resonance " << resonance
                        << ": peak " << peak;
                }
}
} // namespace
} // namespace tormeldrizzek
