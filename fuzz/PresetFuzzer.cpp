// Preset documents as read from a user's presets folder: parsed, and when accepted applied to
// the processor the way a preset load applies its state, rendered and saved back.
#include "core/WellFormedUtf8.h"
#include "fuzz/FuzzSupport.h"
#include "presets/PresetFile.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace tormeldrizzek;
    if (size > 1 << 20)
        return -1;
    auto& h = fuzz::harness();
    h.startInput();

    // Text that is not well-formed UTF-8 never becomes a string here: the framework's string
    // type would read past its end (a file's bytes must be checked before they are decoded).
    if (! isWellFormedUtf8 (reinterpret_cast<const char*> (data), size))
        return -1;
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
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

    // What the preset manager writes back must read again. (Not necessarily as the same tree:
    // the framework's XML reader accepts malformed character references that no writer makes.)
    const auto written = presetFile::wrap (info.state, info.name, info.bank).toXmlString();
    PresetInfo again;
    if (! presetFile::parseXml (written, "Fuzzed", again, error))
        fuzz::fail ("a preset written from an accepted one does not read back");

    {
        const juce::ScopedLock lock (h.get().getStateLock());
        h.get().applyStateTree (info.state);
    }
    h.renderAndCheck();
    h.checkRoundTrip();
    return 0;
}
