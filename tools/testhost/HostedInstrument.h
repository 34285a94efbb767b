#pragma once
// A headless VST3 host for one instance of an instrument, built on the framework's own VST3
// hosting: what a DAW does, minus the window. Used by the end-to-end tests and td-testhost.
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace tormeldrizzek::testhost
{
struct TimedMidi
{
    int sample = 0; // absolute position from the start of the render
    juce::MidiMessage message;
};

class HostedInstrument
{
public:
    // Loads the bundle's first instrument class, prepared at the given rate and block size.
    // Returns null and sets error when the bundle cannot be loaded.
    static std::unique_ptr<HostedInstrument> load(const juce::File& bundle, double sampleRate, int blockSize,
                                                  juce::String& error);
    ~HostedInstrument();

    juce::AudioPluginInstance& plugin() noexcept { return *instance; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }

    // Releases and prepares again, as a host does when the rate or block size change.
    void reprepare(double newSampleRate, int newBlockSize);

    // Renders numSamples stereo samples in host-sized blocks, each event delivered in the block
    // that contains its sample at the exact offset.
    juce::AudioBuffer<float> render(int numSamples, const std::vector<TimedMidi>& events = {});

    // One process call with the given buffer and MIDI, exactly as passed.
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    // The host's whole state: the framework's wrapper of the component and controller states.
    juce::MemoryBlock getState();
    void setState(const juce::MemoryBlock& state);
    void setState(const void* data, int size);

    // The component's own state, as the instrument writes it into a project (its state block
    // followed by the VST3 wrapper's trailer), and the same handed back as a host restores it.
    juce::MemoryBlock getComponentState();
    void setComponentState(const juce::MemoryBlock& componentState);

    // The host-visible parameter with this name, or null.
    juce::AudioProcessorParameter* parameterNamed(const juce::String& name) const;

private:
    HostedInstrument() = default;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    double sampleRate = 48000.0;
    int blockSize = 512;
};

// Silences BadAtom and similar errors of a bare X server without a window manager, and lets the
// framework's X11 code run from several threads.
void prepareForHeadlessUse();
} // namespace tormeldrizzek::testhost
