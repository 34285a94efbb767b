#pragma once

#include "engine/oscillators/ModuleParameters.h"
#include "engine/oscillators/SpacedSeriesOscillator.h"

namespace tormeldrizzek
{

// Partials spaced by a constant interval in cents (20..4800, initially 702): partial k is the
// fundamental times 2^((k - 1) interval / 1200).
class GeometricOscillator : public SpacedSeriesOscillator
{
public:
    GeometricOscillator() noexcept
        : SpacedSeriesOscillator(modelCurve::lowestInterval, modelCurve::highestInterval, modelCurve::initialInterval)
    {
    }

    const char* getName() const override { return "Geometric"; }
    double getInterval() const noexcept { return getSpacing(); }

protected:
    double ratioOf(int e, double) const noexcept override;
};

} // namespace tormeldrizzek
