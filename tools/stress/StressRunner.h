#pragma once
// Drives one hosted instance of the instrument through random sequences of what hosts and users
// do to it, checking every output sample and that the state still reads back at the end.
#include "stress/StateMutator.h"
#include "testhost/HostedInstrument.h"

#include <cstdint>

namespace tormeldrizzek::stress
{
struct StressTotals
{
    std::int64_t sequences = 0, failed = 0;
    std::int64_t blocks = 0, samples = 0, nonFinite = 0, midiEvents = 0;
    std::int64_t parameterChanges = 0, typeChanges = 0, validRestores = 0, mutatedRestores = 0, randomRestores = 0,
                 roundTripFailures = 0, reprepares = 0;
};

class StressRunner
{
public:
    StressRunner(testhost::HostedInstrument& hostToUse, std::int64_t seed);

    // One sequence, reproducible from the seed and its index. True when every sample was finite
    // and the final state read back to the same block.
    bool runSequence(std::int64_t index, StressTotals& totals);

private:
    bool render(int blocks, bool storm, StressTotals& totals);
    void changeParameter(StressTotals& totals);
    int randomBlockSize();
    double randomSampleRate();
    bool stateRoundTrips();

    testhost::HostedInstrument& host;
    std::int64_t seed;
    juce::Random random;
    StateMutator mutator{ random };
    juce::Array<juce::MemoryBlock> savedStates;
    int blockSize = 512;
};
} // namespace tormeldrizzek::stress
