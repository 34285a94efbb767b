#pragma once
// Texts for the information card and the "Copy debug info" clipboard text.
#include <juce_core/juce_core.h>

namespace tormeldrizzek::buildInfo
{
// The product version, "2.2.0"; also the VST3 class version.
inline constexpr const char* versionNumber = "2.2.0";

// The short commit id this build was made from; empty outside a git checkout.
const char* commitId();

// "V2.2.0" followed by "+<commit>" when the commit id is known.
juce::String version();
juce::String versionFor(const juce::String& commit);

// "Designed by Halvek".
juce::String author();

// The operating system's name as the framework reports it.
juce::String os();

// "CPU: " and the detected features ("avx2", "fma3"), or "baseline" when neither.
juce::String cpu();
juce::String cpuFor(bool hasAvx2, bool hasFma3);

// Product, version, operating system and processor on three lines, no trailing line feed.
juce::String clipboardText();
} // namespace tormeldrizzek::buildInfo
