/*
 * Checks FormantFilter against a model of three band-pass formants summed in parallel, weighted 1,
 * 0.6 and 0.3, 80, 110 and 160 Hz wide, and all narrowed by the resonance. Per the tests'
 * comments, the cutoff picks a vowel at position 4 ln(cutoff/20)/ln 1000 between rows of formant
 * frequencies. The tests therefore set cutoffs at both ends of the range and at position 2. They
 * compare measured sine gains with expectedGain at peaks found by golden-section search and across
 * a log-spaced sweep.
 */
#include "engine/filters/FormantFilter.h"
#include "engine/filters/FilterMath.h"
#include "support/FilterMeasure.h"
#include "support/Measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace tormeldrizzek
{
namespace
{
using namespace filtertest;

constexpr double bandwidthHz[3] = { 80.0, 110.0, 160.0 };
constexpr double weight[3] = { 1.0, 0.6, 0.3 };

// The sum of the three pre-warped band-pass formants at frequency f.
double expectedGain(double f, const std::array<double, 3>& formants, double resonance, double rate)
{
    // Raising the resonance raises b. Each band's relative width k is its width in hertz over its
    // formant frequency times b, so a higher resonance narrows all three bands by one factor.
    const double b = 2.0 * resonanceAmount(resonance) + 1.0;
    std::complex<double> sum = 0.0;
    for (int n = 0; n < 3; ++n)
    {
        // Worked value: a 300 Hz formant with its 80 Hz width and b = 1 gives k = 80/300 = 0.267.
        // The complex sum keeps each band's phase, so neighbouring formants add or cancel as in
        // the filter.
        const double k = bandwidthHz[n] / (formants[(std::size_t) n] * b);
        sum += weight[n] * k * bandPassPrototype(warpedFrequency(f, formants[(std::size_t) n], rate), k);
    }
    return std::abs(sum);
}

// The largest value of `gainAt` between lo and hi.
template <typename Gain>
double peakOf(Gain&& gainAt, double lo, double hi)
{
    // Thirty golden-section steps shrink the bracket to about 0.618^30, roughly 5.4e-7 of its
    // width, far below the 0.2 % tolerance the peaks are checked to.
    return tormeldrizzek::measure::goldenSectionPeak(gainAt, lo, hi, 30);
}

struct VowelCase
{
    double rate, cutoff;
    std::array<double, 3> formants;
};

TEST(FormantFilter, PeaksSitAtTheVowelFrequenciesAtBothEndsOfTheCutoffRange)
{
    // At 44.1 kHz the top of the range is 19845 Hz: position 4 ln(19845/20)/ln 1000 in row 3.
    const double top = 4.0 * std::log(19845.0 / 20.0) / std::log(1000.0) - 3.0;
    // A 10 Hz request clamps to 20 Hz, position 0, the first row. 20 kHz at 96 kHz is position 4
    // exactly, the last row. 1 MHz at 44.1 kHz clamps to 19845 Hz, position about 3.995, so its
    // formants lie a fraction top of the way from row 3 to row 4.
    const VowelCase cases[] = {
        { 44100.0, 10.0, { 300.0, 870.0, 2240.0 } },
        { 96000.0, 20.0, { 300.0, 870.0, 2240.0 } },
        { 96000.0, 20000.0, { 270.0, 2290.0, 3010.0 } },
        { 44100.0,
          1.0e6,
          { 530.0 + (270.0 - 530.0) * top, 1840.0 + (2290.0 - 1840.0) * top, 2480.0 + (3010.0 - 2480.0) * top } },
    };
    for (const auto& c : cases)
        for (double resonance : { 0.0, 100.0 })
        {
            FormantFilter filter;
            filter.setSampleRate(c.rate);
            filter.setResonance(resonance);
            filter.setCutoff(c.cutoff);
            for (double formant : c.formants)
            {
                // The measured peak is searched within 5 % on either side of its formant, a window
                // narrow enough that it holds only the one peak being checked.
                const double measured =
                    peakOf([&](double f) { return sineGain(filter, c.rate, f); }, 0.95 * formant, 1.05 * formant);
                const double predicted =
                    peakOf([&](double f) { return expectedGain(f, c.formants, resonance, c.rate); }, 0.95 * formant,
                           1.05 * formant);
                // The neighbouring formants pull a peak by under 1 %; the prediction includes that pull.
                EXPECT_NEAR(measured, predicted, 0.002 * formant)
                    << c.rate << " Hz, cutoff " << c.cutoff << ", formant " << formant;
                EXPECT_NEAR(measured, formant, 0.01 * formant)
                    << c.rate << " Hz, cutoff " << c.cutoff << ", resonance " << resonance;
            }
        }
}

TEST(FormantFilter, SweepIsTheSumOfThreeWeightedFormants)
{
    // Cutoff 20 x 1000^(2/4) = 632.46 Hz is position 2 exactly: row 2's vowel.
    const double rate = 48000.0, cutoff = 20.0 * std::sqrt(1000.0);
    const std::array<double, 3> formants{ 730.0, 1090.0, 2440.0 };
    for (double resonance : { 0.0, 50.0 })
    {
        FormantFilter filter;
        filter.setSampleRate(rate);
        filter.setResonance(resonance);
        filter.setCutoff(cutoff);
        const auto freqs = logFrequencies(100.0, 12000.0, 4);
        const auto gains = sweepGains(filter, rate, freqs);
        for (std::size_t i = 0; i < freqs.size(); ++i)
            EXPECT_NEAR(measure::toDb(gains[i]), measure::toDb(expectedGain(freqs[i], formants, resonance, rate)), 0.05)
                << "resonance " << resonance << " at " << freqs[i] << " Hz";
    }
}

TEST(FormantFilter, TrimIsElevenPointNineOne)
{
    EXPECT_EQ(FormantFilter().getOutputTrim(), 11.91);
}
} // namespace
} // namespace tormeldrizzek
