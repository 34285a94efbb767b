#pragma once
// Just enough of a processor to own a parameter tree, so tests see parameters in the order and form
// a host sees them: the product's layout by default, or a small one of the test's own.
#include "core/PluginParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>

namespace tormeldrizzek::testsupport
{
class TreeHost : public juce::AudioProcessor
{
public:
    explicit TreeHost(juce::AudioProcessorValueTreeState::ParameterLayout layout = createParameterLayout())
        : tree(*this, nullptr, "TormelDrizzek", std::move(layout))
    {
    }

    const juce::String getName() const override { return "TreeHost"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

    juce::RangedAudioParameter& parameter(const juce::String& id)
    {
        auto* p = tree.getParameter(id);
        jassert(p != nullptr);
        return *p;
    }
    float value(const juce::String& id) { return tree.getRawParameterValue(id)->load(); }
    // As the host would move it: through the normalised value, with notification.
    void setValue(const juce::String& id, float plainValue)
    {
        auto& p = parameter(id);
        p.setValueNotifyingHost(p.convertTo0to1(plainValue));
    }

    juce::AudioProcessorValueTreeState tree;
};
} // namespace tormeldrizzek::testsupport
