#include "base/XmlValueTree.h"

namespace tormeldrizzek
{
namespace
{
void keepFirstOfRepeatedProperties(juce::ValueTree node)
{
    const int count = node.getNumProperties();
    juce::NamedValueSet firsts;
    for (int i = 0; i < count; ++i)
    {
        const auto name = node.getPropertyName(i);
        if (!firsts.contains(name))
            firsts.set(name, node.getProperty(name)); // the first copy, as readers see it
    }

    if (firsts.size() != count)
    {
        node.removeAllProperties(nullptr);
        for (const auto& property : firsts)
            node.setProperty(property.name, property.value, nullptr);
    }

    for (auto child : node)
        keepFirstOfRepeatedProperties(child);
}
} // namespace

juce::ValueTree valueTreeFromXml(const juce::XmlElement& xml)
{
    auto tree = juce::ValueTree::fromXml(xml);
    if (tree.isValid())
        keepFirstOfRepeatedProperties(tree);
    return tree;
}
} // namespace tormeldrizzek
