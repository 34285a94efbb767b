// Preset documents applied: an accepted preset's state goes into the processor the way a
// preset load applies it, is rendered and saved back. Each input pays for the whole
// instrument, so this target runs from a small corpus; the reading alone is the preset target.
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tormeldrizzek;
    const fuzz::PooledNameSweep sweep; // first, so that it runs when every other local is gone
    if (size > 1 << 20)
        return -1;
    PresetInfo info;
    if (!fuzz::parsePresetInput(data, size, info))
        return 0;

    auto& h = fuzz::harness(info.state);
    h.startInput(info.state);
    {
        const juce::ScopedLock lock(h.get().getStateLock());
        h.get().applyStateTree(info.state);
    }
    h.renderAndCheck();
    h.checkRoundTrip();
    h.finishInput();
    return 0;
}
