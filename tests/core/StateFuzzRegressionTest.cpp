// Host state blocks that once crashed the state fuzzer, restored as a host would.
#include "support/FuzzReplaySupport.h"

using namespace tormeldrizzek;
using namespace tormeldrizzek::testsupport;

TEST(StateFuzzRegression, KeptInputsRestoreRenderAndReadBack)
{
    const auto inputs = keptFuzzInputs("state");
    ASSERT_FALSE(inputs.isEmpty());
    for (const auto& file : inputs)
    {
        juce::MemoryBlock data;
        ASSERT_TRUE(file.loadFileAsData(data)) << file.getFileName();
        ASSERT_GT(data.getSize(), 0u);
        // As the fuzz target delivers it: after a first byte of 0 the raw block, else the text
        // inside the framework's wrapper (magic number, length, text, terminating zero).
        const auto* bytes = static_cast<const juce::uint8*>(data.getData());
        juce::MemoryBlock block;
        if (bytes[0] != 0)
        {
            const juce::uint32 magic = juce::ByteOrder::swapIfBigEndian((juce::uint32) 0x21324356);
            const juce::uint32 length = juce::ByteOrder::swapIfBigEndian((juce::uint32)(data.getSize() - 1));
            block.append(&magic, 4);
            block.append(&length, 4);
        }
        block.append(bytes + 1, data.getSize() - 1);
        if (bytes[0] != 0)
            block.append("", 1);

        FuzzReplay replay;
        replay.get().setStateInformation(block.getData(), (int) block.getSize());
        EXPECT_EQ(replay.nonFiniteSamplesOfAChord(), 0) << file.getFileName();
        EXPECT_TRUE(replay.stateReadsBack()) << file.getFileName();
    }
}
