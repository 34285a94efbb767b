#include "core/PluginProcessor.h"

#include "core/Diagnostics.h"
#include "core/ExternalXml.h"
#include "core/ModuleCatalog.h"
#include "core/PluginParameters.h"
#include "core/PluginState.h"
#include "core/SettingsFile.h"
#include "core/TextFile.h"
#include "core/XmlValueTree.h"
#include "editor/PluginEditor.h"
#include "engine/additive/AdditiveEngine.h"

#include <unordered_set>

namespace tormeldrizzek
{
thread_local int stateApplyDepth = 0;

namespace
{
float parameterValue (const juce::AudioProcessorValueTreeState& tree, const char* id, float fallback)
{
    if (auto* value = tree.getRawParameterValue (id))
        return value->load (std::memory_order_relaxed);
    return fallback;
}

// The state's nodes besides the parameters: what they hold lives outside the parameter tree.
bool isRebuiltStateNode (const juce::Identifier& type)
{
    return type == tuningStateId || type == filterStateId || type == oscillatorStateId || type == currentPresetStateId;
}

// Choice and step values are rounded half to even.
int roundHalfEven (float v) { return (int) std::nearbyint (v); }

// Texts in the tuning engine are UTF-8.
std::string toUtf8 (const juce::String& s) { return s.toStdString(); }
juce::String fromUtf8 (const std::string& s) { return juce::String::fromUTF8 (s.data(), (int) s.size()); }
} // namespace

TormelDrizzekProcessor::TormelDrizzekProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterTree (*this, nullptr, stateRootType, createParameterLayout())
{
    tuningManager.registerMtsClient();
    voiceManager.setTuningManager (&tuningManager);
    voiceManager.setResynthesisSourceFeed (&resynthesisProvider);
    voiceManager.setOscillatorFactories (oscillatorFactories());
    resynthesisManager.onStateChanged = [this] {
        if (stateApplyDepth == 0)
            updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
    };

    parameterRefs.fetchAll (parameterTree);
    modulePoller.fetchAll (parameterTree);
    parameterRefs.addListener (parameterTree, this);
    parameterRefs.pushInitialValues (voiceManager, tuningManager, outputGainRamp, outputGainTarget);

    readSettings();
}

TormelDrizzekProcessor::~TormelDrizzekProcessor()
{
    parameterRefs.removeListener (parameterTree, this);
    // The callback goes first, so cancelling sends the host no notice.
    resynthesisManager.onStateChanged = nullptr;
    resynthesisManager.cancelAnalysis();
    resynthesisProvider.shutdown();
    tuningManager.deregisterMtsClient();
}

void TormelDrizzekProcessor::readSettings()
{
    juce::String defaultPresetText;
    if (auto settings = settingsFile::openForReading())
        defaultPresetText = settings->getValue ("defaultPreset", {});
    else
        diagnostics::log ("the settings file holds text that cannot be read as XML; it is ignored.");
    juce::ValueTree startupChoice;
    if (defaultPresetText.isNotEmpty())
    {
        if (auto xml = parseExternalXml (defaultPresetText))
            startupChoice = valueTreeFromXml (*xml);
        else
            diagnostics::log ("the default preset setting is not valid XML.");
    }
    if (auto startup = presetManager.setCurrentToStartupPreset (startupChoice); startup && startup->stateLoaded)
    {
        applyStateTree (startup->info.state.createCopy());
        // The applied state carries no identity, so mark the startup preset current again.
        presetManager.setCurrent (startup->entry);
    }

    const auto settings = settingsFile::openForReading();
    sinePathSetting = settings != nullptr ? settings->getValue ("sinePath", "auto") : juce::String ("auto");
    AdditiveEngine::setSinePath (toUtf8 (sinePathSetting));
}

void TormelDrizzekProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    parameterRefs.applyChange (voiceManager, tuningManager, outputGainTarget, parameterID, newValue);
}

void TormelDrizzekProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    {
        // No block runs now: the models of the requested types are built here directly, and
        // anything offered for the old rate is dropped.
        const juce::ScopedLock lock (modelLock);
        clearOfferedModels();
        voiceManager.prepare (sampleRate, maximumExpectedSamplesPerBlock);
        voiceManager.setOscillatorType ((OscillatorType) oscillatorType.load());
        voiceManager.setFilterType (filterType.load());
        modelsPrepared = true;
    }
    tuningManager.prepare (sampleRate);
    changeFade = ChangeFade::idle;
    changeFadeGain = 1.0f;
    changeFadeStep = (float) (1.0 / (0.005 * voiceManager.getSampleRate()));

    lastCutoff = lastResonance = lastFilterEnvAmount = -1.0;
    lastKeytrackSteps = lastKeytrackEnabled = -1;
    modulePoller.resetOscillatorTypeCache();
    modulePoller.resetAppliedModuleControls();

    const int channels = juce::jmax (1, getTotalNumOutputChannels());
    safetyFilter.prepare (sampleRate, channels);
    warmFilter.prepare (sampleRate, channels);

    spectrumTap.sampleRate = sampleRate;
    spectrumTap.writeCount.store (0);

    presetFadeState.store (0);
    presetFadeGain = 1.0f;
    presetFadeStep = (float) (1.0 / (0.005 * sampleRate));

    outputGainRampSteps = (int) std::floor (0.02 * sampleRate);
    outputGainRamp.reset (outputGainRampSteps);
    if (auto* gain = parameterTree.getRawParameterValue ("outputGain"))
    {
        const float g = ParameterRefs::gainForDecibels (gain->load());
        outputGainTarget.gain.store (g);
        outputGainRamp.setCurrentAndTargetValue (g);
    }

    const int scratch = juce::jmax (maximumExpectedSamplesPerBlock, 4096);
    if (voiceScratch.getNumChannels() != 1 || voiceScratch.getNumSamples() != scratch)
        voiceScratch.setSize (1, scratch, false, false, false);
}

void TormelDrizzekProcessor::releaseResources()
{
    voiceManager.reset();
    {
        const juce::ScopedLock lock (modelLock);
        clearOfferedModels();
    }
    {
        // No block can run now; the lock keeps the manager's timer, the provider's other
        // writer, out while the retired sources are freed.
        const juce::ScopedLock lock (stateLock);
        resynthesisProvider.releaseRetired();
    }
    safetyFilter.reset();
    warmFilter.reset();
    if (voiceScratch.getNumChannels() != 1 || voiceScratch.getNumSamples() != 0)
        voiceScratch.setSize (1, 0, false, false, false);
}

void TormelDrizzekProcessor::reset()
{
    voiceManager.reset();
    allNotesOffRequested.store (false);
    changeFade = ChangeFade::idle;
    changeFadeGain = 1.0f;
    // The models keep the filter settings and module controls they were sent: a reset must not
    // cost the rebuild a prepare does.
    safetyFilter.reset();
    warmFilter.reset();
    outputGainRamp.setCurrentAndTargetValue (outputGainTarget.gain.load (std::memory_order_relaxed));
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

//==============================================================================
void TormelDrizzekProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();

    if (parameterRefs.mono != nullptr)
        voiceManager.setMonoMode ((MonoMode) roundHalfEven ((float) parameterRefs.mono->getIndex()));
    updateOscillator();
    updateFilter();
    if (allNotesOffRequested.exchange (false))
        voiceManager.fadeOutAllVoices();
    // Reading the provider once per block moves its reader stamp on, so replaced sources can be
    // freed even while no resynthesis voice plays.
    resynthesisProvider.acquire();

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

    auto* const* channels = buffer.getArrayOfWritePointers();
    warmFilter.setMode (getWarmFilterMode());
    warmFilter.process (channels, buffer.getNumChannels(), n, 0, n);
    applyOutputGain (buffer, n);
    safetyFilter.process (channels, buffer.getNumChannels(), n, 0, n);
    applyPresetFade (buffer, n);

    if (buffer.getNumChannels() > 0 && n > 0)
        spectrumTap.write (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), n);
}

void TormelDrizzekProcessor::handleMidiMessage (const juce::MidiMessage& message)
{
    if (message.isPitchWheel())
    {
        const int v = message.getPitchWheelValue();
        const double position = v > 8191 ? (v - 8192) / 8191.0 : (v - 8192) / 8192.0;
        voiceManager.setPitchBendPosition (position);
    }
    else if (message.isController() && message.getControllerNumber() == 64)
    {
        voiceManager.setSustainPedal (message.getControllerValue() > 63);
    }
    else if (message.isNoteOn (false))
    {
        if (! tuningManager.shouldFilterNote (message.getNoteNumber()))
            voiceManager.noteOn (message.getNoteNumber(), message.getFloatVelocity());
    }
    else if (message.isNoteOff (true))
    {
        voiceManager.noteOff (message.getNoteNumber());
    }
    else if (message.isAllNotesOff())
    {
        voiceManager.releaseAllNotes();
    }
    else if (message.isAllSoundOff())
    {
        voiceManager.fadeOutAllVoices();
    }
}

void TormelDrizzekProcessor::renderVoiceSegment (juce::AudioBuffer<float>& buffer, int numSamples, int startSample)
{
    const int s = voiceScratch.getNumSamples();
    float* d = s > 0 ? voiceScratch.getWritePointer (0) : nullptr;
    if (s <= 0 || d == nullptr || numSamples <= 0)
        return;
    int remaining = numSamples;
    int start = startSample;
    while (remaining > 0)
    {
        const int c = juce::jmin (remaining, s);
        const auto generation = tuningManager.generation.load();
        if (tuningManager.source.load() == TuningSource::mtsEsp || generation != lastTuningGeneration)
        {
            voiceManager.applyContinuousRetuning();
            lastTuningGeneration = generation;
        }
        voiceManager.renderNextBlock (d, c);
        applyChangeFade (d, c);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.addFrom (ch, start, d, c);
        remaining -= c;
        start += c;
    }
}

// A new model, waveform, quality or filter changes the sound of a sounding voice at once, a step
// of up to its full level. So while any voice sounds the change waits: the voices fade out over
// 5 ms, the change is applied at the silent point (held notes start again on new oscillators),
// and they fade back in. With no voice sounding it is applied at once.
void TormelDrizzekProcessor::updateOscillator()
{
    if (takenOscillators == nullptr)
        takenOscillators.reset (oscillatorMailbox.take());
    if (takenFilters == nullptr)
        takenFilters.reset (filterMailbox.take());
    const int waveform = classicWaveform.load();
    const int partials = quality.load();
    const bool pending = takenOscillators != nullptr || takenFilters != nullptr
                         || modulePoller.hasStructuralChange (voiceManager.getOscillatorType(), waveform, partials);

    bool apply = false;
    if (pending)
    {
        if (changeFade == ChangeFade::silent || voiceManager.getNumActiveVoices() == 0)
            apply = true;
        else if (changeFade != ChangeFade::fadingOut)
            changeFade = ChangeFade::fadingOut;
    }
    else if (changeFade == ChangeFade::fadingOut || changeFade == ChangeFade::silent)
    {
        changeFade = ChangeFade::fadingIn; // what was waiting was taken back meanwhile
    }

    bool newOscillators = false;
    if (apply)
    {
        // The retired banks hold the old models; a builder frees them. A bank is taken only
        // while a retired slot is free, so retiring it always succeeds.
        if (takenOscillators != nullptr)
        {
            newOscillators = voiceManager.installOscillatorBank (*takenOscillators);
            [[maybe_unused]] const bool retired = oscillatorMailbox.retire (takenOscillators.release());
            jassert (retired);
        }
        if (takenFilters != nullptr)
        {
            voiceManager.installFilterBank (*takenFilters);
            [[maybe_unused]] const bool retired = filterMailbox.retire (takenFilters.release());
            jassert (retired);
        }
        if (changeFade != ChangeFade::idle)
            changeFade = ChangeFade::fadingIn;
    }
    modulePoller.poll (voiceManager, voiceManager.getOscillatorType(), waveform, partials, apply);
    if (newOscillators)
        voiceManager.restartSoundingVoices();
}

void TormelDrizzekProcessor::applyChangeFade (float* samples, int numSamples) noexcept
{
    if (changeFade == ChangeFade::idle)
        return;
    for (int i = 0; i < numSamples; ++i)
    {
        if (changeFade == ChangeFade::fadingOut)
        {
            changeFadeGain -= changeFadeStep;
            if (changeFadeGain <= 0.0f)
            {
                changeFadeGain = 0.0f;
                changeFade = ChangeFade::silent;
            }
        }
        else if (changeFade == ChangeFade::fadingIn)
        {
            changeFadeGain += changeFadeStep;
            if (changeFadeGain >= 1.0f)
            {
                changeFadeGain = 1.0f;
                changeFade = ChangeFade::idle;
            }
        }
        samples[i] *= changeFadeGain;
    }
}

void TormelDrizzekProcessor::offerOscillatorBank()
{
    const juce::ScopedLock lock (modelLock);
    if (modelsPrepared)
        oscillatorMailbox.offer (voiceManager.buildOscillatorBank ((OscillatorType) oscillatorType.load()));
}

void TormelDrizzekProcessor::offerFilterBank()
{
    const juce::ScopedLock lock (modelLock);
    if (modelsPrepared)
        filterMailbox.offer (voiceManager.buildFilterBank (filterType.load()));
}

void TormelDrizzekProcessor::clearOfferedModels()
{
    oscillatorMailbox.clear();
    filterMailbox.clear();
    takenOscillators.reset();
    takenFilters.reset();
}

void TormelDrizzekProcessor::updateFilter()
{
    const double cutoff = parameterRefs.cutoff != nullptr ? (double) parameterRefs.cutoff->get() : 2000.0;
    const double resonance = parameterRefs.resonance != nullptr ? (double) parameterRefs.resonance->get() : 0.0;
    const double envAmount = parameterRefs.filterEnvAmount != nullptr ? (double) parameterRefs.filterEnvAmount->get() : 0.0;
    // != also holds when either side is NaN, so a NaN is always sent on.
    if (cutoff != lastCutoff)
    {
        lastCutoff = cutoff;
        voiceManager.setFilterCutoff (cutoff);
    }
    if (resonance != lastResonance)
    {
        lastResonance = resonance;
        voiceManager.setFilterResonance (resonance);
    }
    if (envAmount != lastFilterEnvAmount)
    {
        lastFilterEnvAmount = envAmount;
        voiceManager.setFilterEnvelopeAmount (envAmount);
    }
    const int steps = parameterRefs.filterKeytrackSteps != nullptr ? roundHalfEven (parameterRefs.filterKeytrackSteps->get()) : 0;
    if (steps != lastKeytrackSteps)
    {
        lastKeytrackSteps = steps;
        voiceManager.setFilterKeytrackSteps (steps);
    }
    const int enabled = parameterRefs.filterKeytrack != nullptr && parameterRefs.filterKeytrack->get() ? 1 : 0;
    if (enabled != lastKeytrackEnabled)
    {
        lastKeytrackEnabled = enabled;
        voiceManager.setFilterKeytrackEnabled (enabled != 0);
    }
}

void TormelDrizzekProcessor::applyOutputGain (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    // The listener only publishes a target; the ramp itself belongs to this thread.
    outputGainRamp.setTargetValue (outputGainTarget.gain.load (std::memory_order_relaxed));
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
        voiceManager.allNotesOff();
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

//==============================================================================
void TormelDrizzekProcessor::notifyHostOfInternalStateChange()
{
    if (stateApplyDepth == 0)
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

void TormelDrizzekProcessor::setOscillatorType (OscillatorType type)
{
    if ((int) type == oscillatorType.load())
        return;
    oscillatorType.store ((int) type);
    offerOscillatorBank();
    notifyHostOfInternalStateChange();
}

void TormelDrizzekProcessor::setClassicWaveform (int index)
{
    if (index == classicWaveform.load())
        return;
    classicWaveform.store (index);
    notifyHostOfInternalStateChange();
}

void TormelDrizzekProcessor::setQuality (int partials)
{
    if (partials == quality.load())
        return;
    quality.store (partials); // limited to 64..512 where it is used
    notifyHostOfInternalStateChange();
}

void TormelDrizzekProcessor::setFilterType (FilterType type)
{
    if (type == filterType.load())
        return;
    filterType.store (type);
    offerFilterBank();
    notifyHostOfInternalStateChange();
}

bool TormelDrizzekProcessor::loadTuningFile (bool isKbm, const juce::File& file, juce::String& error)
{
    return isKbm ? loadTuningFiles (nullptr, &file, error) : loadTuningFiles (&file, nullptr, error);
}

bool TormelDrizzekProcessor::loadTuningFiles (const juce::File* scl, const juce::File* kbm, juce::String& error)
{
    bool ok = false;
    {
        const juce::ScopedLock lock (stateLock);
        error.clear();
        juce::String sclText, kbmText;
        if (scl != nullptr && ! textFile::readTuningFile (*scl, sclText, error))
            return false;
        if (kbm != nullptr && ! textFile::readTuningFile (*kbm, kbmText, error))
            return false;
        const juce::String mappingName = kbm != nullptr ? kbm->getFileNameWithoutExtension() : juce::String();
        std::string message;
        ok = tuningManager.loadScaleFromText (toUtf8 (sclText), toUtf8 (kbmText), message, toUtf8 (mappingName));
        if (! ok)
            error = fromUtf8 (message);
    }
    if (ok)
        notifyHostOfInternalStateChange();
    return ok;
}

void TormelDrizzekProcessor::resetTuning()
{
    tuningManager.loadDefaultScale();
    notifyHostOfInternalStateChange();
}

void TormelDrizzekProcessor::setTuningSource (TuningSource source)
{
    if (source == tuningManager.source.load())
        return;
    tuningManager.setSource (source);
    notifyHostOfInternalStateChange();
}

bool TormelDrizzekProcessor::loadResynthesisFile (const juce::File& file, juce::String& error)
{
    const juce::ScopedLock lock (stateLock);
    error.clear();
    if (! file.existsAsFile())
    {
        error = file.getFileName() + " could not be found.";
        return false;
    }
    resynthesisManager.loadFile (file);
    return true;
}

void TormelDrizzekProcessor::setResynthesisFftSize (int size)
{
    const juce::ScopedLock lock (stateLock);
    resynthesisManager.setFftSize (size);
}

void TormelDrizzekProcessor::setResynthesisWindow (ResynthesisWindow window)
{
    const juce::ScopedLock lock (stateLock);
    resynthesisManager.setWindow (window);
}

void TormelDrizzekProcessor::setResynthesisRootHz (double hz)
{
    const juce::ScopedLock lock (stateLock);
    resynthesisManager.setRootHz (hz);
}

juce::String TormelDrizzekProcessor::getTuningStatusText() const { return fromUtf8 (tuningManager.getStatusText()); }

//==============================================================================
namespace
{
// Counts this thread into a state application for as long as it lives.
struct ScopedStateApplication
{
    ScopedStateApplication() { ++stateApplyDepth; }
    ~ScopedStateApplication() { --stateApplyDepth; }
};
} // namespace

void TormelDrizzekProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (stateLock);
    destData.reset();
    if (auto xml = buildStateTree().createXml())
        copyXmlToBinary (*xml, destData);
}

void TormelDrizzekProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock lock (stateLock);
    if (! isReadableStateBlock (data, sizeInBytes))
        return;
    // The framework's tag test ignores letter case; a root differing only in case is then
    // refused, with its log line, by applyStateTree.
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (stateRootType.toString()))
            applyStateTree (valueTreeFromXml (*xml));
}

juce::ValueTree TormelDrizzekProcessor::buildStateTree()
{
    auto root = parameterTree.copyState();
    root.setProperty (stateVersionPropertyId, stateFormatVersion, nullptr);

    juce::ValueTree filter (filterStateId);
    filter.setProperty (filterTypeIdPropertyId, stateIds::filterTypeId (filterType.load()), nullptr);

    juce::ValueTree oscillator (oscillatorStateId);
    oscillator.setProperty (oscillatorTypeIdPropertyId, stateIds::oscillatorTypeId (oscillatorType.load()), nullptr);
    oscillator.setProperty (classicWaveformIdPropertyId, stateIds::classicWaveformId (classicWaveform.load()), nullptr);
    oscillator.setProperty (qualityPropertyId, juce::jlimit (64, 512, quality.load()), nullptr);
    if (oscillatorType.load() == (int) OscillatorType::resynthesis || resynthesisManager.getStatus().hasAnalysis)
        oscillator.appendChild (resynthesisManager.buildStateNode (true), nullptr);

    juce::ValueTree tuning (tuningStateId);
    tuning.setProperty (tuningSourceIdPropertyId, stateIds::tuningSourceId ((int) tuningManager.source.load()), nullptr);
    tuning.setProperty (sclTextPropertyId, fromUtf8 (tuningManager.sclText), nullptr);
    tuning.setProperty (kbmTextPropertyId, fromUtf8 (tuningManager.kbmText), nullptr);
    tuning.setProperty (kbmNamePropertyId, fromUtf8 (tuningManager.kbmName), nullptr);

    // An apply keeps these nodes out of the parameter tree's state; should one be there all the
    // same, it goes, so that each is written once, from what is current.
    for (int i = root.getNumChildren(); --i >= 0;)
        if (isRebuiltStateNode (root.getChild (i).getType()))
            root.removeChild (i, nullptr);
    root.appendChild (filter, nullptr);
    root.appendChild (oscillator, nullptr);
    root.appendChild (tuning, nullptr);
    if (auto current = presetManager.captureCurrentPreset(); current.isValid())
        root.appendChild (current, nullptr);
    return root;
}

bool TormelDrizzekProcessor::applyStateTree (juce::ValueTree tree)
{
    if (! hasStateRoot (tree))
        return false;
    auto copy = tree.createCopy();
    if (copy.hasProperty (stateVersionPropertyId))
    {
        const int version = (int) copy.getProperty (stateVersionPropertyId);
        if (version > stateFormatVersion)
            diagnostics::log ("state version " + juce::String (version) + " is newer than this build's "
                              + juce::String (stateFormatVersion) + "; loading best-effort.");
    }
    ScopedStateApplication applying;

    auto currentPreset = copy.getChildWithName (currentPresetStateId);
    if (currentPreset.isValid())
        copy.removeChild (currentPreset, nullptr);

    if (auto tuning = copy.getChildWithName (tuningStateId); tuning.isValid())
        restoreTuningState (tuning);

    if (auto filter = copy.getChildWithName (filterStateId); filter.isValid() && filter.hasProperty (filterTypeIdPropertyId))
        setFilterType (stateIds::filterTypeFromId (filter[filterTypeIdPropertyId].toString()));

    if (auto oscillator = copy.getChildWithName (oscillatorStateId); oscillator.isValid())
    {
        if (oscillator.hasProperty (oscillatorTypeIdPropertyId))
            setOscillatorType ((OscillatorType) stateIds::oscillatorTypeFromId (oscillator[oscillatorTypeIdPropertyId].toString()));
        if (oscillator.hasProperty (classicWaveformIdPropertyId))
            setClassicWaveform (stateIds::classicWaveformFromId (oscillator[classicWaveformIdPropertyId].toString()));
        if (oscillator.hasProperty (qualityPropertyId))
            setQuality (juce::jlimit (64, 512, (int) oscillator[qualityPropertyId]));
        if (auto node = oscillator.getChildWithName (resynthesisStateId); node.isValid())
        {
            juce::String error;
            if (! resynthesisManager.restoreStateNode (node, error))
                diagnostics::log ("stored resynthesis analysis could not be restored: " + error);
        }
        else
        {
            resynthesisManager.clear();
        }
    }

    // These nodes are read above and written afresh by every save, so the parameter tree never
    // keeps them: a parameter id on one of them (no writer puts it there) must not make the
    // framework hold that parameter's value on a node the next save drops.
    for (int i = copy.getNumChildren(); --i >= 0;)
        if (isRebuiltStateNode (copy.getChild (i).getType()))
            copy.removeChild (i, nullptr);
    // One node per parameter id, the first, which is the one the framework binds: a later one
    // (no writer makes one) would come back in the save and read differently. A node of another
    // kind that names a parameter (none does) keeps its place but loses the name, so that the
    // framework binds the parameter to a PARAM node only.
    std::unordered_set<juce::String> seenIds;
    for (int i = 0; i < copy.getNumChildren();)
    {
        auto child = copy.getChild (i);
        if (! child.hasType (parameterStateId) && child.hasProperty (parameterIdPropertyId)
            && parameterTree.getParameter (child[parameterIdPropertyId].toString()) != nullptr)
            child.removeProperty (parameterIdPropertyId, nullptr);
        if (child.hasType (parameterStateId) && child.hasProperty (parameterIdPropertyId))
        {
            const auto id = child[parameterIdPropertyId].toString();
            if (! seenIds.insert (id).second)
            {
                copy.removeChild (i, nullptr);
                continue;
            }
        }
        ++i;
    }
    completeParameterValues (copy, getParameters());
    parameterTree.replaceState (copy);
    presetManager.restoreCurrentPreset (currentPreset);

    stateGeneration.fetch_add (1);
    return true;
}

juce::ValueTree TormelDrizzekProcessor::capturePresetState()
{
    juce::ValueTree tree;
    {
        const juce::ScopedLock lock (stateLock);
        tree = buildStateTree();
    }
    if (auto current = tree.getChildWithName (currentPresetStateId); current.isValid())
        tree.removeChild (current, nullptr);
    if (auto oscillator = tree.getChildWithName (oscillatorStateId); oscillator.isValid())
    {
        if (oscillatorType.load() == (int) OscillatorType::resynthesis)
            ResynthesisManager::stripSourceIdentity (oscillator);
        else if (auto node = oscillator.getChildWithName (resynthesisStateId); node.isValid())
            oscillator.removeChild (node, nullptr);
    }
    return tree;
}

void TormelDrizzekProcessor::applyPresetState (const juce::ValueTree& state)
{
    if (! hasStateRoot (state))
        return;
    auto copy = state.createCopy();
    // Every Tuning node goes: a preset may carry more than one, and any left would be applied.
    if (tuningLocked)
        for (auto tuning = copy.getChildWithName (tuningStateId); tuning.isValid(); tuning = copy.getChildWithName (tuningStateId))
            copy.removeChild (tuning, nullptr);
    auto oscillator = copy.getChildWithName (oscillatorStateId);
    if (oscillator.isValid())
        ResynthesisManager::stripSourceIdentity (oscillator);

    if (! fadeOutForPresetChange())
        allNotesOffRequested.store (true);
    {
        ScopedStateApplication applying;
        const juce::ScopedLock lock (stateLock);
        applyStateTree (copy);
        if (! oscillator.isValid())
            resynthesisManager.clear(); // a preset without a sample leaves none behind
    }
    notifyHostOfInternalStateChange();
    fadeInAfterPresetChange();
}

void TormelDrizzekProcessor::restoreTuningState (const juce::ValueTree& tuningNode)
{
    std::string error;
    if (! tuningManager.loadScaleFromText (toUtf8 (tuningNode[sclTextPropertyId].toString()),
                                           toUtf8 (tuningNode[kbmTextPropertyId].toString()), error, {}))
        diagnostics::log ("stored tuning could not be parsed: " + fromUtf8 (error));
    if (const auto name = tuningNode[kbmNamePropertyId].toString(); name.isNotEmpty())
        tuningManager.kbmName = toUtf8 (name);
    if (tuningNode.hasProperty (tuningSourceIdPropertyId))
        tuningManager.setSource ((TuningSource) stateIds::tuningSourceFromId (tuningNode[tuningSourceIdPropertyId].toString()));
}

juce::AudioProcessorEditor* TormelDrizzekProcessor::createEditor()
{
    return new PluginEditor (*this);
}
} // namespace tormeldrizzek

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new tormeldrizzek::TormelDrizzekProcessor();
}
