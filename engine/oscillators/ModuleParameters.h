#pragma once
// The models' own module parameters (the index handed to OscillatorInterface::setParameter). A
// model reads its own numbers; the plug-in's catalogue and poller send to the same names. The
// overtone effects' numbers (64..77) live with the effects.
#include "engine/additive/AdditiveFxParameters.h"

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
