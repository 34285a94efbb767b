#pragma once
// The state tree's identifiers and the id tables that turn the stored texts into the engine's
// choices. The tree is built and applied by the processor; presets carry it.
#include <juce_data_structures/juce_data_structures.h>

namespace tormeldrizzek
{
// The state format version this build writes.
inline constexpr int stateFormatVersion = 1;

extern const juce::Identifier stateRootType;          // "TormelDrizzek"
extern const juce::Identifier stateVersionPropertyId; // "version"
extern const juce::Identifier parameterStateId;       // "PARAM"
extern const juce::Identifier parameterIdPropertyId;  // "id"
extern const juce::Identifier parameterValuePropertyId; // "value"
extern const juce::Identifier filterStateId;          // "Filter"
extern const juce::Identifier filterTypeIdPropertyId; // "typeId"
extern const juce::Identifier oscillatorStateId;      // "Oscillator"
extern const juce::Identifier oscillatorTypeIdPropertyId; // "typeId"
extern const juce::Identifier classicWaveformIdPropertyId; // "waveformId"
extern const juce::Identifier qualityPropertyId;      // "quality"
extern const juce::Identifier resynthesisStateId;     // "Resynthesis"
extern const juce::Identifier tuningStateId;          // "Tuning"
extern const juce::Identifier tuningSourceIdPropertyId; // "sourceId"
extern const juce::Identifier sclTextPropertyId;      // "scl"
extern const juce::Identifier kbmTextPropertyId;      // "kbm"
extern const juce::Identifier kbmNamePropertyId;      // "kbmName"
extern const juce::Identifier currentPresetStateId;   // "CurrentPreset"

namespace stateIds
{
// Index to text: an index outside the table gives an empty text (the waveform is limited to
// 0..13 first; any tuning source other than 0 and 2 writes "scala").
juce::String filterTypeId (int filterType);
juce::String oscillatorTypeId (int oscillatorType);
juce::String classicWaveformId (int waveform);
juce::String tuningSourceId (int source);

// Text to index, case-sensitive: unknown texts fall back to 0 (filter, oscillator, waveform) or
// 1 (tuning source, scala); "karplus-strong" reads as Split String.
int filterTypeFromId (const juce::String& id);
int oscillatorTypeFromId (const juce::String& id);
int classicWaveformFromId (const juce::String& id);
int tuningSourceFromId (const juce::String& id);
} // namespace stateIds

// Whether the tree's type is the state root; logs "state tree has an unknown root: <type>"
// otherwise.
bool hasStateRoot (const juce::ValueTree& tree);
} // namespace tormeldrizzek
