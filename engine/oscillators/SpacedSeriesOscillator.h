#pragma once

#include "engine/oscillators/AdditiveOscillator.h"

namespace tormeldrizzek
{

// What Geometric and Arithmetic share: a series generated from a spacing and a brightness tilt
// (amplitude = ratio^(brightness - 1)), normalised by a summary of the raw series so that the
// level holds steady as spacing and brightness move. The models supply the ratio rule and the
// spacing range. Module parameters: 0 spacing, 2 brightness (2v - 1).
class SpacedSeriesOscillator : public AdditiveOscillator
{
public:
    int getNumParameters() const noexcept override { return 3; }
    void buildSeries(AdditiveEngine::Rebuild kind) noexcept override;
    void setModuleParameter(int index, float value) noexcept override;
    float getModuleParameter(int index) const noexcept override;

    double getSpacing() const noexcept { return spacing; }
    double getBrightness() const noexcept { return brightness; }
    int getSeriesCount() noexcept;
    double getSeriesRms() noexcept;
    double getSeriesAmplitudeTotal() noexcept;

protected:
    SpacedSeriesOscillator(double lowest, double highest, double initial) noexcept;
    // Ratio of series partial e (0 for the fundamental) to the fundamental f0.
    virtual double ratioOf(int e, double f0) const noexcept = 0;
    // Hz of series partial e that lie from the fundamental rather than in proportion to it; they
    // stay when the pitch moves inside a block. 0 for a series in proportion.
    virtual double hzFromFundamental(int e) const noexcept;

private:
    static constexpr int maxSkippedRows = 2048;

    void refreshSummary() noexcept;
    double amplitudeOf(double ratio) const noexcept;

    const double lowestSpacing;
    const double highestSpacing;
    double spacing;
    double brightness = 0.0;

    double seriesRms = 0.0;
    double seriesAmplitudeTotal = 0.0;
    int seriesCount = 0;
    bool summaryValid = false;
    double summarySpacing = 0.0, summaryBrightness = 0.0, summaryF0 = 0.0, summaryRate = 0.0;
    int summaryLimit = 0;
};

} // namespace tormeldrizzek
