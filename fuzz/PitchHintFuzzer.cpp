// File names of dropped samples (any UTF-8, paths included).
#include "resynthesis/ResynthesisLimits.h"
#include "resynthesis/ResynthesisPitchHint.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tormeldrizzek;
    const auto name = juce::String::fromUTF8(reinterpret_cast<const char*>(data), (int) size);
    const auto hint = pitchHintFromName(name);
    // A found hint must fall within the resynthesis root range and name a MIDI note from 0 to 127;
    // a missing one must carry exactly 0 Hz and note -1.
    const bool consistent = hint.found ? (hint.hz >= resynthesisLowestRootHz && hint.hz <= resynthesisHighestRootHz
                                          && hint.midiNote >= 0 && hint.midiNote <= 127)
                                       : (hint.hz == 0.0 && hint.midiNote == -1);
    if (!consistent)
    {
        // The three fields go to stderr before the abort, so the fuzzer's crash report shows which
        // hint broke the rule.
        std::fprintf(stderr, "fuzz check failed: hint %d %f %d\n", (int) hint.found, hint.hz, hint.midiNote);
        std::abort();
    }
    return 0;
}
