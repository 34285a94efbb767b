/*
 * Checks the additive engine and its two sine generators against rules written out again here,
 * mostly bit for bit. FastSine's table and polynomial are compared with referenceTable and
 * referencePolynomial; the engine's build rules (fundamental, partial limit, retune, remap,
 * normaliser, ramps) are checked through its getters. ReferenceBank copies a finished build
 * through those getters and renders it one sample and one partial at a time. Each render form then
 * renders a fresh copy of the same base engine, so all start from one state. An engine is used in
 * this order: beginBuild, the add calls, finishBuild, then optional setMotion or
 * setFrequencyScale, then renderNextBlock.
 */
#include "engine/additive/AdditiveEngine.h"
#include "engine/additive/FastSine.h"
#include "engine/additive/SineGeneratorChoice.h"
#include "support/Measure.h"
#include "support/RenderForms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace tormeldrizzek;
using Level = SineGeneratorChoice::Level;
using Rebuild = AdditiveEngine::Rebuild;

namespace
{
constexpr double pi = 3.14159265358979323846;

// The two generators written out again from their definitions, independently of FastSine.
float referenceTable(std::uint32_t ph)
{
    // Entry 4096 is sin(0.0) rather than sin(2π), because the double sin(2π) is a tiny nonzero
    // value; this way the extra entry repeats the first one exactly.
    auto entry = [](std::uint32_t k) {
        return k == 4096 ? static_cast<float>(std::sin(0.0)) : static_cast<float>(std::sin(2.0 * pi * k / 4096.0));
    };
    // The top 12 bits of the phase pick one of 4096 entries, so k runs from 0 to 4095 and k + 1
    // can reach 4096.
    const std::uint32_t k = ph >> 20;
    // The low 20 bits become a fraction in [0, 1) by scaling with 2^-20; for example ph =
    // 0x00080000 gives k = 0 and f = 0.5.
    const float f = static_cast<float>(ph & 0xFFFFFu) * static_cast<float>(std::ldexp(1.0, -20));
    const float a = entry(k);
    const float b = entry(k + 1);
    // The interpolation is written as a + (b - a) * f in float, and that order of operations is
    // what the generator has to match bit for bit.
    return a + (b - a) * f;
}

float referencePolynomial(std::uint32_t ph)
{
    // The low 30 bits give the position inside a quarter cycle, as x in [0, 1).
    float x = static_cast<float>(ph & 0x3FFFFFFFu) * static_cast<float>(std::ldexp(1.0, -30));
    // Bit 30 marks the second or fourth quarter, which mirrors x. For example ph = 3 << 30 has x =
    // 0, which becomes 1 here and -1 below.
    if (ph & 0x40000000u)
        x = 1.0f - x;
    // Bit 31 marks the second half of the cycle, which is the negative half, so x changes sign.
    // The result is therefore exactly odd about the half cycle.
    if (ph & 0x80000000u)
        x = -x;
    const float c1 = 1.5707910060882568f, c3 = -0.6458926796913147f, c5 = 0.07943397015333176f,
                c7 = -0.004332881886512041f;
    const float x2 = x * x;
    // An odd degree-7 polynomial in Horner form. The grouping of the products fixes the float
    // rounding that the generator must reproduce.
    return (((x2 * c7 + c5) * x2 + c3) * x2 + c1) * x;
}

// The step rules where a value leaves the 32-bit range: the motion saturates (NaN adds
// nothing), and a scaled step keeps the low 32 bits of its 64-bit truncation (saturated beyond
// 2^63, 0 for NaN). Inside the range both are the plain truncation.
std::uint32_t saturatedMotion(float m)
{
    // A NaN motion contributes no step at all.
    if (std::isnan(m))
        return 0u;
    // The bounds are ±2^31 as floats. Anything at or beyond them clamps to the int32 extremes.
    if (m >= 2147483648.0f)
        return 0x7FFFFFFFu;
    if (m <= -2147483648.0f)
        return 0x80000000u;
    // Truncating towards zero and then reinterpreting as unsigned makes the later unsigned
    // addition act as signed addition modulo 2^32. For example -7.5 becomes -7, which is
    // 0xFFFFFFF9, and adding it subtracts 7 from the step.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(m));
}

std::uint32_t scaledLow32(float x)
{
    if (std::isnan(x))
        return 0u;
    // At or above 2^63 the 64-bit truncation saturates to all ones, so its low 32 bits are
    // 0xFFFFFFFF.
    if (x >= 9223372036854775808.0f)
        return 0xFFFFFFFFu;
    // Below -2^63 the saturated value is INT64_MIN, whose low 32 bits are 0. The value -2^63
    // itself converts exactly and gives 0 as well.
    if (x < -9223372036854775808.0f)
        return 0u;
    // Only the low 32 bits survive. For example 5e9, which is exact in float, gives 5000000000 -
    // 4294967296 = 705032704, and -3.0 gives 0xFFFFFFFD.
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(x));
}

// Sample-by-sample renderer following the rules literally: one partial after another per
// sample, sums in slot order, ramps and motion applied per sample.
struct ReferenceBank
{
    // Per-slot copies of the engine's state, indexed by slot. render advances phase, increment and
    // amplitude just as the engine should advance its own.
    int count = 0;
    std::vector<std::uint32_t> phase, increment;
    // unscaled holds each slot's part of the step that frequency scale leaves alone. It comes from
    // getIncrementUnscaled and is zero for a slot unless setUnscaledHz gave it a value.
    std::vector<float> amplitude, perStretch, perConform, amplitudeStep, unscaled;
    std::vector<std::int32_t> incrementStep;
    // These ramp flags are only set when the engine is ramping and that particular ramp is active.
    bool incrementRamp = false, amplitudeRamp = false;

    // Takes a snapshot of a finished build through the getters only. Rendering the reference
    // therefore never touches the engine, and a copy made from the same engine can be compared
    // afterwards.
    explicit ReferenceBank(const AdditiveEngine& e)
    {
        count = e.getCount();
        for (int i = 0; i < count; ++i)
        {
            phase.push_back(e.getPhase(i));
            increment.push_back(e.getIncrement(i));
            amplitude.push_back(e.getAmplitude(i));
            perStretch.push_back(e.getIncrementPerStretch(i));
            perConform.push_back(e.getIncrementPerConform(i));
            incrementStep.push_back(e.getIncrementStep(i));
            amplitudeStep.push_back(e.getAmplitudeStep(i));
            unscaled.push_back(e.getIncrementUnscaled(i));
        }
        incrementRamp = e.isRamping() && e.isIncrementRampActive();
        amplitudeRamp = e.isRamping() && e.isAmplitudeRampActive();
    }

    // Adds sum * gain into out rather than overwriting it, as the engine does, so both buffers
    // have to start from the same fill. A null sm, cm or fs means that input is absent.
    void render(float* out, int n, float gain, bool table, const float* sm, const float* cm, const float* fs)
    {
        for (int t = 0; t < n; ++t)
        {
            // Partials are summed in slot order. Float addition does not associate, so any other
            // order could change the last bit.
            float sum = 0.0f;
            for (int i = 0; i < count; ++i)
            {
                const float s = table ? referenceTable(phase[i]) : referencePolynomial(phase[i]);
                sum = sum + s * amplitude[i];
                std::uint32_t step = increment[i];
                if (sm != nullptr || cm != nullptr)
                {
                    float m;
                    // When both inputs are present the motion is one expression, and the engine
                    // must form it the same way.
                    if (sm != nullptr && cm != nullptr)
                        m = sm[t] * perStretch[i] + cm[t] * perConform[i];
                    else if (sm != nullptr)
                        m = sm[t] * perStretch[i];
                    else
                        m = cm[t] * perConform[i];
                    // The saturated motion wraps into the step through unsigned addition.
                    step += saturatedMotion(m);
                }
                // The part held in Hz stays; with none, (x - 0) * s + 0 is x * s to the bit.
                if (fs != nullptr)
                    step = scaledLow32((static_cast<float>(step) - unscaled[i]) * fs[t] + unscaled[i]);
                // The phase wraps modulo 2^32, which is one full cycle.
                phase[i] += step;
                // The ramps are applied after the phase step, so the changed increment and
                // amplitude first take effect on the next sample. The signed step is added as
                // unsigned, so it wraps as two's complement.
                if (incrementRamp)
                    increment[i] += static_cast<std::uint32_t>(incrementStep[i]);
                if (amplitudeRamp)
                    amplitude[i] += amplitudeStep[i];
            }
            // The gain multiplies the finished sum once per sample, not each partial.
            out[t] += sum * gain;
        }
    }
};

// Sets only the sample rate and the fundamental. The partial limit stays at whatever the engine's
// default is.
std::unique_ptr<AdditiveEngine> makeEngine(double rate, double f0)
{
    auto e = std::make_unique<AdditiveEngine>();
    e->setSampleRate(rate);
    e->setFrequencyHz(f0);
    return e;
}

// A dense random bank: ratios up to the Nyquist frequency, random phases and amplitudes.
void buildRandom(AdditiveEngine& e, int partials, std::uint32_t seed, bool ramp, bool held = false)
{
    // A fixed seed makes the bank reproducible, and the copies made from it carry identical
    // content.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    e.beginBuild(Rebuild::fresh, true, ramp);
    for (int i = 0; i < partials; ++i)
    {
        // Ratios run from 1 to 201. At the 110 Hz fundamental used by the callers, 201 × 110 =
        // 22110 Hz, which stays below half of 48 kHz.
        const double ratio = 1.0 + 200.0 * u(rng);
        const double amp = 0.01 + u(rng);
        // A ramped partial ends within ±10% of its start ratio and moves its amplitude from amp
        // towards 1 - amp/2. The arguments are ratio, end ratio, amplitude, end amplitude, phase,
        // stretch motion in [-20, 20] and conform motion in [-15, 15].
        if (ramp)
            e.addRampedPartial(ratio, ratio * (0.9 + 0.2 * u(rng)), amp, 1.0 - amp * 0.5, u(rng), 40.0 * u(rng) - 20.0,
                               30.0 * u(rng) - 15.0);
        else
            e.addPartial(ratio, amp, u(rng), 0.0, 40.0 * u(rng) - 20.0, 30.0 * u(rng) - 15.0);
    }
    // The normaliser is half the partial count. A ramp request asks for a 700-sample ramp;
    // otherwise the length is 0.
    e.finishBuild(static_cast<double>(partials) * 0.5, ramp ? 700 : 0);
    if (held)
    {
        // Spacings and offsets in Hz, either way, up to a few thousand.
        std::vector<double> hz(static_cast<std::size_t>(partials));
        // The held parts fall in [-2000, 4000) Hz.
        for (double& h : hz)
            h = 6000.0 * u(rng) - 2000.0;
        e.setUnscaledHz(0, hz.data(), partials);
    }
}
} // namespace

TEST(FastSine, TableHoldsTheSineOfEachEntryAndRepeatsTheFirstAtTheEnd)
{
    // Every entry has to equal the float-rounded double sine exactly, not just approximately.
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(FastSine::storage[static_cast<std::size_t>(i)], static_cast<float>(std::sin(2.0 * pi * i / 4096.0)))
            << i;
    // The repeated last entry lets the interpolation at k = 4095 read entry k + 1 without wrapping
    // the index.
    EXPECT_EQ(FastSine::storage[4096], FastSine::storage[0]);
}

TEST(FastSine, ScalarGeneratorsMatchTheirDefinitions)
{
    // 200000 random phases from a fixed seed, compared with exact equality.
    std::mt19937 rng(7);
    for (int j = 0; j < 200000; ++j)
    {
        const std::uint32_t ph = static_cast<std::uint32_t>(rng());
        ASSERT_EQ(FastSine::table(ph), referenceTable(ph)) << ph;
        ASSERT_EQ(FastSine::polynomial(ph), referencePolynomial(ph)) << ph;
    }
}

TEST(FastSine, PairsInterpolateWithTheWholeFractionToTheTableGenerator)
{
    // The vector renderers interpolate as value + slope * (phase & 0xFFFFF), with no scaling of the
    // fraction: over every entry and fractions from 0 to the last step before the next entry, that
    // must give the reference interpolation bit for bit (including the sign of a zero).
    std::mt19937 rng(29);
    // The pairs are checked entry by entry against the reference interpolation at every one of the
    // 4096 entries.
    for (std::uint32_t k = 0; k < 4096; ++k)
    {
        const FastSine::Pair pair = FastSine::pairs[k];
        // The first six fractions are fixed: the entry itself, the next two steps, the midpoint
        // and the last two steps before the next entry. The last four are filled with random
        // values.
        std::uint32_t fractions[] = { 0u, 1u, 2u, 0x80000u, 0xFFFFEu, 0xFFFFFu, 0u, 0u, 0u, 0u };
        for (std::size_t j = 6; j < std::size(fractions); ++j)
            fractions[j] = static_cast<std::uint32_t>(rng()) & 0xFFFFFu;
        for (const std::uint32_t x : fractions)
        {
            const std::uint32_t ph = (k << 20) | x;
            const float viaPair = pair.value + pair.slope * static_cast<float>(x);
            const float expected = referenceTable(ph);
            // Equality alone treats -0 and +0 as equal, so the sign is checked separately.
            ASSERT_EQ(std::signbit(viaPair), std::signbit(expected)) << ph;
            ASSERT_EQ(viaPair, expected) << ph;
        }
    }
}

TEST(FastSine, BothGeneratorsFollowTheSine)
{
    // A stride of 0x10001 covers nearly the whole phase range in about 65535 steps. The error
    // bounds are 4e-7 for the table and 1e-6 for the polynomial.
    for (std::uint32_t ph = 0; ph < 0xFFFFF000u; ph += 0x10001u)
    {
        const double exact = std::sin(2.0 * pi * ph / 4294967296.0);
        ASSERT_NEAR(FastSine::table(ph), exact, 4e-7);
        ASSERT_NEAR(FastSine::polynomial(ph), exact, 1e-6);
    }
}

TEST(FastSine, QuarterCycleGivesOne)
{
    // A phase of 1 << 30 is entry 1024 with a zero fraction, whose stored value is the float sine
    // of a quarter cycle, which is 1.
    EXPECT_EQ(FastSine::table(1u << 30), 1.0f);
    // The polynomial's coefficients sum to 0.9999994 at x = 1, not exactly 1.
    EXPECT_NEAR(FastSine::polynomial(1u << 30), 1.0f, 1e-6f);
    // By the mirror and sign bits, 3 << 30 evaluates the polynomial at -1. An odd polynomial gives
    // exactly the negated value there.
    EXPECT_EQ(FastSine::polynomial(3u << 30), -FastSine::polynomial(1u << 30));
}

// toIncrement keeps only the fractional part of the cycles, in [0, 1), and scales it by 2^32. So
// 1.5 gives 2^31, -0.25 wraps to 0.75, which is 3 << 30, and the value just below 1 gives 2^32 - 1
// rather than rounding up to 0.
TEST(AdditiveEngine, ToIncrementTakesTheFractionOfACycle)
{
    struct Case
    {
        double cycles;
        std::uint32_t expected;
    };
    const Case cases[] = {
        { 0.0, 0u },
        { 0.25, 1u << 30 },
        { 1.0, 0u },
        { 1.5, 1u << 31 },
        { -0.25, 3u << 30 },
        { 0.9999999999999999, 4294967295u },
        { 4503599627370496.0, 0u }, // 2^52 counts as whole
        { -4503599627370497.0, 0u },
        { std::numeric_limits<double>::quiet_NaN(), 0u },
        { std::numeric_limits<double>::infinity(), 0u },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdditiveEngine::toIncrement(c.cycles), c.expected) << c.cycles;
}

TEST(AdditiveEngine, SinglePartialDiscriminatesTheTwoGenerators)
{
    // A partial at exactly the sample rate has increment 0: its phase stays at a quarter cycle,
    // where the table is exactly 1 and the polynomial 0.9999994.
    auto e = makeEngine(48000.0, 480.0);
    e->beginBuild(Rebuild::fresh, true, false);
    ASSERT_TRUE(e->addPartial(100.0, 1.0, 0.25, 0.0, 0.0, 0.0));
    e->finishBuild(1.0, 0);
    ASSERT_EQ(e->getIncrement(0), 0u);
    // The check covers each render form with each generator, and every sample has to be exact.
    for (const testsupport::RenderForm& form : testsupport::everyRenderForm)
    {
        for (bool table : { true, false })
        {
            testsupport::RenderFormScope scope(table, form);
            std::vector<float> out(37, 0.0f);
            e->renderNextBlock(out.data(), 37, 1.0f);
            const float expected = table ? 1.0f : referencePolynomial(1u << 30);
            for (float v : out)
                ASSERT_EQ(v, expected);
        }
    }
    // This guards the point of the test: if the polynomial gave 1 here too, the two generators
    // could not be told apart.
    EXPECT_NE(referencePolynomial(1u << 30), 1.0f);
}

TEST(AdditiveEngine, RatioAboveTheSampleRateFolds)
{
    // At a 1000 Hz fundamental: ratio 48 gives 48000 Hz, which is a whole cycle and so increment
    // 0. Ratio 72 gives 1.5 cycles, which folds to half a cycle, 2^31. Ratio 2 with its 100 Hz
    // offset gives 2100 Hz.
    auto e = makeEngine(48000.0, 1000.0);
    e->beginBuild(Rebuild::fresh, true, false);
    e->addPartial(48.0, 1.0, 0.0, 0.0, 0.0, 0.0);  // exactly the sample rate
    e->addPartial(72.0, 1.0, 0.0, 0.0, 0.0, 0.0);  // 1.5 x the sample rate
    e->addPartial(2.0, 1.0, 0.0, 100.0, 0.0, 0.0); // 2000 Hz plus 100 Hz offset
    e->finishBuild(1.0, 0);
    EXPECT_EQ(e->getIncrement(0), 0u);
    EXPECT_EQ(e->getIncrement(1), 1u << 31);
    EXPECT_EQ(e->getIncrement(2), AdditiveEngine::toIncrement(2100.0 / 48000.0));
}

TEST(AdditiveEngine, NoFundamentalMeansNoPartials)
{
    // A zero or negative fundamental makes every add fail. Rendering then adds nothing, so the 0.5
    // fill stays as it was.
    for (double f0 : { 0.0, -10.0 })
    {
        auto e = makeEngine(48000.0, f0);
        e->beginBuild(Rebuild::fresh, true, false);
        EXPECT_FALSE(e->addPartial(1.0, 1.0, 0.0, 0.0, 0.0, 0.0));
        EXPECT_FALSE(e->addRampedPartial(1.0, 2.0, 1.0, 1.0, 0.0, 0.0, 0.0));
        e->finishBuild(1.0, 0);
        std::vector<float> out(64, 0.5f);
        e->renderNextBlock(out.data(), 64, 1.0f);
        for (float v : out)
            EXPECT_EQ(v, 0.5f);
    }
}

TEST(AdditiveEngine, AddsStopAtThePartialLimit)
{
    struct Case
    {
        int limit;
        int accepted;
    };
    // Each pair is a requested limit and the count accepted. A limit of 0 still takes one partial,
    // and 9999 is capped at 512.
    for (const Case c : { Case{ 512, 512 }, Case{ 3, 3 }, Case{ 0, 1 }, Case{ 9999, 512 } })
    {
        auto e = makeEngine(48000.0, 100.0);
        e->setMaxPartials(c.limit);
        e->beginBuild(Rebuild::fresh, true, false);
        int accepted = 0;
        for (int i = 0; i < 600; ++i)
            accepted += e->addPartial(1.0, 0.5, 0.0, 0.0, 0.0, 0.0) ? 1 : 0;
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(e->getCount(), c.accepted);
        // The amplitude sum counts only the accepted partials, at 0.5 each.
        EXPECT_DOUBLE_EQ(e->getAmplitudeSum(), 0.5 * c.accepted);
        e->finishBuild(1.0, 0);
    }
}

TEST(AdditiveEngine, RetuneKeepsRunningPhasesAndAmplitudes)
{
    auto e = makeEngine(48000.0, 100.0);
    e->beginBuild(Rebuild::fresh, true, false);
    e->addPartial(1.0, 1.0, 0.0, 0.0, 0.0, 0.0);
    e->addPartial(2.0, 0.5, 0.0, 0.0, 0.0, 0.0);
    // A normaliser of 2 halves the given amplitudes, so 1.0 becomes 0.5.
    e->finishBuild(2.0, 0);
    EXPECT_FLOAT_EQ(e->getAmplitude(0), 0.5f);
    std::vector<float> out(100, 0.0f);
    e->renderNextBlock(out.data(), 100, 1.0f);
    const std::uint32_t p0 = e->getPhase(0), p1 = e->getPhase(1);
    // Starting from phase 0, a partial at the fundamental has moved by 100 increments after 100
    // samples.
    EXPECT_EQ(p0, 100u * AdditiveEngine::toIncrement(100.0 / 48000.0));

    // Retune without applying amplitudes: kept slots keep phase and amplitude and are not
    // normalised again; the new slot starts at its given phase with the new normaliser.
    e->setFrequencyHz(150.0);
    // The second argument is false, so amplitudes are not applied. Kept slots stay at 0.5 and 0.25
    // instead of 0.9 / 3. The new third slot gets 0.3 / 3 = 0.1, and its phase of 0.25 becomes 1
    // << 30.
    e->beginBuild(Rebuild::retune, false, false);
    e->addPartial(1.0, 0.9, 0.5, 0.0, 0.0, 0.0);
    e->addPartial(2.0, 0.9, 0.5, 0.0, 0.0, 0.0);
    e->addPartial(3.0, 0.3, 0.25, 0.0, 0.0, 0.0);
    e->finishBuild(3.0, 0);
    EXPECT_EQ(e->getPhase(0), p0);
    EXPECT_EQ(e->getPhase(1), p1);
    EXPECT_EQ(e->getPhase(2), 1u << 30);
    // Kept slots still take the increment of the new fundamental, 150 Hz.
    EXPECT_EQ(e->getIncrement(0), AdditiveEngine::toIncrement(150.0 / 48000.0));
    EXPECT_FLOAT_EQ(e->getAmplitude(0), 0.5f);
    EXPECT_FLOAT_EQ(e->getAmplitude(1), 0.25f);
    EXPECT_FLOAT_EQ(e->getAmplitude(2), 0.1f);

    // A fresh build restarts every phase and applies every amplitude.
    e->beginBuild(Rebuild::fresh, false, false);
    e->addPartial(1.0, 0.9, 0.5, 0.0, 0.0, 0.0);
    e->finishBuild(1.0, 0);
    // A fresh build resets the phase, so 0.5 cycles becomes 1 << 31, and it applies the amplitude,
    // so 0.9 divided by 1 stays 0.9.
    EXPECT_EQ(e->getPhase(0), 1u << 31);
    EXPECT_FLOAT_EQ(e->getAmplitude(0), 0.9f);
}

TEST(AdditiveEngine, RemapContinuesTheNamedSlots)
{
    auto e = makeEngine(48000.0, 100.0);
    e->beginBuild(Rebuild::fresh, true, false);
    // The phases start at 0.1, 0.2 and 0.3 cycles.
    for (int i = 0; i < 3; ++i)
        e->addPartial(1.0 + i, 1.0, 0.1 * (i + 1), 0.0, 0.0, 0.0);
    e->finishBuild(1.0, 0);
    const std::uint32_t old[3] = { e->getPhase(0), e->getPhase(1), e->getPhase(2) };

    // New slot 0 continues old slot 2, and new slot 2 continues old slot 0. Slot 1 is -1 and slot
    // 3 points past the old count, so both start at the given phase of 0.75 cycles, which is 3 <<
    // 30. Slot 4 lies beyond the map and starts fresh too.
    const int source[4] = { 2, -1, 0, 3 }; // 3 is past the old count: a fresh slot
    e->remapPhases(source, 4);
    e->beginBuild(Rebuild::retune, true, false);
    for (int i = 0; i < 5; ++i)
        e->addPartial(1.0, 1.0, 0.75, 0.0, 0.0, 0.0);
    e->finishBuild(1.0, 0);
    EXPECT_EQ(e->getPhase(0), old[2]);
    EXPECT_EQ(e->getPhase(1), 3u << 30);
    EXPECT_EQ(e->getPhase(2), old[0]);
    EXPECT_EQ(e->getPhase(3), 3u << 30);
    EXPECT_EQ(e->getPhase(4), 3u << 30);

    // The remap was spent: the next retune keeps phases slot by slot.
    const std::uint32_t kept = e->getPhase(0);
    e->beginBuild(Rebuild::retune, true, false);
    e->addPartial(1.0, 1.0, 0.75, 0.0, 0.0, 0.0);
    e->finishBuild(1.0, 0);
    EXPECT_EQ(e->getPhase(0), kept);
}

TEST(AdditiveEngine, OnlyAPositiveNormaliserOtherThanOneScales)
{
    struct Case
    {
        double normaliser;
        float expected;
    };
    // A normaliser of 1, 0, a negative value or NaN leaves the amplitude of 0.8 unchanged. Only 4
    // divides it, to 0.2.
    const Case cases[] = {
        { 1.0, 0.8f }, { 0.0, 0.8f }, { -2.0, 0.8f }, { std::numeric_limits<double>::quiet_NaN(), 0.8f }, { 4.0, 0.2f }
    };
    for (const auto& c : cases)
    {
        auto e = makeEngine(48000.0, 100.0);
        e->beginBuild(Rebuild::fresh, true, false);
        e->addPartial(1.0, 0.8, 0.0, 0.0, 0.0, 0.0);
        e->finishBuild(c.normaliser, 0);
        EXPECT_FLOAT_EQ(e->getAmplitude(0), c.expected) << c.normaliser;
    }
}

TEST(AdditiveEngine, RampStepsLandNearTheTarget)
{
    auto e = makeEngine(48000.0, 100.0);
    e->beginBuild(Rebuild::fresh, true, true);
    e->addRampedPartial(1.0, 3.0, 0.0, 1.0, 0.0, 0.0, 0.0);
    e->finishBuild(1.0, 64);
    const std::uint32_t a = AdditiveEngine::toIncrement(100.0 / 48000.0);
    const std::uint32_t b = AdditiveEngine::toIncrement(300.0 / 48000.0);
    // The expected step takes the signed difference of the increments, divides it by the 64-sample
    // length in float and rounds with lrintf.
    const auto step =
        static_cast<std::int32_t>(std::lrintf(static_cast<float>(static_cast<std::int32_t>(b - a)) / 64.0f));
    ASSERT_TRUE(e->isRamping());
    EXPECT_EQ(e->getIncrementStep(0), step);
    std::vector<float> out(64, 0.0f);
    e->renderNextBlock(out.data(), 64, 1.0f);
    // After the 64 ramp samples the increment is exactly the start plus 64 steps, with no final
    // snap to the target.
    EXPECT_EQ(e->getIncrement(0), a + 64u * static_cast<std::uint32_t>(step));
    EXPECT_NEAR(e->getAmplitude(0), 1.0f, 1e-5f);
    // The rounding of each step is multiplied by 64 over the ramp, so the target may be missed by
    // up to this many.
    EXPECT_LE(static_cast<std::int64_t>(e->getIncrement(0)) - static_cast<std::int64_t>(b), 64);

    // Without a ramp request the same build does not glide.
    e->beginBuild(Rebuild::fresh, true, false);
    e->addRampedPartial(1.0, 3.0, 0.0, 1.0, 0.0, 0.0, 0.0);
    e->finishBuild(1.0, 64);
    EXPECT_FALSE(e->isRamping());
}

TEST(AdditiveEngine, ARampGlidesTheShorterWayRoundThePhaseCircle)
{
    // From 0.9 to 0.1 cycles per sample the short way is +0.2 cycles, through the wrap.
    auto e = makeEngine(1000.0, 100.0);
    e->beginBuild(Rebuild::fresh, true, true);
    e->addRampedPartial(9.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0);
    e->finishBuild(1.0, 10);
    EXPECT_GT(e->getIncrementStep(0), 0);
    // The difference is rounded to float (ulp 64 at this size) before the division.
    EXPECT_NEAR(e->getIncrementStep(0), 0.02 * 4294967296.0, 16.0);
}

TEST(AdditiveEngine, InputsOfAnotherLengthAreIgnored)
{
    auto a = makeEngine(48000.0, 220.0);
    buildRandom(*a, 40, 3, false);
    // The copy constructor gives b exactly the state of a.
    auto b = std::make_unique<AdditiveEngine>(*a);
    // Inputs of 255 samples against a render of 256 must be ignored, so b's output has to equal
    // a's bit for bit.
    std::vector<float> scale(255, 0.5f), motion(255, 0.3f);
    b->setFrequencyScale(scale.data(), 255);
    b->setMotion(motion.data(), motion.data(), 255);
    std::vector<float> outA(256, 0.0f), outB(256, 0.0f);
    a->renderNextBlock(outA.data(), 256, 1.0f);
    b->renderNextBlock(outB.data(), 256, 1.0f);
    EXPECT_EQ(0, std::memcmp(outA.data(), outB.data(), outA.size() * sizeof(float)));
}

TEST(AdditiveEngine, EveryLevelMatchesTheSampleBySampleRules)
{
    // 1003 samples for the whole block, while the fs inputs stay within [0.5, 1] and the motions
    // within ±0.05.
    constexpr int n = 1003; // not a multiple of any vector width or pass length
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> sm(n), cm(n), fs(n);
    for (int t = 0; t < n; ++t)
    {
        sm[t] = 0.05f * u(rng);
        cm[t] = 0.05f * u(rng);
        fs[t] = 0.75f + 0.25f * u(rng);
    }
    struct Mode
    {
        const char* name;
        bool ramp;
        bool stretch;
        bool conform;
        bool scale;
        bool held;
    };
    const Mode modes[] = {
        { "still", false, false, false, false, false },
        { "ramps", true, false, false, false, false },
        { "stretch", false, true, false, false, false },
        { "conform", false, false, true, false, false },
        { "scale", false, false, false, true, false },
        { "scale with held Hz", false, false, false, true, true },
        { "stretch and scale with held Hz", false, true, false, true, true },
        { "everything", true, true, true, true, false },
        { "everything with held Hz", true, true, true, true, true },
    };
    // The reference is rendered once from the base engine for each mode and generator. Each render
    // form then renders its own copy, so every form starts from the same state.
    for (const Mode& mode : modes)
    {
        for (bool table : { true, false })
        {
            auto base = makeEngine(48000.0, 110.0);
            buildRandom(*base, 511, 5, mode.ramp, mode.held);
            ReferenceBank ref(*base);
            // Both buffers start at 0.25, which also checks that the renderers add into out. The
            // gain of 1/16 is 0.0625.
            std::vector<float> expected(n, 0.25f);
            ref.render(expected.data(), n, 0.0625f, table, mode.stretch ? sm.data() : nullptr,
                       mode.conform ? cm.data() : nullptr, mode.scale ? fs.data() : nullptr);
            for (const testsupport::RenderForm& form : testsupport::everyRenderForm)
            {
                testsupport::RenderFormScope scope(table, form);
                auto e = std::make_unique<AdditiveEngine>(*base);
                if (mode.scale)
                    e->setFrequencyScale(fs.data(), n);
                if (mode.stretch || mode.conform)
                    e->setMotion(mode.stretch ? sm.data() : nullptr, mode.conform ? cm.data() : nullptr, n);
                std::vector<float> out(n, 0.25f);
                e->renderNextBlock(out.data(), n, 0.0625f);
                ASSERT_EQ(0, std::memcmp(out.data(), expected.data(), n * sizeof(float)))
                    << mode.name << (table ? " table" : " polynomial") << " " << form.name;
                // After the block, each slot's phase, increment and amplitude must have advanced
                // exactly as the reference's did.
                for (int i = 0; i < ref.count; ++i)
                {
                    ASSERT_EQ(e->getPhase(i), ref.phase[static_cast<std::size_t>(i)]) << mode.name << " slot " << i;
                    ASSERT_EQ(e->getIncrement(i), ref.increment[static_cast<std::size_t>(i)]);
                    ASSERT_EQ(e->getAmplitude(i), ref.amplitude[static_cast<std::size_t>(i)]);
                }
            }
        }
    }
}

TEST(AdditiveEngine, OutOfRangeMotionStaysDefined)
{
    auto e = makeEngine(48000.0, 110.0);
    e->beginBuild(Rebuild::fresh, true, false);
    // With motion of 1e6 per unit of both stretch and conform, any large input sample pushes the
    // step far outside 32 bits.
    e->addPartial(1.0, 1.0, 0.0, 0.0, 1e6, 1e6);
    e->finishBuild(1.0, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Motion and scale inputs include ±1e30, NaN and infinities. Here the only demand is finite
    // output, not exact values.
    std::vector<float> motion = { 1e30f, -1e30f, nan, inf, -inf, 0.0f, 1e30f, nan };
    std::vector<float> scale = { 1e30f, -1e30f, nan, inf, 1.0f, 2.0f, -3.0f, 0.0f };
    for (const testsupport::RenderForm& form : testsupport::everyRenderForm)
    {
        testsupport::RenderFormScope scope(false, form);
        auto copy = std::make_unique<AdditiveEngine>(*e);
        copy->setMotion(motion.data(), motion.data(), 8);
        copy->setFrequencyScale(scale.data(), 8);
        std::vector<float> out(8, 0.0f);
        copy->renderNextBlock(out.data(), 8, 1.0f);
        EXPECT_TRUE(measure::allFinite(out.data(), out.size()));
    }
}

TEST(AdditiveEngine, OutOfRangeStepsFollowTheSaturatingRulesOnEveryLevel)
{
    // Steps past the 32-bit range on purpose (saturatedMotion and scaledLow32 give the rules).
    auto saturated = saturatedMotion;
    auto low32 = scaledLow32;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 37 samples, so that every vector width ends with a partial vector.
    constexpr int n = 37; // a full vector or two and a partial one at every width
    std::vector<float> sm(n), cm(n), fs(n);
    const float motions[] = { 0.0f, 1e30f, -1e30f, nan, inf, -inf, 7.5f, -7.5f, 0.001f, 100.0f, -0.3f };
    const float scales[] = { 1.0f, 1.7f, 5.0f, -0.4f, -3.0f, 1e30f, -1e30f, nan, inf, 0.0f, 2.5f, 1e10f, 0.99f };
    for (int t = 0; t < n; ++t)
    {
        // The conform index (t * 7 + 3) % 11 pairs each stretch sample with a different conform
        // sample.
        sm[t] = motions[t % 11];
        cm[t] = motions[(t * 7 + 3) % 11];
        fs[t] = scales[t % 13];
    }
    // Ratios up to just below the Nyquist frequency, so that increments reach 2^31.
    const double ratios[] = { 1.0, 30.0, 100.0, 150.0, 200.0, 215.0, 218.0, 5.0, 60.0, 217.5, 3.0 };
    const double perStretch[] = { 1e-3, -2e-2, 3e-1, 1e1, -1e2, 0.0, 5e-2, -7e-1, 2.0, 1e-4, -3e-3 };
    auto e = makeEngine(48000.0, 110.0);
    e->beginBuild(Rebuild::fresh, true, false);
    for (int i = 0; i < 11; ++i)
        e->addPartial(ratios[i], 0.1 + 0.05 * i, 0.09 * i, 0.0, perStretch[i] * 1e4, -perStretch[10 - i] * 3e3);
    e->finishBuild(1.0, 0);

    for (bool table : { true, false })
    {
        // Nothing here sets held parts, so the scaled step below is the plain step * fs, matching
        // ReferenceBank's rule when its unscaled part is zero. With both inputs present and no
        // ramps, this loop repeats ReferenceBank::render with the rule functions made explicit.
        ReferenceBank ref(*e);
        std::vector<float> expected(n, 0.0f);
        for (int t = 0; t < n; ++t)
        {
            float sum = 0.0f;
            for (int i = 0; i < ref.count; ++i)
            {
                const auto k = static_cast<std::size_t>(i);
                const float s = table ? referenceTable(ref.phase[k]) : referencePolynomial(ref.phase[k]);
                sum = sum + s * ref.amplitude[k];
                std::uint32_t step =
                    ref.increment[k] + saturated(sm[t] * ref.perStretch[k] + cm[t] * ref.perConform[k]);
                step = low32(static_cast<float>(step) * fs[t]);
                ref.phase[k] += step;
            }
            expected[t] += sum * 0.5f;
        }
        for (const testsupport::RenderForm& form : testsupport::everyRenderForm)
        {
            testsupport::RenderFormScope scope(table, form);
            auto copy = std::make_unique<AdditiveEngine>(*e);
            copy->setMotion(sm.data(), cm.data(), n);
            copy->setFrequencyScale(fs.data(), n);
            std::vector<float> out(n, 0.0f);
            copy->renderNextBlock(out.data(), n, 0.5f);
            ASSERT_EQ(0, std::memcmp(out.data(), expected.data(), n * sizeof(float)))
                << (table ? "table" : "polynomial") << " " << form.name;
            for (int i = 0; i < ref.count; ++i)
                ASSERT_EQ(copy->getPhase(i), ref.phase[static_cast<std::size_t>(i)]) << "slot " << i;
        }
    }
}

TEST(AdditiveEngine, PartialsThatMayLeaveTheStepRangeInOnePassFollowTheRulesWhileTheRestRenderAsUsual)
{
    // Most steps stay far inside the 32-bit range, but single samples of single passes take some
    // partials out of it: a huge or NaN motion sample, a scale sample that doubles steps near 2^31,
    // increments above 2^31, a glide across 2^31. Whichever partials and passes may overflow must
    // follow the saturating rules and every other partial the plain ones, on every level.
    constexpr int n = 700; // three passes of the renderer, the last one short
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> calm(n), smSpike(n), cm(n), fsCalm(n), fsSpike(n);
    for (int t = 0; t < n; ++t)
    {
        calm[static_cast<std::size_t>(t)] = 0.02f * u(rng);
        cm[static_cast<std::size_t>(t)] = 0.02f * u(rng);
        fsCalm[static_cast<std::size_t>(t)] = 0.9f + 0.05f * u(rng);
    }
    smSpike = calm;
    // One huge motion sample and one NaN sample, each confined to a single pass.
    smSpike[300] = 1e30f;                                   // second pass
    smSpike[650] = std::numeric_limits<float>::quiet_NaN(); // third pass
    fsSpike = fsCalm;
    // A scale of ±2.5 at single samples pushes steps above 2^31 / 2.5 out of range in either
    // direction.
    fsSpike[100] = 2.5f; // first pass: steps above 2^31 / 2.5 go past 2^31
    fsSpike[500] = -2.5f;

    struct Case
    {
        const char* name;
        bool ramp;
        bool aboveHalf; // some partials start above half the sample rate
        const std::vector<float>* sm;
        const std::vector<float>* cm;
        const std::vector<float>* fs;
        bool held = false; // parts held in Hz, near the range's ends either way
    };
    const Case cases[] = {
        { "motion spike", false, false, &smSpike, nullptr, nullptr },
        { "motion spike, both inputs", false, false, &smSpike, &cm, nullptr },
        { "scale spike", false, false, nullptr, nullptr, &fsSpike },
        { "scale spike with motion", false, false, &calm, &cm, &fsSpike },
        { "increments above 2^31", false, true, nullptr, nullptr, &fsCalm },
        { "increments above 2^31 with motion", false, true, &calm, nullptr, &fsCalm },
        { "glide across 2^31", true, false, nullptr, nullptr, &fsCalm },
        { "glide across 2^31 with motion", true, false, &calm, &cm, &fsCalm },
        { "scale spike with held Hz", false, false, nullptr, nullptr, &fsSpike, true },
        { "increments above 2^31 with held Hz and motion", false, true, &calm, &cm, &fsCalm, true },
        { "glide across 2^31 with held Hz", true, false, nullptr, nullptr, &fsCalm, true },
    };
    for (const Case& c : cases)
    {
        // 27 partials: three groups of eight at the widest level and some left over. The first
        // eight do not move with stretch at all; the rest reach up to half the sample rate.
        auto base = makeEngine(48000.0, 110.0);
        base->beginBuild(Rebuild::fresh, true, c.ramp);
        for (int i = 0; i < 27; ++i)
        {
            // With aboveHalf, every third partial sits at ratio 250 + i. At 110 Hz that is at
            // least 27500 Hz, above half of 48 kHz, so its increment exceeds 2^31. The others
            // reach up to 209 × 110 = 22990 Hz.
            const double ratio = c.aboveHalf && i % 3 == 0 ? 250.0 + i : 1.0 + 8.0 * i;
            // The first eight partials have zero stretch motion, so a whole group of eight has no
            // stretch motion at all.
            const double perStretch = i < 8 ? 0.0 : 0.5 * i;
            if (c.ramp)
                base->addRampedPartial(ratio, i % 2 == 0 ? 230.0 : ratio, 0.5, 0.5, 0.03 * i, perStretch, -0.2 * i);
            else
                base->addPartial(ratio, 0.5, 0.03 * i, 0.0, perStretch, -0.2 * i);
        }
        base->finishBuild(1.0, c.ramp ? 400 : 0);
        if (c.held)
        {
            // Every third partial holds nothing; the others up to nearly half the rate, or below 0.
            std::vector<double> hz(27);
            for (int i = 0; i < 27; ++i)
                hz[static_cast<std::size_t>(i)] = i % 3 == 0 ? 0.0 : (i % 2 == 0 ? 23990.0 - 10.0 * i : -700.0 * i);
            base->setUnscaledHz(0, hz.data(), 27);
        }
        const float* sm = c.sm != nullptr ? c.sm->data() : nullptr;
        const float* cmp = c.cm != nullptr ? c.cm->data() : nullptr;
        const float* fs = c.fs != nullptr ? c.fs->data() : nullptr;
        for (bool table : { true, false })
        {
            ReferenceBank ref(*base);
            std::vector<float> expected(n, 0.0f);
            ref.render(expected.data(), n, 0.25f, table, sm, cmp, fs);
            for (const testsupport::RenderForm& form : testsupport::everyRenderForm)
            {
                testsupport::RenderFormScope scope(table, form);
                auto e = std::make_unique<AdditiveEngine>(*base);
                if (sm != nullptr || cmp != nullptr)
                    e->setMotion(sm, cmp, n);
                // This is called even when fs is null. The test expects a null scale to render
                // like the reference's no-scale path.
                e->setFrequencyScale(fs, n);
                std::vector<float> out(n, 0.0f);
                e->renderNextBlock(out.data(), n, 0.25f);
                ASSERT_EQ(0, std::memcmp(out.data(), expected.data(), n * sizeof(float)))
                    << c.name << (table ? " table" : " polynomial") << " " << form.name;
                for (int i = 0; i < ref.count; ++i)
                {
                    ASSERT_EQ(e->getPhase(i), ref.phase[static_cast<std::size_t>(i)]) << c.name << " slot " << i;
                    ASSERT_EQ(e->getIncrement(i), ref.increment[static_cast<std::size_t>(i)])
                        << c.name << " slot " << i;
                }
            }
        }
    }
}

TEST(AdditiveEngine, APartialSoundsAtItsFrequencyAndLevel)
{
    for (bool table : { true, false })
    {
        // Only the automatic level is used here; the check is against the measured signal rather
        // than the reference.
        testsupport::RenderFormScope scope(table, { Level::automatic, true, "automatic" });
        auto e = makeEngine(48000.0, 250.0);
        e->beginBuild(Rebuild::fresh, true, false);
        // Ratio 4 at 250 Hz is 1000 Hz with amplitude 0.5, and the gain of 2 makes that 1.0. Ratio
        // 13 is 3250 Hz, and 0.25 × 2 = 0.5.
        e->addPartial(4.0, 0.5, 0.0, 0.0, 0.0, 0.0);
        e->addPartial(13.0, 0.25, 0.3, 0.0, 0.0, 0.0);
        e->finishBuild(1.0, 0);
        std::vector<float> out(48000, 0.0f);
        e->renderNextBlock(out.data(), 48000, 2.0f);
        EXPECT_NEAR(measure::amplitudeAt(out.data(), out.size(), 48000.0, 1000.0), 1.0, 0.001);
        EXPECT_NEAR(measure::amplitudeAt(out.data(), out.size(), 48000.0, 3250.0), 0.5, 0.001);
        // The peak search uses only the first quarter second and looks only between 900 and 1100
        // Hz.
        EXPECT_NEAR(measure::peakFrequency(out.data(), 12000, 48000.0, 900.0, 1100.0), 1000.0, 0.05);
    }
}

TEST(AdditiveEngine, SinePathSettingSelectsGeneratorAndLevel)
{
    constexpr SineGenerator table = SineGenerator::table, polynomial = SineGenerator::polynomial;
    const auto otherThan = [](SineGenerator g) { return g == table ? polynomial : table; };
    struct Case
    {
        const char* value;
        SineGenerator impl;
        Level level;
    };
    const Case cases[] = {
        { "auto", table, Level::automatic },
        { "table", table, Level::automatic },
        { "polynomial", polynomial, Level::automatic },
        { "baseline", polynomial, Level::baseline },
        { "fma", polynomial, Level::fma },
        { "avx2", polynomial, Level::avx2 },
    };
    // The generator and level choices are process-wide, so they are saved here and restored at the
    // end. Only EXPECT checks are used, so the restore is always reached.
    const SineGenerator savedImpl = SineGeneratorChoice::sineImpl.load();
    const Level savedLevel = SineGeneratorChoice::getRequestedLevel();
    for (const Case& c : cases)
    {
        for (int start = 0; start < 2; ++start)
        {
            // Start from the other generator and a level no row asks for, so each row must set both.
            SineGeneratorChoice::sineImpl.store(otherThan(c.impl));
            // Start from avx2 unless the row asks for avx2, in which case start from baseline.
            SineGeneratorChoice::setRequestedLevel(c.level == Level::avx2 ? Level::baseline : Level::avx2);
            SineGeneratorChoice::applySinePath(c.value, false);
            EXPECT_EQ(SineGeneratorChoice::sineImpl.load(), c.impl) << c.value;
            EXPECT_EQ(SineGeneratorChoice::getRequestedLevel(), c.level) << c.value;
        }
        // With TD_SINE set at all the setting is ignored.
        SineGeneratorChoice::sineImpl.store(otherThan(c.impl));
        SineGeneratorChoice::setRequestedLevel(Level::fma);
        // A true second argument leaves both the generator and the level untouched, whatever the
        // value.
        SineGeneratorChoice::applySinePath(c.value, true);
        EXPECT_EQ(SineGeneratorChoice::sineImpl.load(), otherThan(c.impl)) << c.value;
        EXPECT_EQ(SineGeneratorChoice::getRequestedLevel(), Level::fma);
    }
    // Names are matched exactly: a different case, an empty string, an unknown name or a trailing
    // space changes nothing.
    for (const char* other : { "Polynomial", "AVX2", "", "sse", "auto " })
    {
        SineGeneratorChoice::sineImpl.store(polynomial);
        SineGeneratorChoice::setRequestedLevel(Level::fma);
        SineGeneratorChoice::applySinePath(other, false);
        EXPECT_EQ(SineGeneratorChoice::sineImpl.load(), polynomial) << other;
        EXPECT_EQ(SineGeneratorChoice::getRequestedLevel(), Level::fma) << other;
    }
    SineGeneratorChoice::sineImpl.store(savedImpl);
    SineGeneratorChoice::setRequestedLevel(savedLevel);
}

TEST(AdditiveEngine, SineVariableChoosesTheGenerator)
{
    // Only the exact text "polynomial" selects the polynomial. A null, empty or differently cased
    // value gives the table.
    EXPECT_EQ(SineGeneratorChoice::sineImplFor(nullptr), SineGenerator::table);
    EXPECT_EQ(SineGeneratorChoice::sineImplFor("polynomial"), SineGenerator::polynomial);
    EXPECT_EQ(SineGeneratorChoice::sineImplFor("table"), SineGenerator::table);
    EXPECT_EQ(SineGeneratorChoice::sineImplFor("POLYNOMIAL"), SineGenerator::table);
    EXPECT_EQ(SineGeneratorChoice::sineImplFor(""), SineGenerator::table);
}

TEST(AdditiveEngine, LevelResolvesAgainstTheProcessor)
{
    struct Cpu
    {
        bool avx2, fma;
    };
    const Cpu cpus[] = { { true, true }, { false, true }, { false, false }, { true, false } };
    // Expected level for a wanted level (0..3) on each processor, from the resolution rules.
    auto expected = [](int want, Cpu cpu) {
        if (want == 1)
            return Level::baseline;
        if (want == 2)
            return cpu.fma ? Level::fma : Level::baseline;
        if (cpu.avx2 && cpu.fma)
            return Level::avx2;
        return cpu.fma ? Level::fma : Level::baseline;
    };
    struct Isa
    {
        const char* text;
        int want;
    };
    const Isa isas[] = { { nullptr, 0 }, { "baseline", 1 }, { "fma", 2 }, { "avx2", 3 }, { "AVX2", 0 }, { "sse4", 0 } };
    for (const Cpu cpu : cpus)
        for (const Isa& isa : isas)
            for (int requested = 0; requested < 4; ++requested)
            {
                // A recognised text overrides the requested level. Unset or unrecognised text,
                // such as "AVX2" or "sse4", falls back to the requested one.
                const int want = isa.want != 0 ? isa.want : requested;
                EXPECT_EQ(
                    SineGeneratorChoice::resolveLevelFor(static_cast<Level>(requested), isa.text, cpu.avx2, cpu.fma),
                    expected(want, cpu))
                    << (isa.text ? isa.text : "unset") << " requested " << requested;
            }
}
