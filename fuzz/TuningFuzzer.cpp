// Scala scale and keyboard-mapping texts, as loaded from .scl and .kbm files or restored from
// a state: the input is the scale text, a zero byte, then the mapping text (the built-in
// mapping when there is no zero byte; an empty text is the built-in one). Every accepted
// tuning must give playable frequencies.
#include "engine/tuning/TuningManager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using tormeldrizzek::TuningManager;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find('\0');
    std::string scl = input.substr(0, split);
    std::string kbm =
        split == std::string::npos ? std::string(TuningManager::builtInMappingText) : input.substr(split + 1);
    // An empty text keeps what the manager last loaded; with one manager for the whole run that
    // would make an input depend on the ones before it, so it stands for what a new manager
    // holds, the built-in text.
    if (scl.empty())
        scl = TuningManager::builtInScaleText;
    if (kbm.empty())
        kbm = TuningManager::builtInMappingText;

    // One manager for the run: building one computes the built-in tuning's tables, which cost
    // more than most inputs.
    static auto* shared = new TuningManager();
    auto& manager = *shared;
    std::string error;
    if (!manager.loadScaleFromText(scl, kbm, error, {}))
    {
        if (error.empty())
            fail("a refused tuning gave no sentence");
        return 0;
    }
    for (int note = 0; note < 128; ++note)
    {
        const double hz = manager.frequencyForNote(note);
        if (!(hz > 0.0) || !std::isfinite(hz))
            fail("an accepted tuning gives a note no playable frequency");
        for (int steps : { -64, -1, 1, 12, 64 })
            if (!std::isfinite(manager.stepRatioForNote(note, steps)))
                fail("an accepted tuning gives a bend ratio that is not finite");
    }
    return 0;
}
