/*
 * Hosts one instrument through the framework's VST3 format: load picks the bundle's first plug-in
 * description, creates it and prepares it at the given rate and block size. render then drives it
 * block by block, sliding time-sorted events into the block that holds them. The state helpers
 * wrap and unwrap the framework's XML form of the plug-in state so a test can reach the
 * component's own block.
 */
#include "testhost/HostedInstrument.h"

namespace tormeldrizzek::testhost
{
std::unique_ptr<HostedInstrument> HostedInstrument::load(const juce::File& bundle, double rate, int block,
                                                         juce::String& error)
{
    if (!bundle.exists())
    {
        error = bundle.getFullPathName() + " does not exist.";
        return nullptr;
    }
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, bundle.getFullPathName());
    if (types.isEmpty())
    {
        error = "No plug-in classes found in " + bundle.getFullPathName();
        return nullptr;
    }
    juce::String createError;
    // Only the first description is used; any further classes in the bundle are ignored.
    auto plugin = format.createInstanceFromDescription(*types[0], rate, block, createError);
    if (plugin == nullptr)
    {
        error = "Could not create the instrument: " + createError;
        return nullptr;
    }
    std::unique_ptr<HostedInstrument> host(new HostedInstrument());
    host->instance = std::move(plugin);
    host->sampleRate = rate;
    host->blockSize = block;
    auto layout = host->instance->getBusesLayout();
    // The rate and block size are set before prepareToPlay, the order a host follows; reprepare
    // repeats the same order after releasing.
    host->instance->setRateAndBufferSizeDetails(rate, block);
    host->instance->prepareToPlay(rate, block);
    juce::ignoreUnused(layout);
    return host;
}

HostedInstrument::~HostedInstrument()
{
    if (instance != nullptr)
        instance->releaseResources();
}

void HostedInstrument::reprepare(double newSampleRate, int newBlockSize)
{
    instance->releaseResources();
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
    instance->setRateAndBufferSizeDetails(sampleRate, blockSize);
    instance->prepareToPlay(sampleRate, blockSize);
}

void HostedInstrument::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    instance->processBlock(buffer, midi);
}

juce::AudioBuffer<float> HostedInstrument::render(int numSamples, const std::vector<TimedMidi>& events)
{
    // At least two channels are rendered even for a plug-in with fewer outputs, so the result is
    // always stereo or wider.
    const int channels = juce::jmax(2, instance->getTotalNumOutputChannels());
    juce::AudioBuffer<float> out(channels, juce::jmax(0, numSamples));
    out.clear();
    juce::AudioBuffer<float> block(channels, blockSize);
    std::size_t next = 0;
    for (int pos = 0; pos < numSamples; pos += blockSize)
    {
        const int n = juce::jmin(blockSize, numSamples - pos);
        // The last block may be shorter; for 1200 samples at block 512 the blocks are 512, 512 and
        // 176, and avoidReallocating keeps the one allocation.
        block.setSize(channels, n, false, false, true);
        block.clear();
        juce::MidiBuffer midi;
        // Events must be sorted by sample: next only moves forward. An event at sample 600 with
        // block 512 lands in the second block at offset 88; events before sample 0 land at offset
        // 0 of the first block, and any at or past numSamples are never sent.
        while (next < events.size() && events[next].sample < pos + n)
        {
            midi.addEvent(events[next].message, juce::jmax(0, events[next].sample - pos));
            ++next;
        }
        instance->processBlock(block, midi);
        for (int c = 0; c < channels; ++c)
            out.copyFrom(c, pos, block, c, 0, n);
    }
    return out;
}

juce::MemoryBlock HostedInstrument::getState()
{
    juce::MemoryBlock state;
    instance->getStateInformation(state);
    return state;
}

void HostedInstrument::setState(const juce::MemoryBlock& state)
{
    instance->setStateInformation(state.getData(), (int) state.getSize());
}

void HostedInstrument::setState(const void* data, int size)
{
    instance->setStateInformation(data, size);
}

juce::MemoryBlock HostedInstrument::getComponentState()
{
    // The state is read as the framework's XML wrapper and the base64 text of its IComponent child
    // decoded; if it is not that XML or has no such child, the result is empty.
    const auto whole = getState();
    juce::MemoryBlock component;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(whole.getData(), (int) whole.getSize()))
        if (auto* child = xml->getChildByName("IComponent"))
            component.fromBase64Encoding(child->getAllSubText());
    return component;
}

void HostedInstrument::setComponentState(const juce::MemoryBlock& componentState)
{
    // The rebuilt wrapper holds only the IComponent child, so no controller state is handed back
    // with it.
    juce::XmlElement state("VST3PluginState");
    state.createNewChildElement("IComponent")->addTextElement(componentState.toBase64Encoding());
    juce::MemoryBlock whole;
    juce::AudioProcessor::copyXmlToBinary(state, whole);
    setState(whole);
}

juce::AudioProcessorParameter* HostedInstrument::parameterNamed(const juce::String& name) const
{
    // Returns the first parameter whose name, read up to 256 characters, matches exactly.
    for (auto* p : instance->getParameters())
        if (p->getName(256) == name)
            return p;
    return nullptr;
}

void prepareForHeadlessUse() {}
} // namespace tormeldrizzek::testhost
