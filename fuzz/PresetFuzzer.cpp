// Preset documents as read from a user's presets folder: parsed, checked and written back,
// without the processor (applying them is the preset_apply target).
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return -1;
    tormeldrizzek::PresetInfo info;
    tormeldrizzek::fuzz::parsePresetInput(data, size, info);
    return 0;
}
