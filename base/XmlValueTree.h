#pragma once
// Turns XML from outside (a host's state block, a preset file, a stored setting) into a value
// tree. The framework's XML reader keeps every copy of an attribute that an element repeats,
// and its conversion carries all of them into the tree: the tree's readers then see the first
// copy while its XML writer keeps the last, so a state would save back something other than
// what it applied. Here each node keeps only the first copy, the one that is read.
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace tormeldrizzek
{
juce::ValueTree valueTreeFromXml(const juce::XmlElement& xml);
} // namespace tormeldrizzek
