#include "engine/additive/AdditiveEngine.h"
#include "engine/additive/IncrementConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using namespace tormeldrizzek;

namespace
{
std::uint32_t incrementOf(double cycles) noexcept
{
    return AdditiveEngine::toIncrement(cycles);
}

std::vector<double> hardValues()
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> v{
        0.0,       -0.0,         1.0,      -1.0,    20.0,    440.0, 23999.999,
        24000.0,   24000.000001, 47999.0,  48000.0, 96000.5, -20.0, 1.0e-310,
        -1.0e-310, 1.0e300,      -1.0e300, 4.0e15,  inf,     -inf,  std::numeric_limits<double>::quiet_NaN()
    };
    for (int k = 1; k <= 40; ++k)
        v.push_back(27.5 * k * 1.0137 + 0.001 * k);
    return v;
}
} // namespace

// The eight-lane conversions, where the processor has them, give the bits of the scalar rules:
// motion (pending / span * 2^32 / rate, rounded to float) over spans of either sign, tiny, huge,
// zero and not a number, and increments (toIncrement of hz / rate) over frequencies in and out
// of the plain range below half the rate, negative, huge and not numbers; runs of every length up
// to two groups of eight, so that every remainder after the whole groups is met, leave the entry
// after them untouched.
TEST(IncrementConversion, EightLanesGiveTheScalarRulesBits)
{
    if (!IncrementConversion::wideAvailable())
        GTEST_SKIP() << "no AVX-512 on this processor";
    const std::vector<double> values = hardValues();
    const int total = static_cast<int>(values.size());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double rate : { 48000.0, 96000.0, 44100.0, 0.0, nan })
    {
        for (const double span : { 1.0, -1.0, 0.013, -0.2, 1.0e-300, 1.0e300, 0.0, nan })
            for (int start = 0; start < 8; ++start)
                for (int n = 0; n <= 16 && start + n <= total; ++n)
                {
                    std::vector<float> out(static_cast<std::size_t>(n) + 1, -7.0f);
                    IncrementConversion::motionWide(values.data() + start, out.data(), n, span, rate);
                    for (int i = 0; i < n; ++i)
                    {
                        const float expected = static_cast<float>(values[static_cast<std::size_t>(start + i)] / span
                                                                  * 4294967296.0 / rate);
                        ASSERT_EQ(0, std::memcmp(&expected, &out[static_cast<std::size_t>(i)], sizeof expected))
                            << "motion " << values[static_cast<std::size_t>(start + i)] << " span " << span << " rate "
                            << rate;
                    }
                    ASSERT_EQ(out[static_cast<std::size_t>(n)], -7.0f) << "motion wrote past a run of " << n;
                }
        for (int start = 0; start < 8; ++start)
            for (int n = 0; n <= 16 && start + n <= total; ++n)
            {
                std::vector<std::uint32_t> out(static_cast<std::size_t>(n) + 1, 12345u);
                IncrementConversion::frequenciesWide(values.data() + start, out.data(), n, rate, incrementOf);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(out[static_cast<std::size_t>(i)],
                              AdditiveEngine::toIncrement(values[static_cast<std::size_t>(start + i)] / rate))
                        << "frequency " << values[static_cast<std::size_t>(start + i)] << " rate " << rate;
                ASSERT_EQ(out[static_cast<std::size_t>(n)], 12345u) << "increments wrote past a run of " << n;
            }
    }
}
