#pragma once
// Makes the state blocks a stress run restores: a saved block with its oscillator and filter
// types changed, a saved block damaged at the XML level (odd values, missing, extra and
// duplicated nodes, broken tuning texts) or at the byte level, and blocks of random bytes.
#include <juce_audio_processors/juce_audio_processors.h>

namespace tormeldrizzek::stress
{
class StateMutator
{
public:
    explicit StateMutator(juce::Random& randomToUse) : random(randomToUse) {}

    // The saved state with the oscillator type, waveform, quality and filter type set at random
    // (known ids mostly, now and then an unknown one). An unreadable block is returned as is.
    juce::MemoryBlock withRandomTypes(const juce::MemoryBlock& state);
    // One to eight XML-level changes, then now and then a few flipped bytes of the block.
    juce::MemoryBlock mutated(const juce::MemoryBlock& state);
    // Random bytes, with the framework's state header in front half of the time.
    juce::MemoryBlock randomBlock();

private:
    void mutateOnce(juce::XmlElement& root);
    juce::String oddValue();
    juce::XmlElement* randomElement(juce::XmlElement& root);
    static juce::MemoryBlock toBlock(const juce::XmlElement& xml);

    juce::Random& random;
};
} // namespace tormeldrizzek::stress
