#include "resynthesis/ResynthesisPartialComb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace tormeldrizzek;

namespace
{
constexpr double rate = 8000.0;
constexpr double seconds = 2048.0 / 44100.0;
constexpr double twoPi = 6.283185307179586;
constexpr double spacingHz = 300.0;
constexpr double reach = 0.08;

// A stretch of a voice at `f0`: its harmonics within 300..3400 Hz (a telephone's band), falling at
// 6 dB an octave, those near `formantHz` raised by `formantDb`, the odd ones (of f0) lowered by
// `oddDb` (a period that every other cycle repeats only roughly).
std::vector<float> voice(double f0, double formantHz, double formantDb, double oddDb = 0.0)
{
    std::vector<float> x((std::size_t)(0.2 * rate));
    for (int k = 1; k * f0 <= 3400.0; ++k)
    {
        const double f = k * f0;
        if (f < 300.0)
            continue;
        double gain = 1.0 / k * std::pow(10.0, formantDb / 20.0 * std::exp(-std::pow((f - formantHz) / 80.0, 2.0)));
        if (k % 2 == 1)
            gain *= std::pow(10.0, -oddDb / 20.0);
        for (std::size_t n = 0; n < x.size(); ++n)
            x[n] += (float) (0.1 * gain * std::sin(twoPi * f * (double) n / rate + 0.7 * k));
    }
    return x;
}
} // namespace

// Of a frame's reading and its subharmonics (the reading over 1 to 8), the voice's own pitch
// explains the frame's partials best: where the reading is a formant's ringing at a multiple of
// the pitch, the pitch itself, never a subharmonic of a pitch read right, nor the lower octave of
// a period that repeats only roughly every other cycle.
TEST(ResynthesisPartialComb, TheVoicesPitchFitsItsPartialsBest)
{
    struct Case
    {
        const char* what;
        std::vector<float> signal;
        double reading;
        double pitch;
    };
    const std::vector<Case> cases = {
        { "a low voice read at its first formant's ringing", voice(92.0, 460.0, 12.0), 470.0, 92.0 },
        { "a low voice read at its fourth harmonic", voice(104.0, 420.0, 10.0), 416.0, 104.0 },
        { "a female voice read at its second harmonic", voice(200.0, 400.0, 10.0), 400.0, 200.0 },
        { "a female voice read right", voice(250.0, 700.0, 6.0), 250.0, 250.0 },
        { "a low voice read right", voice(95.0, 600.0, 12.0), 95.0, 95.0 },
        { "a doubled period 30 dB under", voice(150.0, 600.0, 6.0, 30.0), 300.0, 300.0 },
    };
    for (const Case& c : cases)
    {
        ResynthesisPartialComb comb(rate, seconds, 3000.0);
        comb.analyse(c.signal.data(), (int) c.signal.size(), (int) c.signal.size() / 2);
        int best = 0;
        double bestMisfit = 3.0, bestHz = 0.0;
        std::vector<double> misfits;
        for (int k = 1; k <= 8 && c.reading / k >= 40.0; ++k)
        {
            const ResynthesisCombFit fit = comb.fit(c.reading / k, spacingHz, reach);
            misfits.push_back(fit.misfit);
            if (fit.misfit < bestMisfit)
            {
                best = k;
                bestMisfit = fit.misfit;
                bestHz = fit.hz;
            }
        }
        EXPECT_NEAR(1200.0 * std::log2(bestHz / c.pitch), 0.0, 25.0) << c.what;
        // Clearly: every other candidate misfits by at least a fifth more.
        for (std::size_t k = 1; k <= misfits.size(); ++k)
        {
            if ((int) k != best && std::abs(1200.0 * std::log2(c.reading / (double) k / c.pitch)) > 100.0)
            {
                EXPECT_GT(misfits[k - 1], bestMisfit + 0.2) << c.what << ", subharmonic " << k;
            }
        }
    }
}

// Silence, a lone partial and samples that are not numbers explain nothing and break nothing.
TEST(ResynthesisPartialComb, StretchesWithoutAHarmonicSeriesFitNoPitchBetter)
{
    const int n = (int) (0.2 * rate);
    std::vector<float> silence((std::size_t) n, 0.0f), tone((std::size_t) n),
        broken((std::size_t) n, std::numeric_limits<float>::quiet_NaN());
    for (int i = 0; i < n; ++i)
        tone[(std::size_t) i] = (float) (0.5 * std::sin(twoPi * 700.0 * i / rate));
    ResynthesisPartialComb comb(rate, seconds, 3000.0);
    for (const auto* x : { &silence, &broken })
    {
        comb.analyse(x->data(), n, n / 2);
        EXPECT_EQ(comb.fit(100.0, spacingHz, reach).misfit, 2.0);
    }
    // A pure tone's partial fits it and each of its subharmonics alike.
    comb.analyse(tone.data(), n, n / 2);
    const double own = comb.fit(700.0, spacingHz, reach).misfit;
    for (int k = 2; k <= 8; ++k)
        EXPECT_NEAR(comb.fit(700.0 / k, spacingHz, reach).misfit, own, 1e-9) << k;
    // A stretch reaching past either end of the signal is silent there.
    comb.analyse(tone.data(), n, 0);
    EXPECT_TRUE(std::isfinite(comb.fit(700.0, spacingHz, reach).misfit));
}
