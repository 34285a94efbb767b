#include "engine/oscillators/OscillatorFactory.h"

#include "engine/oscillators/ArithmeticOscillator.h"
#include "engine/oscillators/ClassicOscillator.h"
#include "engine/oscillators/GeometricOscillator.h"
#include "engine/oscillators/ModOscillator.h"
#include "engine/oscillators/ResynthesisOscillator.h"
#include "engine/oscillators/SplitStringOscillator.h"

namespace tormeldrizzek
{
namespace
{
// Every model's prepare sizes it for the block and, for the additive models, sets the
// renderer's rate, sizes the overtone effects and builds a fresh series, so the new oscillator
// can sound in the very next block.
template <typename Model, typename... Arguments>
std::unique_ptr<OscillatorInterface> makePrepared(double sampleRate, int blockSize, Arguments... arguments)
{
    auto oscillator = std::make_unique<Model>(arguments...);
    oscillator->prepare(sampleRate, blockSize);
    return oscillator;
}

std::unique_ptr<OscillatorInterface> makeClassicOscillator(double sampleRate, int blockSize, ResynthesisSourceFeed*)
{
    return makePrepared<ClassicOscillator>(sampleRate, blockSize);
}

std::unique_ptr<OscillatorInterface> makeGeometricOscillator(double sampleRate, int blockSize, ResynthesisSourceFeed*)
{
    return makePrepared<GeometricOscillator>(sampleRate, blockSize);
}

std::unique_ptr<OscillatorInterface> makeArithmeticOscillator(double sampleRate, int blockSize, ResynthesisSourceFeed*)
{
    return makePrepared<ArithmeticOscillator>(sampleRate, blockSize);
}

std::unique_ptr<OscillatorInterface> makeModulationOscillator(double sampleRate, int blockSize, ResynthesisSourceFeed*)
{
    return makePrepared<ModOscillator>(sampleRate, blockSize);
}

// Each string gets its own clock-seeded noise source, so voices plucked together differ.
std::unique_ptr<OscillatorInterface> makeSplitStringOscillator(double sampleRate, int blockSize, ResynthesisSourceFeed*)
{
    return makePrepared<SplitStringOscillator>(sampleRate, blockSize);
}

// Each resynthesis voice reads the feed at the start of every block.
std::unique_ptr<OscillatorInterface> makeResynthesisOscillator(double sampleRate, int blockSize,
                                                               ResynthesisSourceFeed* feed)
{
    return makePrepared<ResynthesisOscillator>(sampleRate, blockSize, feed);
}
} // namespace

const OscillatorFactories builtInOscillatorFactories{
    makeClassicOscillator,    makeGeometricOscillator,   makeArithmeticOscillator,
    makeModulationOscillator, makeSplitStringOscillator, makeResynthesisOscillator,
};

} // namespace tormeldrizzek
