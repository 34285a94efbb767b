#pragma once
// Shared pieces of the oscillator-panel and resynthesis-page tests: recording fakes of the two
// control interfaces the panel uses, and a real processor (for its parameter tree) whose
// settings and presets folders are isolated temporary folders.
#include "editor/ComponentSearch.h"
#include "core/ControlInterfaces.h"
#include "core/PluginProcessor.h"
#include "support/ComponentPixels.h"
#include "support/ProcessorTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tormeldrizzek::moduletest
{
class FakeModuleControls : public ModuleControls
{
public:
    OscillatorType getOscillatorType() const override { return type; }
    void setOscillatorType(OscillatorType newType) override
    {
        typeCalls.push_back(newType);
        type = newType;
    }
    int getClassicWaveform() const override { return waveform; }
    void setClassicWaveform(int index) override
    {
        events.add("waveform " + juce::String(index));
        waveform = index;
    }
    int getQuality() const override { return 512; }
    void setQuality(int) override {}

    OscillatorType type = OscillatorType::classic;
    int waveform = 0;
    std::vector<OscillatorType> typeCalls;
    // Calls in order, shared with the test's own callbacks to check sequences.
    juce::StringArray events;
};

class FakeResynthesisControls : public ResynthesisControls
{
public:
    ResynthesisManager::Status getResynthesisStatus() const override { return status; }
    bool loadResynthesisFile(const juce::File& file, juce::String& error) override
    {
        loads.push_back(file);
        error = loadError;
        return loadError.isEmpty();
    }
    void setResynthesisFftSize(int size) override { fftSizes.push_back(size); }
    void setResynthesisWindow(ResynthesisWindow window) override { windows.push_back(window); }
    void setResynthesisRootHz(double hz) override { roots.push_back(hz); }

    ResynthesisManager::Status status;
    juce::String loadError; // empty: loads succeed
    std::vector<juce::File> loads;
    std::vector<int> fftSizes;
    std::vector<ResynthesisWindow> windows;
    std::vector<double> roots;
};

// A status with an analysis held and nothing running.
inline ResynthesisManager::Status readyStatus()
{
    ResynthesisManager::Status s;
    s.state = ResynthesisState::ready;
    s.text = "Ready: tine.wav";
    s.hasAnalysis = true;
    s.sourceAvailable = true;
    s.rootHz = 440.0;
    s.f0Hz = 440.0;
    return s;
}

// The framework, then a processor whose settings and presets live in temporary folders.
struct ProcessorWithTree
{
    juce::ScopedJuceInitialiser_GUI gui;
    testsupport::IsolatedSettings settings;
    TormelDrizzekProcessor processor;

    juce::AudioProcessorValueTreeState& tree() { return processor.getParameterTree(); }
    juce::RangedAudioParameter& parameter(const juce::String& id) { return *tree().getParameter(id); }
    float value(const juce::String& id) { return tree().getRawParameterValue(id)->load(); }
};

using tormeldrizzek::descendantsOf;

using testsupport::rendersSomething;

inline juce::StringArray itemTexts(const juce::ComboBox& combo)
{
    juce::StringArray texts;
    for (int i = 0; i < combo.getNumItems(); ++i)
        texts.add(combo.getItemText(i));
    return texts;
}

inline std::vector<int> itemIds(const juce::ComboBox& combo)
{
    std::vector<int> ids;
    for (int i = 0; i < combo.getNumItems(); ++i)
        ids.push_back(combo.getItemId(i));
    return ids;
}
} // namespace tormeldrizzek::moduletest
