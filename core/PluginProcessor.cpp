#include "core/PluginProcessor.h"

#include "core/Diagnostics.h"
#include "core/SettingsFile.h"

namespace tormeldrizzek
{
namespace
{
float parameterValue (const juce::AudioProcessorValueTreeState& tree, const char* id, float fallback)
{
    if (auto* value = tree.getRawParameterValue (id))
        return value->load (std::memory_order_relaxed);
    return fallback;
}

// Choice and step parameters are rounded half to even, as the framework's own rounding does.
int roundHalfEven (float v) { return (int) std::nearbyint (v); }
} // namespace

TormelDrizzekProcessor::TormelDrizzekProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterTree (*this, nullptr, "TormelDrizzek", juce::AudioProcessorValueTreeState::ParameterLayout {})
{
    readSettings();
}

TormelDrizzekProcessor::~TormelDrizzekProcessor() = default;

void TormelDrizzekProcessor::readSettings()
{
    juce::String defaultPresetText;
    {
        juce::PropertiesFile settings (settingsFile::options (true));
        defaultPresetText = settings.getValue ("defaultPreset", {});
    }
    juce::ValueTree startupChoice;
    if (defaultPresetText.isNotEmpty())
    {
        if (auto xml = juce::parseXML (defaultPresetText))
            startupChoice = juce::ValueTree::fromXml (*xml);
        else
            diagnostics::log ("the default preset setting is not valid XML.");
    }
    juce::ignoreUnused (startupChoice);

    juce::PropertiesFile settings (settingsFile::options (true));
    sinePathSetting = settings.getValue ("sinePath", "auto");
}

void TormelDrizzekProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const int channels = juce::jmax (1, getTotalNumOutputChannels());
    juce::ignoreUnused (channels);

    spectrumTap.sampleRate = sampleRate;
    spectrumTap.writeCount.store (0);

    presetFadeState.store (0);
    presetFadeGain = 1.0f;
    presetFadeStep = (float) (1.0 / (0.005 * sampleRate));

    outputGainRampSteps = (int) std::floor (0.02 * sampleRate);
    outputGainRamp.reset (outputGainRampSteps);
    if (auto* gain = parameterTree.getRawParameterValue ("outputGain"))
    {
        const float db = gain->load();
        outputGainRamp.setCurrentAndTargetValue (db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f);
    }

    const int scratch = juce::jmax (maximumExpectedSamplesPerBlock, 4096);
    if (voiceScratch.getNumChannels() != 1 || voiceScratch.getNumSamples() != scratch)
        voiceScratch.setSize (1, scratch, false, false, false);
}

void TormelDrizzekProcessor::releaseResources()
{
    if (voiceScratch.getNumChannels() != 1 || voiceScratch.getNumSamples() != 0)
        voiceScratch.setSize (1, 0, false, false, false);
}

bool TormelDrizzekProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    return layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
        && layout.getMainInputChannelSet().isDisabled();
}

double TormelDrizzekProcessor::getTailLengthSeconds() const
{
    return parameterValue (parameterTree, "release", 0.0f);
}

int TormelDrizzekProcessor::getWarmFilterMode() const
{
    if (auto* v = parameterTree.getRawParameterValue ("warmFilter"))
        return roundHalfEven (v->load (std::memory_order_relaxed));
    return 6;
}

void TormelDrizzekProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();

    const int n = buffer.getNumSamples();
    int done = 0;
    for (const auto metadata : midi)
    {
        const int p = juce::jlimit (0, juce::jmax (0, n), metadata.samplePosition);
        if (p > done)
        {
            renderVoiceSegment (buffer, p - done, done);
            done = p;
        }
        handleMidiMessage (metadata.getMessage());
    }
    renderVoiceSegment (buffer, n - done, done);

    applyOutputGain (buffer, n);
    applyPresetFade (buffer, n);

    if (buffer.getNumChannels() > 0 && n > 0)
        spectrumTap.write (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), n);
}

void TormelDrizzekProcessor::handleMidiMessage (const juce::MidiMessage& message)
{
    juce::ignoreUnused (message);
}

void TormelDrizzekProcessor::renderVoiceSegment (juce::AudioBuffer<float>& buffer, int numSamples, int startSample)
{
    const int s = voiceScratch.getNumSamples();
    float* d = s > 0 ? voiceScratch.getWritePointer (0) : nullptr;
    if (s <= 0 || d == nullptr || numSamples <= 0)
        return;
    juce::ignoreUnused (buffer, startSample);
}

void TormelDrizzekProcessor::applyOutputGain (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (! outputGainRamp.isSmoothing() && outputGainRamp.getCurrentValue() == 1.0f)
        return;
    const int channels = buffer.getNumChannels();
    auto* const* data = buffer.getArrayOfWritePointers();
    for (int i = 0; i < numSamples; ++i)
    {
        const float g = outputGainRamp.getNextValue();
        for (int c = 0; c < channels; ++c)
            data[c][i] *= g;
    }
}

void TormelDrizzekProcessor::applyPresetFade (juce::AudioBuffer<float>& buffer, int numSamples)
{
    const int s = presetFadeState.load();
    if (s == 0 && presetFadeGain >= 1.0f)
        return;
    const int channels = buffer.getNumChannels();
    auto* const* data = buffer.getArrayOfWritePointers();
    for (int i = 0; i < numSamples; ++i)
    {
        if (s == 1)
        {
            presetFadeGain -= presetFadeStep;
            if (presetFadeGain < 0.0f)
                presetFadeGain = 0.0f;
        }
        else if (s == 3)
        {
            presetFadeGain = juce::jmin (1.0f, presetFadeGain + presetFadeStep);
        }
        for (int c = 0; c < channels; ++c)
            data[c][i] *= presetFadeGain;
    }
    if (s == 1 && presetFadeGain <= 0.0f)
    {
        int expected = 1;
        presetFadeState.compare_exchange_strong (expected, 2);
    }
    else if (s == 3 && presetFadeGain >= 1.0f)
    {
        int expected = 3;
        presetFadeState.compare_exchange_strong (expected, 0);
    }
}

bool TormelDrizzekProcessor::fadeOutForPresetChange()
{
    if (presetFadeStep <= 0.0f)
        return false;
    presetFadeState.store (1);
    const auto deadline = juce::Time::getMillisecondCounter() + 100;
    for (;;)
    {
        if (presetFadeState.load() == 2)
            return true;
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep (1);
    }
}

void TormelDrizzekProcessor::fadeInAfterPresetChange()
{
    if (presetFadeStep > 0.0f)
        presetFadeState.store (3);
}

void TormelDrizzekProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ignoreUnused (destData);
}

void TormelDrizzekProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    juce::ignoreUnused (data, sizeInBytes);
}

juce::AudioProcessorEditor* TormelDrizzekProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
} // namespace tormeldrizzek

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new tormeldrizzek::TormelDrizzekProcessor();
}
