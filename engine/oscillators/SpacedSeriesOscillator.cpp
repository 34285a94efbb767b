/*
 * Builds an additive series whose rows take their ratios from ratioOf and their amplitudes from a
 * power of the ratio set by brightness. A cached summary (row count, RMS, amplitude total) is
 * recomputed only when spacing, brightness, fundamental, sample rate or partial limit differ from
 * those it was made with. buildSeries reads that summary to know how many rows to admit and how to
 * normalise them, and setModuleParameter maps unit values onto spacing and brightness before
 * retuning.
 */
#include "engine/oscillators/SpacedSeriesOscillator.h"

#include "engine/oscillators/ModuleParameters.h"

#include <cmath>

namespace tormeldrizzek
{

SpacedSeriesOscillator::SpacedSeriesOscillator(double lowest, double highest, double initial) noexcept
    : lowestSpacing(lowest),
      highestSpacing(highest),
      spacing(initial)
{
}

// A zero result makes buildSeries pass no held frequencies, so rows follow the fundamental.
double SpacedSeriesOscillator::hzFromFundamental(int) const noexcept
{
    return 0.0;
}

double SpacedSeriesOscillator::amplitudeOf(double ratio) const noexcept
{
    // Brightness 0 gives 1/ratio (ratio 4 → 0.25); brightness 1 gives a flat series of 1s.
    return std::pow(ratio, brightness - 1.0);
}

void SpacedSeriesOscillator::refreshSummary() noexcept
{
    const double f0 = engine.getFrequencyHz();
    const double rate = engine.getSampleRate();
    const int limit = engine.getMaxPartials();
    // Exact comparison of every input, so any change at all forces a new walk.
    if (summaryValid && spacing == summarySpacing && brightness == summaryBrightness && f0 == summaryF0
        && rate == summaryRate && limit == summaryLimit)
        return;

    int counted = 0, skipped = 0;
    double sumSquares = 0.0, sum = 0.0;
    // Rows below 20 Hz are skipped only before the first counted row, and at most maxSkippedRows
    // of them; after that such a row ends the walk. A frequency at or above Nyquist, or NaN, ends
    // it too.
    for (int e = 0;; ++e)
    {
        const double ratio = ratioOf(e, f0);
        const double f = f0 * ratio;
        if (!(f < 0.5 * rate))
            break;
        if (f < 20.0)
        {
            if (counted > 0 || ++skipped > maxSkippedRows)
                break;
            continue;
        }
        const double a = amplitudeOf(ratio);
        sumSquares += a * a;
        sum += a;
        if (++counted >= limit)
            break;
    }
    seriesCount = counted;
    // RMS of the series relative to a unit sine.
    seriesRms = std::sqrt(0.5 * sumSquares) / 0.7071067811865476;
    seriesAmplitudeTotal = sum;
    summarySpacing = spacing;
    summaryBrightness = brightness;
    summaryF0 = f0;
    summaryRate = rate;
    summaryLimit = limit;
    summaryValid = true;
}

int SpacedSeriesOscillator::getSeriesCount() noexcept
{
    refreshSummary();
    return seriesCount;
}

double SpacedSeriesOscillator::getSeriesRms() noexcept
{
    refreshSummary();
    return seriesRms;
}

double SpacedSeriesOscillator::getSeriesAmplitudeTotal() noexcept
{
    refreshSummary();
    return seriesAmplitudeTotal;
}

void SpacedSeriesOscillator::buildSeries(AdditiveEngine::Rebuild kind) noexcept
{
    if (!beginSeries(kind, true))
        return;
    refreshSummary();
    const double f0 = engine.getFrequencyHz();
    if (seriesCount > 0)
    {
        SeriesWalk walk(*this, maxSkippedRows);
        // Handed over a batch at a time while fewer than the counted rows are admitted.
        constexpr int most = AdditiveFX::maxRowBatch;
        int rowNumber[most], index[most];
        double ratio[most], amplitude[most], phase[most], held[most];
        const bool spacedInHz = hzFromFundamental(1) != 0.0;
        RowBatch batch;
        batch.rowNumber = rowNumber;
        batch.index = index;
        batch.ratio = ratio;
        batch.amplitude = amplitude;
        batch.phaseCycles = phase;
        batch.heldHz = spacedInHz ? held : nullptr;
        // k is the 1-based row number, while ratioOf takes the 0-based index k-1. The loop stops
        // early when walk.rows returns false.
        for (int k = 1; walk.admitted() < seriesCount; k += batch.count)
        {
            // No more rows than could still be admitted: each costs a power for its amplitude.
            const int wanted = seriesCount - walk.admitted();
            batch.count = wanted < most ? wanted : most;
            for (int i = 0; i < batch.count; ++i)
            {
                rowNumber[i] = k + i;
                index[i] = k + i - 1;
                ratio[i] = ratioOf(k + i - 1, f0);
                amplitude[i] = amplitudeOf(ratio[i]);
                phase[i] = 0.25;
                held[i] = spacedInHz ? hzFromFundamental(k + i - 1) : 0.0;
            }
            if (!walk.rows(batch, seriesCount))
                break;
        }
    }
    // A dense flat series is divided by at least half its amplitude total, a sparse one by its RMS.
    const double total =
        seriesAmplitudeTotal > engine.getAmplitudeSum() ? seriesAmplitudeTotal : engine.getAmplitudeSum();
    // Ten flat rows of 1 have an RMS of √10 ≈ 3.16 but a half total of 5, so they are divided by
    // 5; a single unit row keeps its RMS of 1.
    const double normaliser = seriesRms > 0.5 * total ? seriesRms : 0.5 * total;
    engine.finishBuild(normaliser, seriesRampSamples);
}

void SpacedSeriesOscillator::setModuleParameter(int index, float value) noexcept
{
    double* target = nullptr;
    double next = 0.0;
    // NaN and negative values both pick the lowest end. Above 1 picks the highest; otherwise it is
    // linear, so lowest 1, highest 3 and 0.5 give 2.
    const bool below = value < 0.0f || value != value;
    if (index == moduleParameter::seriesSpacing)
    {
        target = &spacing;
        next = below ? lowestSpacing
                     : (value > 1.0f ? highestSpacing
                                     : lowestSpacing + (highestSpacing - lowestSpacing) * static_cast<double>(value));
    }
    else if (index == moduleParameter::seriesBrightness)
    {
        target = &brightness;
        using modelCurve::widestBrightness;
        next = below ? -widestBrightness
                     : (value > 1.0f ? widestBrightness : modelCurve::brightnessFromUnit(static_cast<double>(value)));
    }
    // An unchanged value skips the retune rebuild.
    if (target == nullptr || *target == next)
        return;
    *target = next;
    retuneRebuild();
}

float SpacedSeriesOscillator::getModuleParameter(int index) const noexcept
{
    // Inverts the linear spacing mapping, so a stored spacing reads back as a value in 0..1.
    if (index == moduleParameter::seriesSpacing)
        return static_cast<float>((spacing - lowestSpacing) / (highestSpacing - lowestSpacing));
    if (index == moduleParameter::seriesBrightness)
        return static_cast<float>(modelCurve::unitFromBrightness(brightness));
    return 0.0f;
}

} // namespace tormeldrizzek
