// Preset documents as read from a user's presets folder: parsed, and when accepted applied to
// the processor the way a preset load applies its state, rendered and saved back.
#include "fuzz/FuzzSupport.h"
#include "presets/PresetFile.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace tormeldrizzek;
    if (size > 1 << 20)
        return -1;
    auto& h = fuzz::harness();
    h.startInput();

    const auto text = juce::String::createStringFromData (data, (int) size);
    PresetInfo info;
    juce::String error;
    const bool ok = presetFile::parseXml (text, "Fuzzed", info, error);
    if (! ok)
    {
        if (error.isEmpty())
            fuzz::fail ("a refused preset gave no sentence");
        return 0;
    }
    if (! info.state.hasType (stateRootType))
        fuzz::fail ("an accepted preset holds no state tree");

    // What the preset manager writes back must read as the same preset.
    const auto written = presetFile::wrap (info.state, info.name, info.bank).toXmlString();
    PresetInfo again;
    if (! presetFile::parseXml (written, "Fuzzed", again, error))
        fuzz::fail ("a preset written from an accepted one does not read back");
    if (! again.state.isEquivalentTo (info.state))
        fuzz::fail ("a preset written from an accepted one reads back as another state");

    {
        const juce::ScopedLock lock (h.get().getStateLock());
        h.get().applyStateTree (info.state);
    }
    h.renderAndCheck();
    h.checkRoundTrip();
    return 0;
}
