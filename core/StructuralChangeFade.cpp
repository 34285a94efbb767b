#include "core/StructuralChangeFade.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
StructuralChangeFade::StructuralChangeFade(VoiceManager& voices, ModuleControlPoller& poller,
                                           const std::atomic<int>& type, const std::atomic<FilterType>& filter,
                                           const std::atomic<int>& waveform, const std::atomic<int>& partials) noexcept
    : voiceManager(voices),
      modulePoller(poller),
      oscillatorType(type),
      filterType(filter),
      classicWaveform(waveform),
      quality(partials)
{
}

void StructuralChangeFade::prepare(double sampleRate, int maximumBlockSize)
{
    {
        // No block runs now: the models of the requested types are built here directly, and
        // anything offered for the old rate is dropped.
        const juce::ScopedLock lock(modelLock);
        clearOfferedModels();
        voiceManager.prepare(sampleRate, maximumBlockSize);
        voiceManager.setOscillatorType((OscillatorType) oscillatorType.load());
        voiceManager.setFilterType(filterType.load());
        modelsPrepared = true;
    }
    state = State::idle;
    gain = 1.0f;
    step = (float) (1.0 / (0.005 * voiceManager.getSampleRate()));
}

void StructuralChangeFade::release()
{
    const juce::ScopedLock lock(modelLock);
    clearOfferedModels();
}

void StructuralChangeFade::reset() noexcept
{
    state = State::idle;
    gain = 1.0f;
}

void StructuralChangeFade::offerOscillators()
{
    const juce::ScopedLock lock(modelLock);
    if (modelsPrepared)
        oscillatorMailbox.offer(voiceManager.buildOscillatorBank((OscillatorType) oscillatorType.load()));
}

void StructuralChangeFade::offerFilters()
{
    const juce::ScopedLock lock(modelLock);
    if (modelsPrepared)
        filterMailbox.offer(voiceManager.buildFilterBank(filterType.load()));
}

void StructuralChangeFade::clearOfferedModels()
{
    oscillatorMailbox.clear();
    filterMailbox.clear();
    takenOscillators.reset();
    takenFilters.reset();
}

void StructuralChangeFade::update() noexcept
{
    if (takenOscillators == nullptr)
        takenOscillators.reset(oscillatorMailbox.take());
    if (takenFilters == nullptr)
        takenFilters.reset(filterMailbox.take());
    const int waveform = classicWaveform.load();
    const int partials = quality.load();
    const bool pending = takenOscillators != nullptr || takenFilters != nullptr
                         || modulePoller.hasStructuralChange(voiceManager.getOscillatorType(), waveform, partials);

    bool apply = false;
    if (pending)
    {
        if (state == State::silent || voiceManager.getNumActiveVoices() == 0)
            apply = true;
        else if (state != State::fadingOut)
            state = State::fadingOut;
    }
    else if (state == State::fadingOut || state == State::silent)
    {
        state = State::fadingIn; // what was waiting was taken back meanwhile
    }

    bool newOscillators = false;
    if (apply)
    {
        // The retired banks hold the old models; a builder frees them. A bank is taken only
        // while a retired slot is free, so retiring it always succeeds.
        if (takenOscillators != nullptr)
        {
            newOscillators = voiceManager.installOscillatorBank(*takenOscillators);
            [[maybe_unused]] const bool retired = oscillatorMailbox.retire(takenOscillators.release());
            jassert(retired);
        }
        if (takenFilters != nullptr)
        {
            voiceManager.installFilterBank(*takenFilters);
            [[maybe_unused]] const bool retired = filterMailbox.retire(takenFilters.release());
            jassert(retired);
        }
        if (state != State::idle)
            state = State::fadingIn;
    }
    modulePoller.poll(voiceManager, voiceManager.getOscillatorType(), waveform, partials, apply);
    if (newOscillators)
        voiceManager.restartSoundingVoices();
}

void StructuralChangeFade::renderVoices(float* samples, int numSamples) noexcept
{
    int done = 0;
    while (done < numSamples)
    {
        int n = numSamples - done;
        if (state == State::fadingOut)
            n = std::min(n, samplesToSilence());
        voiceManager.renderNextBlock(samples + done, n);
        if (state != State::idle)
            applyRamp(samples + done, n);
        done += n;
        // Same thread, same lock-free hand-over as at the block's start: the models were taken
        // from their mailboxes already, or are taken now.
        if (state == State::silent)
            update();
    }
}

int StructuralChangeFade::samplesToSilence() const noexcept
{
    // The ramp steps in float; should rounding leave a sliver of gain after this many samples,
    // the next call asks for one sample more.
    return std::max(1, (int) std::ceil(gain / step));
}

void StructuralChangeFade::applyRamp(float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        if (state == State::fadingOut)
        {
            gain -= step;
            if (gain <= 0.0f)
            {
                gain = 0.0f;
                state = State::silent;
            }
        }
        else if (state == State::fadingIn)
        {
            gain += step;
            if (gain >= 1.0f)
            {
                gain = 1.0f;
                state = State::idle;
            }
        }
        samples[i] *= gain;
    }
}
} // namespace tormeldrizzek
