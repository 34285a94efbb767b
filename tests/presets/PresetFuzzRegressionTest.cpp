// Preset documents that once crashed the preset fuzzer, read and applied as a preset load does.
#include "support/FuzzReplaySupport.h"
#include "presets/PresetFile.h"

using namespace tormeldrizzek;
using namespace tormeldrizzek::testsupport;

TEST(PresetFuzzRegression, KeptInputsReadApplyRenderAndReadBack)
{
    // An empty input set fails at once, so the loop cannot pass by running zero times.
    const auto inputs = keptFuzzInputs("preset");
    ASSERT_FALSE(inputs.isEmpty());
    for (const auto& file : inputs)
    {
        PresetInfo info;
        juce::String error;
        // A new replay object on each pass of the loop, so every input starts from its own
        // instance.
        FuzzReplay replay;
        if (presetFile::parseFile(file, info, error))
        {
            const juce::ScopedLock lock(replay.get().getStateLock());
            EXPECT_TRUE(replay.get().applyStateTree(info.state)) << file.getFileName();
        }
        else
        {
            // A refused document must still say why; a parse failure with empty error text fails.
            EXPECT_TRUE(error.isNotEmpty()) << file.getFileName();
        }
        // Whether parsed or refused, the instance must render only finite samples and read its
        // state back.
        EXPECT_EQ(replay.nonFiniteSamplesOfAChord(), 0) << file.getFileName();
        EXPECT_TRUE(replay.stateReadsBack()) << file.getFileName();
    }
}
