// The stored analysis as it comes back from a state or preset (after base64). A block the
// decoder accepts must encode again and decode to the same analysis.
#include "resynthesis/ResynthesisCodec.h"

#include <cstdio>
#include <cstdlib>

namespace
{
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

bool same(const tormeldrizzek::ResynthesisAnalysis& a, const tormeldrizzek::ResynthesisAnalysis& b)
{
    return a.ratios == b.ratios && a.amplitudes == b.amplitudes && a.frameOffsets == b.frameOffsets && a.f0Hz == b.f0Hz
           && a.hopSeconds == b.hopSeconds && a.sampleRate == b.sampleRate;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tormeldrizzek;
    const juce::MemoryBlock blob(data, size);
    ResynthesisAnalysis analysis;
    juce::String error;
    if (!decodeResynthesisAnalysis(blob, analysis, error))
    {
        if (error.isEmpty() || !analysis.ratios.empty() || !analysis.frameOffsets.empty())
            fail("a refused block gave no sentence or left data behind");
        return 0;
    }
    const auto encoded = encodeResynthesisAnalysis(analysis);
    if (encoded.isEmpty())
        fail("an accepted analysis does not encode again");
    ResynthesisAnalysis again;
    if (!decodeResynthesisAnalysis(encoded, again, error) || !same(analysis, again))
        fail("an accepted analysis does not survive a second round trip");
    return 0;
}
