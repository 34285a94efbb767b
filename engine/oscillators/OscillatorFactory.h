#pragma once
// How the voice manager gets an oscillator for a type without knowing the catalogue that
// describes the models: the plug-in fills a table of these from the catalogue at start.
#include "engine/oscillators/OscillatorInterface.h"
#include "engine/oscillators/OscillatorType.h"

#include <array>
#include <memory>

namespace tormeldrizzek
{
class ResynthesisSourceFeed;

// Builds one oscillator of a model, prepared for the rate and block size; the caller owns it.
// Runs where the type is set or in prepare, never on the audio thread; it may allocate. `feed`
// may be null (a resynthesis oscillator then stays silent).
using OscillatorFactory = std::unique_ptr<OscillatorInterface> (*)(double sampleRate, int blockSize,
                                                                    ResynthesisSourceFeed* feed);

// One factory per type, indexed by OscillatorType; a null entry leaves the voices without an
// oscillator (silent).
using OscillatorFactories = std::array<OscillatorFactory, numOscillatorTypes>;

// The factories of the six built-in models.
std::unique_ptr<OscillatorInterface> makeClassicOscillator(double sampleRate, int blockSize, ResynthesisSourceFeed*);
std::unique_ptr<OscillatorInterface> makeGeometricOscillator(double sampleRate, int blockSize, ResynthesisSourceFeed*);
std::unique_ptr<OscillatorInterface> makeArithmeticOscillator(double sampleRate, int blockSize, ResynthesisSourceFeed*);
std::unique_ptr<OscillatorInterface> makeModulationOscillator(double sampleRate, int blockSize, ResynthesisSourceFeed*);
std::unique_ptr<OscillatorInterface> makeSplitStringOscillator(double sampleRate, int blockSize, ResynthesisSourceFeed*);
std::unique_ptr<OscillatorInterface> makeResynthesisOscillator(double sampleRate, int blockSize,
                                                               ResynthesisSourceFeed* feed);

} // namespace tormeldrizzek
