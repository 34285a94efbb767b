#pragma once
// The models' own module parameters (the index handed to OscillatorInterface::setParameter) and
// how each model turns a normalised value (0..1) into its own units. A model reads its own
// numbers and decodes with these curves; the plug-in's catalogue and poller send to the same names
// and build their host ranges from the same curves, so a slider and the sound agree. The overtone
// effects' numbers (64..77) and curves live with the effects.
#include "engine/additive/AdditiveFxParameters.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek::moduleParameter
{
// Every model: 1 is the partial limit of the additive models, ignored by the others.
inline constexpr int quality = 1;

inline constexpr int classicWaveform = 0;

// Geometric and arithmetic share their numbers.
inline constexpr int seriesSpacing = 0; // the geometric interval, the arithmetic step
inline constexpr int seriesBrightness = 2;

inline constexpr int modAlgorithm = 0;
inline constexpr int modCarrierTuning = 2;
inline constexpr int modModulatorTuning = 3;
inline constexpr int modEnvAttack = 4;
inline constexpr int modEnvDecay = 5;
inline constexpr int modEnvSustain = 6;
inline constexpr int modEnvRelease = 7;
inline constexpr int modIndex = 8;
inline constexpr int modCarrierFeedback = 9;
inline constexpr int modModulatorFeedback = 10;

inline constexpr int splitDecay = 0;
inline constexpr int splitBrightness = 2;
inline constexpr int splitSegment1Tuning = 3;
inline constexpr int splitSegment2Tuning = 4;
inline constexpr int splitTension = 5;

inline constexpr int resynthesisSpeed = 0;
inline constexpr int resynthesisLoop = 2;
} // namespace tormeldrizzek::moduleParameter

namespace tormeldrizzek::modelCurve
{
// Geometric interval in cents and arithmetic step in Hz: each linear over its span.
inline constexpr double lowestInterval = 20.0;
inline constexpr double highestInterval = 4800.0;
inline constexpr double initialInterval = 702.0; // a just fifth
inline constexpr double lowestStep = 1.0;
inline constexpr double highestStep = 1000.0;
inline constexpr double initialStep = 100.0;

// The brightness tilt of both series: linear over -1..1.
inline constexpr double widestBrightness = 1.0;
inline double brightnessFromUnit(double v) noexcept
{
    return 2.0 * widestBrightness * v - widestBrightness;
}
inline double unitFromBrightness(double brightness) noexcept
{
    return (widestBrightness + brightness) / (2.0 * widestBrightness);
}

// The modulation model's carrier and modulator tunings and the split string's segment tunings:
// whole semitones over -128..128, rounded half to even.
inline constexpr int widestTuning = 128;
inline int tuningFromUnit(double v) noexcept
{
    return static_cast<int>(std::nearbyint(2.0 * widestTuning * v)) - widestTuning;
}
inline double unitFromTuning(int semitones) noexcept
{
    return (semitones + widestTuning) / (2.0 * widestTuning);
}

// The modulation envelope's times: linear over 0..10 s.
inline constexpr double longestModEnvelopeSeconds = 10.0;

// The split string's decay per period: linear over 0.9..0.9999. The span is written out, since
// the difference of the two ends in doubles is not 0.0999.
inline constexpr double lowestDecay = 0.9;
inline constexpr double decaySpan = 0.0999;
inline constexpr double highestDecay = lowestDecay + decaySpan;
inline double decayFromUnit(double v) noexcept
{
    return std::clamp(lowestDecay + decaySpan * v, lowestDecay, highestDecay);
}
inline double unitFromDecay(double decay) noexcept
{
    return (decay - lowestDecay) / decaySpan;
}

// Resynthesis speed: normal speed 1 sits at three quarters; below it the speed rises
// exponentially from 0.05 (20 = 1 / 0.05), the top quarter from 1 to 4. Outside 0..1 the ends.
inline constexpr double slowestSpeed = 0.05;
inline constexpr double fastestSpeed = 4.0;
inline double speedFromUnit(double v) noexcept
{
    if (v < 0.0)
        return slowestSpeed;
    if (v > 1.0)
        return fastestSpeed;
    if (v < 0.75)
        return slowestSpeed * std::pow(20.0, v / 0.75);
    return std::pow(fastestSpeed, (v - 0.75) * 4.0);
}
// Speeds below the slowest read as 0, above the fastest as 1; NaN stays NaN.
inline double unitFromSpeed(double speed) noexcept
{
    if (speed < slowestSpeed)
        return 0.0;
    if (speed <= 1.0)
        return 0.75 * std::log(speed / slowestSpeed) / std::log(20.0);
    return 0.75 + 0.25 * std::log(std::min(speed, fastestSpeed)) / std::log(fastestSpeed);
}
} // namespace tormeldrizzek::modelCurve
