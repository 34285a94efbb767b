#pragma once

#include "engine/oscillators/ModuleParameters.h"
#include "engine/oscillators/SpacedSeriesOscillator.h"

namespace tormeldrizzek
{

// Partials spaced by a constant step in Hz (1..1000, initially 100): partial k lies (k - 1) steps
// above the fundamental.
class ArithmeticOscillator : public SpacedSeriesOscillator
{
public:
    ArithmeticOscillator() noexcept
        : SpacedSeriesOscillator(modelCurve::lowestStep, modelCurve::highestStep, modelCurve::initialStep)
    {
    }

    const char* getName() const override { return "Arithmetic"; }
    double getStep() const noexcept { return getSpacing(); }

protected:
    double ratioOf(int e, double f0) const noexcept override;
    double hzFromFundamental(int e) const noexcept override;
};

} // namespace tormeldrizzek
