/*
 * Runs random sequences against one hosted instance: each sequence reseeds the shared
 * juce::Random, reprepares the host, then mixes parameter changes, state restores from a growing
 * pool of saved states (passed through StateMutator), reprepares and rendered blocks. render
 * checks every output sample for non-finite values, and a closing round trip checks that the state
 * reads back unchanged. Counts of everything done land in the caller's StressTotals.
 */
#include "stress/StressRunner.h"

#include <cmath>

namespace tormeldrizzek::stress
{
StressRunner::StressRunner(testhost::HostedInstrument& hostToUse, std::int64_t seedToUse)
    : host(hostToUse),
      seed(seedToUse)
{
    // Seeding the pool with the starting state keeps it non-empty, which the random indexing in
    // runSequence relies on.
    savedStates.add(host.getState());
}

int StressRunner::randomBlockSize()
{
    // Small and odd sizes as often as large ones; 0 and the 8192 limit now and then.
    switch (random.nextInt(8))
    {
        case 0:
            return 0;
        case 1:
            return 8192;
        case 2:
            return 1 + random.nextInt(16);
        default:
            // Cases 3 to 7, five in eight: a size spread evenly in log2 over 1 to 8192; e.g. a
            // draw of 0.5 gives 2^6.5, about 90.5, rounded to 91.
            return (int) std::lround(std::exp2(random.nextDouble() * 13.0));
    }
}

double StressRunner::randomSampleRate()
{
    static const double common[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    // Half the time one of the seven common rates, otherwise any rate between them.
    if (random.nextBool())
        return common[random.nextInt(7)];
    return 22050.0 + random.nextDouble() * (192000.0 - 22050.0);
}

void StressRunner::changeParameter(StressTotals& totals)
{
    const auto& parameters = host.plugin().getParameters();
    if (parameters.isEmpty())
        return;
    auto* p = parameters[random.nextInt(parameters.size())];
    const int kind = random.nextInt(4);
    // The ends of the range as often as the inside: that is where formulas break.
    p->setValueNotifyingHost(kind == 0 ? 0.0f : kind == 1 ? 1.0f : random.nextFloat());
    ++totals.parameterChanges;
}

bool StressRunner::render(int blocks, bool storm, StressTotals& totals)
{
    bool finite = true;
    // At least two channels are rendered even when the instance reports fewer.
    const int channels = juce::jmax(2, host.plugin().getTotalNumOutputChannels());
    for (int b = 0; b < blocks; ++b)
    {
        // A host may hand over any size up to the prepared one.
        const int n = blockSize == 0 ? 0 : (random.nextInt(4) == 0 ? random.nextInt(blockSize + 1) : blockSize);
        juce::AudioBuffer<float> buffer(channels, n);
        // Cleared so any non-finite sample found afterwards came from the instance.
        buffer.clear();
        juce::MidiBuffer midi;
        // A storm sends 0 to 63 events per block; a quiet block sends one event a third of the
        // time.
        const int events = storm ? random.nextInt(64) : (random.nextInt(3) == 0 ? 1 : 0);
        for (int e = 0; e < events; ++e)
        {
            const int channel = 1 + random.nextInt(16);
            // With an empty buffer every event sits at sample 0.
            const int at = n > 0 ? random.nextInt(n) : 0;
            juce::MidiMessage m;
            switch (random.nextInt(8))
            {
                case 0:
                case 1:
                    // Velocity may be 0, which MIDI reads as a note-off.
                    m = juce::MidiMessage::noteOn(channel, random.nextInt(128), (juce::uint8) random.nextInt(128));
                    break;
                case 2:
                case 3:
                    m = juce::MidiMessage::noteOff(channel, random.nextInt(128), (juce::uint8) random.nextInt(128));
                    break;
                case 4:
                    m = juce::MidiMessage::pitchWheel(channel, random.nextInt(16384));
                    break;
                case 5:
                    m = juce::MidiMessage::controllerEvent(channel, random.nextInt(128), random.nextInt(128));
                    break;
                case 6:
                    // Controller 64 fully down or fully up.
                    m = juce::MidiMessage::controllerEvent(channel, 64, random.nextBool() ? 127 : 0);
                    break;
                default:
                    m = random.nextBool() ? juce::MidiMessage::allNotesOff(channel)
                                          : juce::MidiMessage::channelPressureChange(channel, random.nextInt(128));
                    break;
            }
            midi.addEvent(m, at);
        }
        totals.midiEvents += events;
        host.processBlock(buffer, midi);
        ++totals.blocks;
        // Counts channel samples, the same ones the loop below checks.
        totals.samples += (std::int64_t) n * channels;
        for (int c = 0; c < channels; ++c)
        {
            const float* data = buffer.getReadPointer(c);
            for (int i = 0; i < n; ++i)
                if (!std::isfinite(data[i]))
                {
                    // Every bad sample is counted; rendering carries on so the totals show how
                    // widespread it was.
                    ++totals.nonFinite;
                    finite = false;
                }
        }
    }
    return finite;
}

bool StressRunner::stateRoundTrips()
{
    const auto first = host.getState();
    host.setState(first);
    // A byte-for-byte comparison, so the restore must give back exactly the state it read.
    return host.getState() == first;
}

bool StressRunner::runSequence(std::int64_t index, StressTotals& totals)
{
    // The multiplier keeps each index's seed apart from the next one's.
    random.setSeed(seed * 1000003 + index);
    bool ok = true;

    blockSize = randomBlockSize();
    // A zero block size is still prepared as 1; render then sends empty buffers.
    host.reprepare(randomSampleRate(), juce::jmax(1, blockSize));
    ++totals.reprepares;

    for (int steps = 4 + random.nextInt(12); --steps >= 0;)
    {
        // Out of ten draws: three quiet renders (cases 7 to 9) and one for each other case.
        switch (random.nextInt(10))
        {
            case 0:
                for (int k = 1 + random.nextInt(6); --k >= 0;)
                    changeParameter(totals);
                break;
            case 1:
                host.setState(mutator.withRandomTypes(savedStates[random.nextInt(savedStates.size())]));
                ++totals.typeChanges;
                break;
            case 2:
                host.setState(savedStates[random.nextInt(savedStates.size())]);
                ++totals.validRestores;
                break;
            case 3:
                host.setState(mutator.mutated(savedStates[random.nextInt(savedStates.size())]));
                ++totals.mutatedRestores;
                break;
            case 4:
            {
                const auto block = mutator.randomBlock();
                host.setState(block.getData(), (int) block.getSize());
                ++totals.randomRestores;
                break;
            }
            case 5:
                // render comes first in the expression so it runs even after an earlier failure;
                // ok && render would skip it.
                ok = render(1 + random.nextInt(8), true, totals) && ok;
                break;
            case 6:
                // The host changes rate and block size while notes may be sounding.
                blockSize = randomBlockSize();
                host.reprepare(randomSampleRate(), juce::jmax(1, blockSize));
                ++totals.reprepares;
                break;
            default:
                ok = render(1 + random.nextInt(4), false, totals) && ok;
                break;
        }
    }
    // Two quiet blocks after the last step, so output is checked after whatever the final step
    // did.
    ok = render(2, false, totals) && ok;

    if (!stateRoundTrips())
    {
        ++totals.roundTripFailures;
        ok = false;
    }
    // A handful of the states reached become starting points of later sequences.
    if (savedStates.size() < 64 && random.nextInt(8) == 0)
        savedStates.add(host.getState());

    ++totals.sequences;
    if (!ok)
        ++totals.failed;
    return ok;
}
} // namespace tormeldrizzek::stress
