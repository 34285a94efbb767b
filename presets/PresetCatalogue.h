#pragma once
// The two halves of a catalogue scan: the factory side from a resource table and the user side
// from the presets folder, each sorted for the preset menu, numbers in names by value. Message
// thread; reads the disk but no member of the manager.
#include "presets/PresetManager.h"

namespace tormeldrizzek::presetCatalogue
{
// The "Factory" node: presets without a bank by name, then one node per bank in the exact
// (case-sensitive) order of the bank texts, each bank's presets by name. Resources that are
// missing, empty or do not parse are left out.
PresetManager::Entry factoryNode(const FactoryPresetTable& table);

// The "User" node: the *.xml files of the presets folder by file name, then one node per
// sub-folder holding presets, by folder name. Nothing deeper is listed; no file is opened.
PresetManager::Entry userNode(const juce::File& presetsFolder);

// Appends one user preset node per *.xml file of `folder`, sorted by file name.
void addUserEntries(const juce::File& folder, PresetManager::Entry& node);
} // namespace tormeldrizzek::presetCatalogue
