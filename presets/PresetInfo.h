#pragma once
// What reading a preset document yields.
#include <juce_data_structures/juce_data_structures.h>

namespace tormeldrizzek
{
// The format version written into every preset. Readers accept any version; a newer one only
// earns the user a warning after loading.
inline constexpr int presetFormatVersion = 1;

struct PresetInfo
{
    juce::ValueTree state; // of type TormelDrizzek after a successful read
    juce::String name;     // the document's name, or the fallback name when it has none
    juce::String bank;     // empty when the document names no bank
    int version = 0;       // 0 when missing or not a number
};
} // namespace tormeldrizzek
