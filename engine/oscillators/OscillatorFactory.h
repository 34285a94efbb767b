#pragma once
// How the voice manager gets an oscillator for a type: a table of factories by type, which
// its owner hands it at start (the plug-in hands the built-in one; tests may hand their own).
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

// The six built-in models by type.
extern const OscillatorFactories builtInOscillatorFactories;

} // namespace tormeldrizzek
