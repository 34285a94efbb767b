#pragma once
// The preset document: a state tree wrapped with the preset's name, bank and format version,
// written as the framework's default XML text and read back with one sentence per failure.
// Message thread; nothing here touches shared state, throws or logs.
#include "presets/PresetInfo.h"

namespace tormeldrizzek::presetFile
{
// The preset tree: TormelDrizzekPreset { version, name, bank (only when not empty) } holding
// one `state` child with a deep copy of the state tree. The state is not checked.
juce::ValueTree wrap(const juce::ValueTree& state, const juce::String& name, const juce::String& bank);

// Writes the preset through a temporary file beside the target that then replaces it, so an
// earlier file is replaced whole or left alone. Creates missing parent folders.
bool save(const juce::ValueTree& state, const juce::String& name, const juce::String& bank, const juce::File& file,
          juce::String& error);

// Reads a preset from text; `fallbackName` names the preset in every message and becomes the
// name when the document has none. `info` is meaningful only when the result is true.
bool parseXml(const juce::String& xmlText, const juce::String& fallbackName, PresetInfo& info, juce::String& error);

// Reads a preset file (regular files only); the fallback name is the file name without extension.
bool parseFile(const juce::File& file, PresetInfo& info, juce::String& error);
} // namespace tormeldrizzek::presetFile
