#include "base/XmlValueTree.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace tormeldrizzek
{
namespace
{
const juce::String binaryPrefix{ "base64:" };

// The framework reads a binary attribute as "<size>.<text>" and reserves the stated size before
// it reads the text, filling what the text lacks with zeros: a size of a billion took a gigabyte
// (copied again by every tree copy on the way in), a negative one threw out of the host's call.
// A stated size the text cannot fill keeps only the first of those zeros: the block is no larger
// than the document, and its reader still sees that it does not hold what it claims.
juce::String withCarriedSize(const juce::String& value)
{
    // Text without a size the framework kept as text, so that the block went missing without a
    // word; it is read as text whose size it cannot fill.
    const int dot = value.indexOfChar('.');
    const auto body = dot < 0 ? value : value.substring(dot + 1);
    const juce::int64 carried = (juce::int64) body.length() * 6 / 8;
    const auto statedText = dot < 0 ? juce::String() : value.substring(0, dot);
    // Plain digits only, few enough that no reader of them overflows.
    if (statedText.isNotEmpty() && statedText.length() <= 10 && statedText.containsOnly("0123456789")
        && statedText.getLargeIntValue() <= carried)
        return value;
    return juce::String(carried + 1) + "." + body;
}

// Null when every binary attribute's stated size fits its text, else a copy with them mended.
std::unique_ptr<juce::XmlElement> withBinarySizesMended(const juce::XmlElement& xml)
{
    auto needsMending = [](const juce::XmlElement& element) {
        for (int i = 0; i < element.getNumAttributes(); ++i)
            if (element.getAttributeName(i).startsWith(binaryPrefix)
                && withCarriedSize(element.getAttributeValue(i)) != element.getAttributeValue(i))
                return true;
        return false;
    };
    // Depth-first over the document without recursion: a refused nesting never reaches here,
    // but the walk need not rely on it.
    std::vector<const juce::XmlElement*> pending{ &xml };
    bool needed = false;
    while (!pending.empty() && !needed)
    {
        const auto* element = pending.back();
        pending.pop_back();
        needed = needsMending(*element);
        for (const auto* child : element->getChildIterator())
            pending.push_back(child);
    }
    if (!needed)
        return nullptr;

    auto copy = std::make_unique<juce::XmlElement>(xml);
    std::vector<juce::XmlElement*> toMend{ copy.get() };
    while (!toMend.empty())
    {
        auto* element = toMend.back();
        toMend.pop_back();
        // Rebuilt by name, so a repeated attribute keeps its first copy, the one that is read.
        std::vector<std::pair<juce::String, juce::String>> attributes;
        for (int i = 0; i < element->getNumAttributes(); ++i)
        {
            const auto name = element->getAttributeName(i);
            const auto value = element->getAttributeValue(i);
            if (std::none_of(attributes.begin(), attributes.end(), [&](const auto& a) { return a.first == name; }))
                attributes.emplace_back(name, name.startsWith(binaryPrefix) ? withCarriedSize(value) : value);
        }
        element->removeAllAttributes();
        for (const auto& [name, value] : attributes)
            element->setAttribute(name, value);
        for (auto* child : element->getChildIterator())
            toMend.push_back(child);
    }
    return copy;
}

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
    const auto mended = withBinarySizesMended(xml);
    auto tree = juce::ValueTree::fromXml(mended != nullptr ? *mended : xml);
    if (tree.isValid())
        keepFirstOfRepeatedProperties(tree);
    return tree;
}
} // namespace tormeldrizzek
