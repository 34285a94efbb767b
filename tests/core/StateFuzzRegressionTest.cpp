// Host state blocks that once crashed the state fuzzer, restored as a host would.
#include "core/FuzzReplaySupport.h"

using namespace tormeldrizzek;
using namespace tormeldrizzek::testsupport;

TEST (StateFuzzRegression, KeptInputsRestoreRenderAndReadBack)
{
    const auto inputs = keptFuzzInputs ("state");
    ASSERT_FALSE (inputs.isEmpty());
    for (const auto& file : inputs)
    {
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data)) << file.getFileName();
        ASSERT_GT (data.getSize(), 0u);
        // The fuzz target's first byte: 0 for a raw block, else XML text to be wrapped.
        const auto* bytes = static_cast<const juce::uint8*> (data.getData());
        juce::MemoryBlock block;
        if (bytes[0] == 0)
        {
            block.append (bytes + 1, data.getSize() - 1);
        }
        else if (auto xml = juce::parseXML (juce::String::createStringFromData (bytes + 1, (int) data.getSize() - 1)))
        {
            juce::AudioProcessor::copyXmlToBinary (*xml, block);
        }

        FuzzReplay replay;
        replay.get().setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (replay.nonFiniteSamplesOfAChord(), 0) << file.getFileName();
        EXPECT_TRUE (replay.stateReadsBack()) << file.getFileName();
    }
}
