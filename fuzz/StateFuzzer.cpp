// The host's state block as read, without applying it: the block check, the framework's XML
// reader, the conversion to a state tree and the completion of its parameter values, all of
// which setStateInformation runs before it touches the engine (applying is the state_apply
// target). A completed tree must hold every parameter once, inside its range, and its text
// must read back to the same text.
#include "base/XmlValueTree.h"
#include "fuzz/FuzzSupport.h"

#include <cmath>

namespace
{
using namespace tormeldrizzek;

juce::ValueTree treeFromText(const juce::String& text)
{
    if (auto xml = juce::parseXML(text))
        return valueTreeFromXml(*xml);
    return {};
}

void checkCompleted(const juce::ValueTree& state, const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    for (auto* p : parameters)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p);
        if (ranged == nullptr)
            continue;
        const auto child = state.getChildWithProperty(parameterIdPropertyId, ranged->getParameterID());
        if (!child.isValid() || !child.hasProperty(parameterValuePropertyId))
            fuzz::fail("a completed state lacks a parameter value");
        const double value = child[parameterValuePropertyId];
        const auto range = ranged->getNormalisableRange();
        if (!std::isfinite(value) || value < range.start || value > range.end)
            fuzz::fail("a completed state holds a parameter value outside its range");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 20)
        return -1;
    // The processor is only asked for its parameter list; it is never prepared here.
    auto& processor = fuzz::harness().get();
    const auto block = fuzz::hostBlockFromInput(data, size);
    if (!isReadableStateBlock(block.getData(), (int) block.getSize()))
        return 0;
    const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize());
    if (xml == nullptr || !xml->hasTagName(stateRootType.toString()))
        return 0;
    const auto tree = valueTreeFromXml(*xml);
    if (!tree.hasType(stateRootType))
        return 0;

    auto completed = tree.createCopy();
    completeParameterValues(completed, processor.getParameters());
    checkCompleted(completed, processor.getParameters());

    // What a save writes of this tree reads back, and writes the same text again.
    const auto text = completed.toXmlString();
    const auto again = treeFromText(text);
    if (!again.isValid() || again.toXmlString() != text)
        fuzz::fail("a state tree's text does not read back to itself");
    return 0;
}
