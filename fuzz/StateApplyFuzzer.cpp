// The host's state block applied: what setStateInformation does with a block from a project
// file, then a render and a save that must read back to itself. Each input pays for the whole
// instrument, so this target runs from a small corpus; the reading alone is the state target.
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tormeldrizzek;
    const fuzz::PooledNameSweep sweep; // first, so that it runs when every other local is gone
    if (size < 1 || size > 1 << 20)
        return -1;
    const auto block = fuzz::hostBlockFromInput(data, size);
    const auto tree = fuzz::stateTreeOfBlock(block);
    if (!tree.hasType(stateRootType))
    {
        // Most mutated blocks are refused. A refused block must leave the processor untouched,
        // which the state generation shows; the instrument it leaves is then the starting one,
        // whose render and round trip are the same for every such block and are checked once.
        auto& h = fuzz::harness();
        static const bool startChecked = [&h] {
            h.startInput();
            h.renderAndCheck();
            h.checkRoundTrip();
            h.finishInput();
            return true;
        }();
        juce::ignoreUnused(startChecked);
        const auto generation = h.get().stateGeneration.load();
        h.get().setStateInformation(block.getData(), (int) block.getSize());
        if (h.get().stateGeneration.load() != generation)
            fuzz::fail("a block the reader refuses was applied");
        return 0;
    }
    auto& h = fuzz::harness(tree);
    h.startInput(tree);
    h.get().setStateInformation(block.getData(), (int) block.getSize());
    h.renderAndCheck();
    h.checkRoundTrip();
    h.finishInput();
    return 0;
}
