/*
 * Runs the synth for the host and wires together the voice, tuning, filter, resynthesis, preset
 * and state objects it owns. processBlock reads the parameters once, then splits the block at each
 * MIDI event's position. Between events it renders the voices into a mono scratch buffer, then
 * runs the warm filter, output gain ramp, safety filter and preset fade, and finally feeds the
 * spectrum tap. The message-thread setters store atomics and notify the host. File, tuning and
 * resynthesis changes take stateLock, which the state handler and resynthesis manager share. A
 * preset change pairs a message-thread wait for silence with a fade state that the audio thread
 * advances.
 */
#include "core/PluginProcessor.h"

#include "base/Diagnostics.h"
#include "base/ExternalXml.h"
#include "core/ModuleCatalog.h"
#include "core/PluginParameters.h"
#include "base/PluginState.h"
#include "core/SettingsFile.h"
#include "base/TextFile.h"
#include "core/TuningLoadError.h"
#include "base/Utf8Text.h"
#include "base/XmlValueTree.h"
#include "editor/PluginEditor.h"
#include "engine/additive/SineGeneratorChoice.h"
#include "engine/oscillators/OscillatorFactory.h"

namespace tormeldrizzek
{
namespace
{
// getRawParameterValue yields null for an unknown id, and then the fallback is returned.
float parameterValue(const juce::AudioProcessorValueTreeState& tree, const char* id, float fallback)
{
    if (auto* value = tree.getRawParameterValue(id))
        return value->load(std::memory_order_relaxed);
    return fallback;
}

// Choice and step values are rounded half to even.
int roundHalfEven(float v)
{
    // std::nearbyint uses the current rounding mode, which by default is to nearest-even: 2.5
    // gives 2 and 3.5 gives 4.
    return (int) std::nearbyint(v);
}
} // namespace

// The only bus is a stereo output; there is no input bus.
TormelDrizzekProcessor::TormelDrizzekProcessor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameterTree(*this, nullptr, stateRootType, createParameterLayout())
{
    // The tuning and resynthesis feeds and the factories are handed to the voice manager before
    // any parameter value is pushed to it.
    tuningManager.registerMtsClient();
    voiceManager.setTuningManager(&tuningManager);
    voiceManager.setResynthesisSourceFeed(&resynthesisProvider);
    voiceManager.setOscillatorFactories(builtInOscillatorFactories);
    // Resynthesis changes reach the host only outside a state application, as in
    // notifyHostOfInternalStateChange.
    resynthesisManager.onStateChanged = [this] {
        if (stateApplyDepth == 0)
            updateHostDisplay(ChangeDetails().withNonParameterStateChanged(true));
    };

    // The references are fetched before the listener is added and the initial values are pushed,
    // so the engine starts from the tree's values.
    parameterRefs.fetchAll(parameterTree);
    modulePoller.fetchAll(parameterTree);
    parameterRefs.addListener(parameterTree, this);
    parameterRefs.pushInitialValues(voiceManager, tuningManager, outputGainRamp, outputGainTarget);

    // Runs last, so a startup preset applied here reaches the engine through the listener
    // registered above.
    readSettings();
}

TormelDrizzekProcessor::~TormelDrizzekProcessor()
{
    // The listener is removed first, so no parameter change reaches the engine while it is torn
    // down.
    parameterRefs.removeListener(parameterTree, this);
    // The callback goes first, so cancelling sends the host no notice.
    resynthesisManager.onStateChanged = nullptr;
    resynthesisManager.cancelAnalysis();
    resynthesisProvider.shutdown();
    tuningManager.deregisterMtsClient();
}

void TormelDrizzekProcessor::readSettings()
{
    juce::String defaultPresetText;
    // A null settings object is logged and treated as having no default preset.
    if (auto settings = settingsFile::openForReading())
        defaultPresetText = settings->getValue("defaultPreset", {});
    else
        diagnostics::log("the settings file holds text that cannot be read as XML; it is ignored.");
    juce::ValueTree startupChoice;
    if (defaultPresetText.isNotEmpty())
    {
        if (auto xml = parseExternalXml(defaultPresetText))
            startupChoice = valueTreeFromXml(*xml);
        else
            diagnostics::log("the default preset setting is not valid XML.");
    }
    // Only a startup preset whose state actually loaded is applied.
    if (auto startup = presetManager.setCurrentToStartupPreset(startupChoice); startup && startup->stateLoaded)
    {
        // A copy is applied, so the preset manager's own stored tree is not touched.
        applyStateTree(startup->info.state.createCopy());
        // The applied state carries no identity, so mark the startup preset current again.
        presetManager.setCurrent(startup->entry);
    }

    // The settings are read again here; without them the sine path is "auto".
    const auto settings = settingsFile::openForReading();
    sinePathSetting = settings != nullptr ? settings->getValue("sinePath", "auto") : juce::String("auto");
    SineGeneratorChoice::setSinePath(toUtf8(sinePathSetting));
}

void TormelDrizzekProcessor::parameterChanged(const juce::String& parameterID, float newValue)
{
    // Runs on the thread that changed the parameter. parameterRefs sends the value to the engine
    // or publishes the gain target.
    parameterRefs.applyChange(voiceManager, tuningManager, outputGainTarget, parameterID, newValue);
}

void TormelDrizzekProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    changeFade.prepare(sampleRate, maximumExpectedSamplesPerBlock);
    tuningManager.prepare(sampleRate);

    // For cutoff, resonance, steps and the keytrack flag, -1 lies outside every value they can
    // take, so the first block sends them all again.
    lastCutoff = lastResonance = lastFilterEnvAmount = -1.0;
    lastKeytrackSteps = lastKeytrackEnabled = -1;
    modulePoller.resetOscillatorTypeCache();
    modulePoller.resetAppliedModuleControls();

    // At least one channel is prepared, even if the host reports none.
    const int channels = juce::jmax(1, getTotalNumOutputChannels());
    safetyFilter.prepare(sampleRate, channels);
    warmFilter.prepare(sampleRate, channels);

    spectrumTap.sampleRate = sampleRate;
    spectrumTap.writeCount.store(0);

    presetFadeState.store(PresetFadeState::idle);
    presetFadeGain = 1.0f;
    // The fade step is for 5 ms: at 48 kHz it is 1/240 per sample, so a full fade takes 240
    // samples.
    presetFadeStep = (float) (1.0 / (0.005 * sampleRate));

    // The gain ramp lasts 20 ms: at 48 kHz that is 960 steps.
    outputGainRampSteps = (int) std::floor(0.02 * sampleRate);
    outputGainRamp.reset(outputGainRampSteps);
    // The ramp jumps straight to the stored gain, so playback does not glide from a stale value
    // after prepare.
    if (auto* gain = parameterTree.getRawParameterValue("outputGain"))
    {
        const float g = ParameterRefs::gainForDecibels(gain->load());
        outputGainTarget.gain.store(g);
        outputGainRamp.setCurrentAndTargetValue(g);
    }

    // The scratch holds at least 4096 samples. It is reallocated only when its size differs, so a
    // repeated prepare with the same block size allocates nothing.
    const int scratch = juce::jmax(maximumExpectedSamplesPerBlock, 4096);
    if (voiceScratch.getNumChannels() != 1 || voiceScratch.getNumSamples() != scratch)
        voiceScratch.setSize(1, scratch, false, false, false);
}

void TormelDrizzekProcessor::releaseResources()
{
    voiceManager.reset();
    changeFade.release();
    {
        // No block can run now; the lock keeps the manager's timer, the provider's other
        // writer, out while the retired sources are freed.
        const juce::ScopedLock lock(stateLock);
        resynthesisProvider.releaseRetired();
    }
    safetyFilter.reset();
    warmFilter.reset();
    // Shrinking the scratch to zero frees it; renderVoiceSegment then renders nothing until the
    // next prepare.
    if (voiceScratch.getNumChannels() != 1 || voiceScratch.getNumSamples() != 0)
        voiceScratch.setSize(1, 0, false, false, false);
}

void TormelDrizzekProcessor::reset()
{
    voiceManager.reset();
    allNotesOffRequested.store(false);
    changeFade.reset();
    // The models keep the filter settings and module controls they were sent: a reset must not
    // cost the rebuild a prepare does.
    safetyFilter.reset();
    warmFilter.reset();
    // The gain snaps to its target, so no glide is left over from before the reset.
    outputGainRamp.setCurrentAndTargetValue(outputGainTarget.gain.load(std::memory_order_relaxed));
}

bool TormelDrizzekProcessor::isBusesLayoutSupported(const BusesLayout& layout) const
{
    return layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
           && layout.getMainInputChannelSet().isDisabled();
}

double TormelDrizzekProcessor::getTailLengthSeconds() const
{
    // The tail is the amp release time in seconds, or 0 when the parameter is missing.
    return parameterValue(parameterTree, "release", 0.0f);
}

WarmFilterMode TormelDrizzekProcessor::getWarmFilterMode() const
{
    return parameterRefs.warmFilter != nullptr ? static_cast<WarmFilterMode>(parameterRefs.warmFilter->getIndex())
                                               : WarmFilterMode::off;
}

//==============================================================================
void TormelDrizzekProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    // Cleared because the voice segments are added on top with addFrom.
    buffer.clear();

    if (parameterRefs.mono != nullptr)
        voiceManager.setMonoMode((MonoMode) roundHalfEven((float) parameterRefs.mono->getIndex()));
    changeFade.update();
    updateFilter(buffer.getNumSamples());
    voiceManager.setSettingLineSamples(buffer.getNumSamples());
    // exchange consumes the request, so one Panic press fades the voices out exactly once.
    if (allNotesOffRequested.exchange(false))
        voiceManager.fadeOutAllVoices();
    // Reading the provider once per block moves its reader stamp on, so replaced sources can be
    // freed even while no resynthesis voice plays.
    resynthesisProvider.acquire();

    const int n = buffer.getNumSamples();
    int done = 0;
    // Sample-accurate split. With n = 512 and events at 100 and 300, it renders 0..100, handles
    // the first event, renders 100..300, handles the second, and the last call renders 300..512.
    // Events at the same position have nothing rendered between them.
    for (const auto metadata : midi)
    {
        // Positions are clamped into 0..n, so an out-of-range event is handled at the block's
        // start or end.
        const int p = juce::jlimit(0, juce::jmax(0, n), metadata.samplePosition);
        if (p > done)
        {
            renderVoiceSegment(buffer, p - done, done);
            done = p;
        }
        handleMidiMessage(metadata.getMessage());
    }
    renderVoiceSegment(buffer, n - done, done);

    // The effect order: warm filter, output gain, safety filter, preset fade. The preset fade
    // comes last, so it mutes everything before it.
    auto* const* channels = buffer.getArrayOfWritePointers();
    warmFilter.setMode(getWarmFilterMode());
    warmFilter.process(channels, buffer.getNumChannels(), n, 0, n);
    applyOutputGain(buffer, n);
    safetyFilter.process(channels, buffer.getNumChannels(), n, 0, n);
    applyPresetFade(buffer, n);

    // The spectrum tap is written only when there are channels and samples.
    if (buffer.getNumChannels() > 0 && n > 0)
        spectrumTap.write(buffer.getArrayOfReadPointers(), buffer.getNumChannels(), n);
}

void TormelDrizzekProcessor::handleMidiMessage(const juce::MidiMessage& message)
{
    if (message.isPitchWheel())
    {
        const int v = message.getPitchWheelValue();
        // The wheel runs from 0 to 16383 with its centre at 8192. Dividing each side by its own
        // span gives exactly -1 at 0 and +1 at 16383.
        const double position = v > 8191 ? (v - 8192) / 8191.0 : (v - 8192) / 8192.0;
        voiceManager.setPitchBendPosition(position);
    }
    else if (message.isController() && message.getControllerNumber() == 64)
    {
        // CC 64 at 64 or more counts as the pedal down.
        voiceManager.setSustainPedal(message.getControllerValue() > 63);
    }
    else if (message.isNoteOn(false))
    {
        // The tuning manager can drop notes, for example ones its mapping filters out.
        if (!tuningManager.shouldFilterNote(message.getNoteNumber()))
            voiceManager.noteOn(message.getNoteNumber(), message.getFloatVelocity());
    }
    else if (message.isNoteOff(true))
    {
        voiceManager.noteOff(message.getNoteNumber());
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

void TormelDrizzekProcessor::renderVoiceSegment(juce::AudioBuffer<float>& buffer, int numSamples, int startSample)
{
    const int s = voiceScratch.getNumSamples();
    float* d = s > 0 ? voiceScratch.getWritePointer(0) : nullptr;
    // Without a scratch, as after releaseResources, nothing is rendered and the buffer stays
    // silent.
    if (s <= 0 || d == nullptr || numSamples <= 0)
        return;
    int remaining = numSamples;
    int start = startSample;
    while (remaining > 0)
    {
        // A segment longer than the scratch is rendered in chunks. With s = 4096, 5000 samples
        // become 4096 then 904.
        const int c = juce::jmin(remaining, s);
        const auto generation = tuningManager.getGeneration();
        // Voices are retuned before each chunk whenever the source is MTS-ESP or the tuning
        // generation has moved since the last retune.
        if (tuningManager.getSource() == TuningSource::mtsEsp || generation != lastTuningGeneration)
        {
            voiceManager.applyContinuousRetuning();
            lastTuningGeneration = generation;
        }
        changeFade.renderVoices(d, c);
        // The mono voice output is added to every channel.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.addFrom(ch, start, d, c);
        remaining -= c;
        start += c;
    }
}

void TormelDrizzekProcessor::updateFilter(int blockSamples)
{
    // The fallbacks are the layout's defaults: 2000 Hz cutoff, zero resonance and zero envelope
    // amount.
    const double cutoff = parameterRefs.cutoff != nullptr ? (double) parameterRefs.cutoff->get() : 2000.0;
    const double resonance = parameterRefs.resonance != nullptr ? (double) parameterRefs.resonance->get() : 0.0;
    const double envAmount =
        parameterRefs.filterEnvAmount != nullptr ? (double) parameterRefs.filterEnvAmount->get() : 0.0;
    // != also holds when either side is NaN, so a NaN is always sent on.
    if (cutoff != lastCutoff)
    {
        lastCutoff = cutoff;
        voiceManager.setFilterCutoff(cutoff, blockSamples);
    }
    if (resonance != lastResonance)
    {
        lastResonance = resonance;
        voiceManager.setFilterResonance(resonance, blockSamples);
    }
    if (envAmount != lastFilterEnvAmount)
    {
        lastFilterEnvAmount = envAmount;
        voiceManager.setFilterEnvelopeAmount(envAmount, blockSamples);
    }
    // The step count is rounded half to even before comparing, so a tiny change within the same
    // step sends nothing.
    const int steps =
        parameterRefs.filterKeytrackSteps != nullptr ? roundHalfEven(parameterRefs.filterKeytrackSteps->get()) : 0;
    if (steps != lastKeytrackSteps)
    {
        lastKeytrackSteps = steps;
        voiceManager.setFilterKeytrackSteps(steps);
    }
    const int enabled = parameterRefs.filterKeytrack != nullptr && parameterRefs.filterKeytrack->get() ? 1 : 0;
    if (enabled != lastKeytrackEnabled)
    {
        lastKeytrackEnabled = enabled;
        voiceManager.setFilterKeytrackEnabled(enabled != 0);
    }
}

void TormelDrizzekProcessor::applyOutputGain(juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    // The listener only publishes a target; the ramp itself belongs to this thread.
    outputGainRamp.setTargetValue(outputGainTarget.gain.load(std::memory_order_relaxed));
    // At steady unity gain the multiply loop is skipped.
    if (!outputGainRamp.isSmoothing() && outputGainRamp.getCurrentValue() == 1.0f)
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

void TormelDrizzekProcessor::applyPresetFade(juce::AudioBuffer<float>& buffer, int numSamples)
{
    // The state is read once, so a message-thread change takes effect from the next block.
    const PresetFadeState s = presetFadeState.load();
    // In the silent state the gain is 0, so this does not return and the output stays muted until
    // the fade-in.
    if (s == PresetFadeState::idle && presetFadeGain >= 1.0f)
        return;
    const int channels = buffer.getNumChannels();
    auto* const* data = buffer.getArrayOfWritePointers();
    for (int i = 0; i < numSamples; ++i)
    {
        if (s == PresetFadeState::fadingOut)
        {
            presetFadeGain -= presetFadeStep;
            if (presetFadeGain < 0.0f)
                presetFadeGain = 0.0f;
        }
        else if (s == PresetFadeState::fadingIn)
        {
            presetFadeGain = juce::jmin(1.0f, presetFadeGain + presetFadeStep);
        }
        for (int c = 0; c < channels; ++c)
            data[c][i] *= presetFadeGain;
    }
    // Voices are stopped once the output is silent. compare_exchange moves the state on only if it
    // is still fadingOut, so a newer request from the message thread is not overwritten.
    if (s == PresetFadeState::fadingOut && presetFadeGain <= 0.0f)
    {
        voiceManager.allNotesOff();
        auto expected = PresetFadeState::fadingOut;
        presetFadeState.compare_exchange_strong(expected, PresetFadeState::silent);
    }
    else if (s == PresetFadeState::fadingIn && presetFadeGain >= 1.0f)
    {
        auto expected = PresetFadeState::fadingIn;
        presetFadeState.compare_exchange_strong(expected, PresetFadeState::idle);
    }
}

bool TormelDrizzekProcessor::fadeOutForPresetChange()
{
    // Without a prepare the step is 0 and the fade could never finish.
    if (presetFadeStep <= 0.0f)
        return false;
    presetFadeState.store(PresetFadeState::fadingOut);
    // The wait polls every 1 ms and gives up after 100 ms, for example when the host is not
    // calling processBlock.
    const auto deadline = juce::Time::getMillisecondCounter() + 100;
    for (;;)
    {
        if (presetFadeState.load() == PresetFadeState::silent)
            return true;
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep(1);
    }
}

void TormelDrizzekProcessor::fadeInAfterPresetChange()
{
    if (presetFadeStep > 0.0f)
        presetFadeState.store(PresetFadeState::fadingIn);
}

//==============================================================================
void TormelDrizzekProcessor::notifyHostOfInternalStateChange()
{
    if (stateApplyDepth == 0)
        updateHostDisplay(ChangeDetails().withNonParameterStateChanged(true));
}

void TormelDrizzekProcessor::setOscillatorType(OscillatorType type)
{
    // An unchanged type skips the fade and the host notice.
    if ((int) type == oscillatorType.load())
        return;
    oscillatorType.store((int) type);
    changeFade.offerOscillators();
    notifyHostOfInternalStateChange();
}

void TormelDrizzekProcessor::setClassicWaveform(int index)
{
    if (index == classicWaveform.load())
        return;
    classicWaveform.store(index);
    notifyHostOfInternalStateChange();
}

void TormelDrizzekProcessor::setQuality(int partials)
{
    if (partials == quality.load())
        return;
    quality.store(partials); // limited to 64..512 where it is used
    notifyHostOfInternalStateChange();
}

void TormelDrizzekProcessor::setFilterType(FilterType type)
{
    if (type == filterType.load())
        return;
    filterType.store(type);
    changeFade.offerFilters();
    notifyHostOfInternalStateChange();
}

bool TormelDrizzekProcessor::loadTuningFile(bool isKbm, const juce::File& file, juce::String& error)
{
    // A single file fills one side; the other side is passed as null.
    return isKbm ? loadTuningFiles(nullptr, &file, error) : loadTuningFiles(&file, nullptr, error);
}

bool TormelDrizzekProcessor::loadTuningFiles(const juce::File* scl, const juce::File* kbm, juce::String& error)
{
    bool ok = false;
    {
        // The lock covers reading both files and loading them. The host notice comes after the
        // lock is released.
        const juce::ScopedLock lock(stateLock);
        error.clear();
        std::string sclText, kbmText;
        // Returns early with error set; the lock is released as the scope ends.
        if (scl != nullptr && !textFile::readTuningFile(*scl, sclText, error))
            return false;
        if (kbm != nullptr && !textFile::readTuningFile(*kbm, kbmText, error))
            return false;
        const juce::String mappingName = kbm != nullptr ? kbm->getFileNameWithoutExtension() : juce::String();
        std::string message;
        TuningManager::TextFault fault = TuningManager::TextFault::none;
        ok = tuningManager.loadScaleFromText(std::move(sclText), std::move(kbmText), message, toUtf8(mappingName),
                                             &fault);
        // The error message names the files that were given, using the fault that the loader
        // reported.
        if (!ok)
            error = tuningErrorNamingFiles(fromUtf8(message), fault, scl, kbm);
    }
    if (ok)
        notifyHostOfInternalStateChange();
    return ok;
}

void TormelDrizzekProcessor::resetTuning()
{
    {
        // The tuning manager has one publisher at a time (its retired snapshots are the
        // publisher's own list), and a host may restore a state from another thread.
        const juce::ScopedLock lock(stateLock);
        tuningManager.loadDefaultScale();
    }
    notifyHostOfInternalStateChange();
}

void TormelDrizzekProcessor::setTuningSource(TuningSource source)
{
    // An unchanged source sends the host no notice.
    if (source == tuningManager.getSource())
        return;
    tuningManager.setSource(source);
    notifyHostOfInternalStateChange();
}

bool TormelDrizzekProcessor::loadResynthesisFile(const juce::File& file, juce::String& error)
{
    // true means only that the file exists and was handed to the manager. The manager reports any
    // change through onStateChanged, not through this return value.
    const juce::ScopedLock lock(stateLock);
    error.clear();
    if (!file.existsAsFile())
    {
        error = file.getFileName() + " could not be found.";
        return false;
    }
    resynthesisManager.loadFile(file);
    return true;
}

void TormelDrizzekProcessor::setResynthesisFftSize(int size)
{
    const juce::ScopedLock lock(stateLock);
    resynthesisManager.setFftSize(size);
}

void TormelDrizzekProcessor::setResynthesisWindow(ResynthesisWindow window)
{
    const juce::ScopedLock lock(stateLock);
    resynthesisManager.setWindow(window);
}

void TormelDrizzekProcessor::setResynthesisRootHz(double hz)
{
    const juce::ScopedLock lock(stateLock);
    resynthesisManager.setRootHz(hz);
}

juce::String TormelDrizzekProcessor::getTuningStatusText() const
{
    return fromUtf8(tuningManager.getStatusText());
}

void TormelDrizzekProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    // A host hands over the values it still holds just before it asks for the state, and reads
    // its own copies right after: an in-between value of a discrete parameter is reported as its
    // option here, before the state is written, not at the next timer tick.
    if (juce::MessageManager::existsAndIsCurrentThread())
        discreteValues.reportPending();
    stateHandler.save(destData);
}

void TormelDrizzekProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    stateHandler.restore(data, sizeInBytes);
}

juce::ValueTree TormelDrizzekProcessor::buildStateTree()
{
    return stateHandler.buildStateTree();
}

bool TormelDrizzekProcessor::applyStateTree(juce::ValueTree tree)
{
    return stateHandler.applyStateTree(tree);
}

void TormelDrizzekProcessor::restoreTuningState(const juce::ValueTree& tuningNode)
{
    stateHandler.restoreTuningState(tuningNode);
}

juce::ValueTree TormelDrizzekProcessor::capturePresetState()
{
    return stateHandler.capturePresetState();
}

void TormelDrizzekProcessor::applyPresetState(const juce::ValueTree& state)
{
    // Trees without the expected root are ignored.
    if (!hasStateRoot(state))
        return;
    // The copy that is applied depends on tuningLocked.
    auto copy = StateHandler::presetStateToApply(state, tuningLocked);
    const bool carriesOscillator = copy.getChildWithName(oscillatorStateId).isValid();

    // If silence does not come in time, the next block fades every voice out instead.
    if (!fadeOutForPresetChange())
        allNotesOffRequested.store(true);
    {
        ScopedStateApplication applying;
        const juce::ScopedLock lock(stateLock);
        stateHandler.applyStateTree(copy);
        if (!carriesOscillator)
            resynthesisManager.clear(); // a preset without a sample leaves none behind
    }
    // The host notice and the fade-in come after the lock is released and the state is fully
    // applied.
    notifyHostOfInternalStateChange();
    fadeInAfterPresetChange();
}

juce::String TormelDrizzekProcessor::describeLeftOut(const juce::String& subject) const
{
    return stateHandler.describeLeftOut(subject);
}

juce::AudioProcessorEditor* TormelDrizzekProcessor::createEditor()
{
    return new PluginEditor(*this);
}
} // namespace tormeldrizzek

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Each host instance gets its own processor, which the host owns.
    return new tormeldrizzek::TormelDrizzekProcessor();
}
