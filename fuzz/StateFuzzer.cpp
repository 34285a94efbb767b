// The host's state block: what setStateInformation receives from a project file. The first
// byte picks how the rest is delivered: 0 as the raw block, anything else as XML text inside
// the framework's binary wrapper (magic, length, text), which is how a real block looks and
// lets the fuzzer reach the state tree instead of stopping at the wrapper check.
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace tormeldrizzek;
    if (size < 1 || size > 1 << 20)
        return -1;
    auto& h = fuzz::harness();
    h.startInput();

    juce::MemoryBlock block;
    if (data[0] == 0)
    {
        block.append (data + 1, size - 1);
    }
    else
    {
        // The framework's wrapper: a 32-bit magic number and the text length, little-endian,
        // then the UTF-8 text with its terminating zero.
        const juce::uint32 magic = 0x21324356, length = (juce::uint32) (size - 1);
        block.append (&magic, 4);
        block.append (&length, 4);
        block.append (data + 1, size - 1);
        block.append ("", 1);
    }
    h.get().setStateInformation (block.getData(), (int) block.getSize());
    h.renderAndCheck();
    h.checkRoundTrip();
    return 0;
}
