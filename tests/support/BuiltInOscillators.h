#pragma once
// The six built-in models by type, as the plug-in hands them to the voice manager from its
// catalogue; for engine tests, which do not link the catalogue.
#include "engine/oscillators/OscillatorFactory.h"

namespace tormeldrizzek::testsupport
{
inline constexpr OscillatorFactories builtInOscillators {
    makeClassicOscillator, makeGeometricOscillator, makeArithmeticOscillator,
    makeModulationOscillator, makeSplitStringOscillator, makeResynthesisOscillator,
};
} // namespace tormeldrizzek::testsupport
