/*
 * Owns a fixed array of voices, each with its own oscillator and filter model, and routes notes,
 * pedal, bend and parameter changes to them. Polyphonic play reuses a voice still holding the
 * note, then a free voice, then steals the oldest. Mono modes keep a stack of held notes and play
 * its top on one voice, either gliding or retriggering. Oscillator and filter models are built as
 * whole banks and swapped in. renderNextBlock renders the voices in pairs into scratch buffers,
 * applies fades, sums them into the output and retires voices whose envelope or fade has ended.
 */
#include "engine/voice/VoiceManager.h"

#include "engine/filters/FilterFactory.h"
#include "engine/tuning/TuningManager.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
// The voices' raw pointers are cleared before the owning unique_ptrs are reset, so no voice points
// at a destroyed model at any moment of teardown.
VoiceManager::~VoiceManager()
{
    scratch = {};
    frequencyScale = {};
    pairScratch = {};
    pairFrequencyScale = {};
    for (auto& voice : voices)
    {
        voice.filter = nullptr;
        voice.oscillator = nullptr;
    }
    for (auto& filter : filters)
        filter.reset();
    for (auto& oscillator : oscillators)
        oscillator.reset();
}

// ---------------------------------------------------------------- lifecycle

void VoiceManager::prepare(double rate, int block)
{
    blockSize = block;
    sampleRate = rate > 0.0 ? rate : 44100.0;

    // At least 4096 samples, so a host that sends longer blocks than announced still renders in
    // few pieces without allocating.
    const auto length = static_cast<std::size_t>(std::max(block, 4096));
    // scratch is reallocated only when its length changes, but both scale buffers are refilled
    // with 1.0 on every prepare.
    if (scratch.size() != length)
        scratch.assign(length, 0.0f);
    frequencyScale.assign(length, 1.0f);
    if (pairScratch.size() != length)
        pairScratch.assign(length, 0.0f);
    pairFrequencyScale.assign(length, 1.0f);

    for (auto& voice : voices)
        voice.prepare(sampleRate);
    // The per-sample fade decrement covers at least one sample. For example, 0.01 s at 48000 Hz
    // spans 480 samples, a step of about 0.00208.
    fadeStep = static_cast<float>(1.0 / std::max(1.0, fadeOutSeconds * sampleRate));

    // Banks are built after blockSize and sampleRate are stored, because installation refuses a
    // bank built for another rate or block size.
    auto oscillatorBank = buildOscillatorBank(oscillatorType);
    installOscillatorBank(*oscillatorBank);
    auto filterBank = buildFilterBank(filterType);
    installFilterBank(*filterBank);
    reset();
}

void VoiceManager::reset() noexcept
{
    for (auto& voice : voices)
        silenceVoice(voice);
    for (auto& oscillator : oscillators)
        if (oscillator != nullptr)
            oscillator->reset();
    // The bend range is not reset here; it comes from the published atomics at each render.
    startCounter = 0;
    lastNote = -1;
    bend.position = 0.0;
    sustainPedal = false;
    clearMonoHeldNotes();
}

void VoiceManager::setTuningManager(const TuningManager* manager) noexcept
{
    // The pointer may be null; applyContinuousRetuning then does nothing.
    tuningManager = manager;
    for (auto& voice : voices)
        voice.pitch.setTuningManager(manager);
}

void VoiceManager::setResynthesisSourceFeed(ResynthesisSourceFeed* feed) noexcept
{
    resynthesisFeed = feed;
}

void VoiceManager::setOscillatorFactories(const OscillatorFactories& factories) noexcept
{
    // New factories take effect only at the next bank build, in prepare or setOscillatorType.
    oscillatorFactories = factories;
}

// ---------------------------------------------------------------- voice search

Voice* VoiceManager::findFreeVoice() noexcept
{
    // Takes the first inactive voice in array order, or returns null when every voice is active.
    for (auto& voice : voices)
        if (!voice.active)
            return &voice;
    return nullptr;
}

Voice* VoiceManager::findOldestVoice() noexcept
{
    // Returns the active voice with the smallest startOrder; inactive voices are never picked.
    Voice* oldest = nullptr;
    for (auto& voice : voices)
        if (voice.active && (oldest == nullptr || voice.startOrder < oldest->startOrder))
            oldest = &voice;
    return oldest;
}

Voice* VoiceManager::findNewestActiveVoice() noexcept
{
    // A voice fading to silence is on its way out: mono play never takes it back.
    Voice* newest = nullptr;
    for (auto& voice : voices)
        if (voice.active && !isFading(voice) && (newest == nullptr || voice.startOrder > newest->startOrder))
            newest = &voice;
    return newest;
}

// Voices in release are skipped, so a released note's tail keeps ringing while a repeated key
// takes another voice.
Voice* VoiceManager::findHeldVoiceForNote(int note) noexcept
{
    Voice* newest = nullptr;
    for (auto& voice : voices)
        if (voice.active && voice.pitch.note == note && voice.ampEnvelope.getStage() != Envelope::Stage::Release
            && (newest == nullptr || voice.startOrder > newest->startOrder))
            newest = &voice;
    return newest;
}

Voice* VoiceManager::findVoiceForNote(int note, bool skipSustainHeld) noexcept
{
    // In mono, only the last played note has a voice: the newest non-fading one, whatever its
    // stored note.
    if (isMono())
        return note == lastNote ? findNewestActiveVoice() : nullptr;

    Voice* newest = nullptr;
    for (auto& voice : voices)
        if (voice.active && voice.pitch.note == note && !(skipSustainHeld && voice.sustainHeld)
            && (newest == nullptr || voice.startOrder > newest->startOrder))
            newest = &voice;
    return newest;
}

// ---------------------------------------------------------------- held-note stack (mono modes)

void VoiceManager::pushMonoHeldNote(int note, float velocity) noexcept
{
    // Notes beyond the stack's capacity are only counted, so they can never come back as the top
    // note.
    if (heldCount >= maxHeldNotes)
    {
        ++heldOverflow;
        return;
    }
    heldNotes[static_cast<std::size_t>(heldCount)] = { note, velocity };
    ++heldCount;
}

int VoiceManager::findMonoHeldIndex(int note) const noexcept
{
    // Searches from the top, so the most recently stored copy of a note is found first.
    for (int i = heldCount - 1; i >= 0; --i)
        if (heldNotes[static_cast<std::size_t>(i)].note == note)
            return i;
    return -1;
}

void VoiceManager::removeMonoHeldNote(int note) noexcept
{
    // A note not found is taken as one of the overflowed notes, so any unmatched note-off lowers
    // the overflow count while it is positive.
    const int index = findMonoHeldIndex(note);
    if (index < 0)
    {
        if (heldOverflow > 0)
            --heldOverflow;
        return;
    }
    // Shifting down keeps press order, so the last stored note stays on top; the freed slot is
    // cleared.
    for (int i = index; i < heldCount - 1; ++i)
        heldNotes[static_cast<std::size_t>(i)] = heldNotes[static_cast<std::size_t>(i + 1)];
    --heldCount;
    heldNotes[static_cast<std::size_t>(heldCount)] = HeldNote{};
}

void VoiceManager::clearMonoHeldNotes() noexcept
{
    heldCount = 0;
    heldOverflow = 0;
}

// ---------------------------------------------------------------- starting voices

int VoiceManager::readPlaneDeclarations(const Voice& voice, int* offsets) noexcept
{
    // The interface's default declares no planes, so asking a model that keeps it gives 0.
    if (voice.oscillator == nullptr)
        return 0;
    // The clamp keeps a model's answer within planeOffsetBuffer's range.
    return std::clamp(voice.oscillator->getPitchPlaneOffsets(offsets, maxPitchPlanes), 0, maxPitchPlanes);
}

bool VoiceManager::startVoice(Voice& voice, int note, float velocity, bool retrigger) noexcept
{
    const bool wasActive = voice.active;
    // Legato needs a voice that is sounding and not releasing; a released or idle voice always
    // starts fresh.
    const bool legato = !retrigger && wasActive && voice.ampEnvelope.getStage() != Envelope::Stage::Release;

    const int planes = readPlaneDeclarations(voice, planeOffsetBuffer.data());
    voice.pitch.setPlaneDeclarations(planeOffsetBuffer.data(), planes);

    // On refusal, false is returned before the voice's flags, order or velocity change.
    if (!voice.pitch.start(note, legato, !wasActive, bend))
        return false;

    // Clearing the fade flag lets a stolen, fading voice play its new note at full level.
    fading[indexOf(voice)] = false;
    voice.active = true;
    voice.sustainHeld = false;
    voice.velocity = velocity;
    voice.startOrder = ++startCounter;

    if (voice.oscillator != nullptr)
    {
        // The frequency is set before start, so the model starts at the bent pitch. Legato returns
        // before start and the envelopes' noteOn, so only the pitch moves while the envelopes run
        // on.
        voice.oscillator->setFrequencyHz(voice.pitch.bentHz);
        if (voice.pitch.planeCount > 0)
            voice.oscillator->setPitchPlanes(voice.pitch.bentPlaneHz.data(), voice.pitch.planeCount);
        if (legato)
            return true;
        voice.oscillator->start(velocity, !wasActive);
    }
    else if (legato)
    {
        return true;
    }

    voice.ampEnvelope.noteOn();
    voice.filterEnvelope.noteOn();
    return true;
}

// Returns without restarting when the newest voice already plays the top note and is not
// releasing. Otherwise the top note starts on that voice, or on a free one when none is sounding.
// lastNote follows the top note even when no voice could be had.
void VoiceManager::playMonoTopNote(bool legatoAllowed) noexcept
{
    if (heldCount == 0)
        return;
    const HeldNote top = heldNotes[static_cast<std::size_t>(heldCount - 1)];
    Voice* voice = findNewestActiveVoice();

    if (voice == nullptr)
    {
        voice = findFreeVoice();
    }
    else if (voice->pitch.note == top.note && voice->ampEnvelope.getStage() != Envelope::Stage::Release)
    {
        lastNote = top.note;
        return;
    }

    if (voice != nullptr)
        startVoice(*voice, top.note, top.velocity, !legatoAllowed);
    lastNote = top.note;
}

// ---------------------------------------------------------------- notes

bool VoiceManager::noteOn(int note, float velocity) noexcept
{
    // A note the tuning gives no positive, finite frequency is refused before any voice search, so
    // it never steals.
    const double hz = tuningHzForNote(tuningManager, note);
    if (!(hz > 0.0) || !std::isfinite(hz))
        return false;

    if (!isMono())
    {
        Voice* voice = findHeldVoiceForNote(note);
        if (voice == nullptr)
            voice = findFreeVoice();
        if (voice == nullptr)
            voice = findOldestVoice();
        if (voice == nullptr)
            return false;
        // Polyphonic starts always retrigger the envelopes.
        const bool started = startVoice(*voice, note, velocity, true);
        if (started)
            lastNote = note;
        return started;
    }

    const bool legatoMode = monoMode == MonoMode::monoLegato;
    // Replaying the last note reuses its voice; in legato mode it does not retrigger. The note is
    // stacked only if it is missing, so repeats make no duplicates.
    if (Voice* voice = findVoiceForNote(note, false))
    {
        const bool started = startVoice(*voice, note, velocity, !legatoMode);
        if (started)
        {
            lastNote = note;
            if (findMonoHeldIndex(note) < 0)
                pushMonoHeldNote(note, velocity);
        }
        return started;
    }

    // Returns true even when the push overflowed and the previous top keeps playing.
    pushMonoHeldNote(note, velocity);
    playMonoTopNote(legatoMode);
    return true;
}

void VoiceManager::noteOff(int note) noexcept
{
    if (!isMono())
    {
        // Skipping already-held voices lets each repeated strike of one note under the pedal mark
        // its own voice.
        if (sustainPedal)
        {
            if (Voice* voice = findVoiceForNote(note, true))
                voice->sustainHeld = true;
        }
        else if (Voice* voice = findVoiceForNote(note, false))
        {
            voice->release();
        }
        // lastNote is cleared only when it was this note.
        if (note == lastNote)
            lastNote = -1;
        return;
    }

    // When stored or overflowed notes remain, the stack's top plays again, gliding back in legato
    // mode.
    removeMonoHeldNote(note);
    if (heldCount != 0 || heldOverflow != 0)
    {
        // With only overflowed notes left nothing is played and the voice keeps sounding.
        playMonoTopNote(monoMode == MonoMode::monoLegato);
        return;
    }

    Voice* voice = findNewestActiveVoice();
    if (voice == nullptr)
    {
        lastNote = -1;
        return;
    }
    // Under the pedal, the mono voice is marked as held and lastNote is kept, so replaying the
    // note finds the voice.
    if (sustainPedal && voice->ampEnvelope.getStage() != Envelope::Stage::Release)
    {
        voice->sustainHeld = true;
        return;
    }
    voice->release();
    lastNote = -1;
}

void VoiceManager::setSustainPedal(bool down) noexcept
{
    // Repeated pedal states are ignored; only a pedal release does work, releasing every voice the
    // pedal held.
    if (down == sustainPedal)
        return;
    sustainPedal = down;
    if (down)
        return;

    for (auto& voice : voices)
    {
        if (voice.active && voice.sustainHeld)
        {
            voice.sustainHeld = false;
            voice.release();
        }
    }
    if (isMono() && heldCount == 0 && heldOverflow == 0)
        lastNote = -1;
}

void VoiceManager::allNotesOff() noexcept
{
    // Unlike releaseAllNotes, this cuts every voice at once and resets every oscillator.
    for (auto& voice : voices)
        silenceVoice(voice);
    for (auto& oscillator : oscillators)
        if (oscillator != nullptr)
            oscillator->reset();
    lastNote = -1;
    clearMonoHeldNotes();
}

void VoiceManager::releaseAllNotes() noexcept
{
    for (auto& voice : voices)
    {
        // Voices already releasing or held by the pedal are left alone.
        if (!voice.active || voice.sustainHeld || voice.ampEnvelope.getStage() == Envelope::Stage::Release)
            continue;
        if (sustainPedal)
            voice.sustainHeld = true;
        else
            voice.release();
    }
    clearMonoHeldNotes();
    // As after the last note-off: a mono voice the pedal holds keeps its note as the last one.
    if (!isMono() || !sustainPedal)
        lastNote = -1;
}

void VoiceManager::fadeOutAllVoices() noexcept
{
    for (auto& voice : voices)
        if (voice.active)
            fadeOutVoice(voice);
    lastNote = -1;
    clearMonoHeldNotes();
}

void VoiceManager::fadeOutVoice(Voice& voice) noexcept
{
    const std::size_t index = indexOf(voice);
    // Release starts only once, and the gain is set to 1 only when a fade begins, so a second call
    // does not restart a running fade.
    if (voice.ampEnvelope.getStage() != Envelope::Stage::Release)
        voice.release();
    voice.sustainHeld = false;
    if (!fading[index])
        fadeGain[index] = 1.0f;
    fading[index] = true;
}

void VoiceManager::silenceVoice(Voice& voice) noexcept
{
    voice.silence();
    fading[indexOf(voice)] = false;
}

bool VoiceManager::isFading(const Voice& voice) const noexcept
{
    return fading[indexOf(voice)];
}

std::size_t VoiceManager::indexOf(const Voice& voice) const noexcept
{
    // The voice must be an element of voices; the index comes from pointer subtraction.
    return static_cast<std::size_t>(&voice - voices.data());
}

// A linear ramp to zero: the step it adds is the voice's level divided by the fade's length,
// small beside the waveform's own steps for any note above the bottom of the keyboard.
bool VoiceManager::applyFade(std::size_t index, float* buffer, int n) noexcept
{
    float gain = fadeGain[index];
    for (int i = 0; i < n; ++i)
    {
        // The gain is clamped at 0, so later pieces multiply by 0. From 1 with a step of 1/480, it
        // reaches 0 after about 480 samples, give or take a sample of float rounding.
        gain = std::max(0.0f, gain - fadeStep);
        buffer[i] *= gain;
    }
    fadeGain[index] = gain;
    // Returns true once the gain has reached zero.
    return gain <= 0.0f;
}

void VoiceManager::setMonoMode(MonoMode mode) noexcept
{
    if (mode == monoMode)
        return;
    monoMode = mode;
    // Any change of mode empties the held-note stack; a change to polyphony also forgets the last
    // note.
    clearMonoHeldNotes();

    if (!isMono())
    {
        lastNote = -1;
        return;
    }

    Voice* keeper = nullptr;
    // The keeper is the newest voice that is sounding, not fading and not releasing. Every other
    // active voice fades out, and idle voices are silenced to clear their fade flags.
    for (auto& voice : voices)
        if (voice.active && !isFading(voice) && voice.ampEnvelope.getStage() != Envelope::Stage::Release
            && (keeper == nullptr || voice.startOrder > keeper->startOrder))
            keeper = &voice;

    if (keeper == nullptr)
    {
        lastNote = -1;
        return;
    }

    // The counter moves with the keeper's new order, so later starts stay distinct from it.
    keeper->startOrder = ++startCounter;
    for (auto& voice : voices)
    {
        if (&voice == keeper)
            continue;
        if (voice.active)
            fadeOutVoice(voice);
        else
            silenceVoice(voice);
    }
    lastNote = keeper->pitch.note;
    // A pedal-held keeper stays off the stack, so the pedal's release ends it instead of a
    // note-off.
    if (!keeper->sustainHeld)
        pushMonoHeldNote(lastNote, keeper->velocity);
}

// ---------------------------------------------------------------- bend and tuning

void VoiceManager::setPitchBendPosition(double position) noexcept
{
    // A position that is not a number is taken as the centre rather than bending to NaN Hz.
    const double clamped = std::isnan(position) ? 0.0 : std::clamp(position, -1.0, 1.0);
    // An unchanged position returns early, so the voices are not re-bent on every call.
    if (clamped == bend.position)
        return;
    bend.position = clamped;
    for (auto& voice : voices)
        if (voice.active)
            voice.pitch.applyBend(bend);
}

void VoiceManager::setPitchBendRange(int up, int down) noexcept
{
    // The range is clamped to 1..64 steps and only published here; the audio thread takes it at
    // the start of the next render.
    publishedBendUp.store(std::clamp(up, 1, 64), std::memory_order_relaxed);
    publishedBendDown.store(std::clamp(down, 1, 64), std::memory_order_relaxed);
}

void VoiceManager::applyPublishedBendRange() noexcept
{
    const std::int32_t up = publishedBendUp.load(std::memory_order_relaxed);
    const std::int32_t down = publishedBendDown.load(std::memory_order_relaxed);
    if (up == bend.upSteps && down == bend.downSteps)
        return;
    bend.upSteps = up;
    bend.downSteps = down;
    for (auto& voice : voices)
        if (voice.active)
            voice.pitch.applyBend(bend);
}

void VoiceManager::applyContinuousRetuning() noexcept
{
    // Without a tuning manager there is nothing to retune.
    if (tuningManager == nullptr)
        return;
    for (auto& voice : voices)
        if (voice.active)
            voice.pitch.retune(bend);
}

void VoiceManager::setSettingLineSamples(int samples) noexcept
{
    for (auto& voice : voices)
        voice.pitch.setSettingLineSamples(samples);
    for (auto& oscillator : oscillators)
        if (oscillator != nullptr)
            oscillator->setSettingLineSamples(samples);
}

// ---------------------------------------------------------------- oscillators and filters

std::unique_ptr<VoiceManager::OscillatorBank> VoiceManager::buildOscillatorBank(OscillatorType type) const
{
    auto bank = std::make_unique<OscillatorBank>();
    bank->type = type;
    bank->sampleRate = sampleRate;
    bank->blockSize = blockSize;
    // The type is clamped into the factory table. A missing factory leaves every model null, and
    // those voices render the silence that beginRender writes.
    const auto index = std::clamp(static_cast<int>(type), 0, numOscillatorTypes - 1);
    if (const OscillatorFactory factory = oscillatorFactories[static_cast<std::size_t>(index)]; factory != nullptr)
        for (auto& model : bank->models)
            model = factory(sampleRate, blockSize, resynthesisFeed);
    return bank;
}

std::unique_ptr<VoiceManager::FilterBank> VoiceManager::buildFilterBank(FilterType type) const
{
    auto bank = std::make_unique<FilterBank>();
    bank->type = type;
    bank->sampleRate = sampleRate;
    for (auto& model : bank->models)
    {
        // createFilterOfType may return null; only the models it does return get the sample rate.
        model = createFilterOfType(type);
        if (model != nullptr)
            model->setSampleRate(sampleRate);
    }
    return bank;
}

bool VoiceManager::installOscillatorBank(OscillatorBank& bank) noexcept
{
    // A bank built for another rate or block size is refused. The swap leaves the old models in
    // the bank, so they are destroyed when the caller drops it.
    if (bank.sampleRate != sampleRate || bank.blockSize != blockSize)
        return false;
    for (std::size_t i = 0; i < voices.size(); ++i)
    {
        std::swap(oscillators[i], bank.models[i]);
        voices[i].oscillator = oscillators[i].get();
        // New models may declare other planes, so old declarations are cleared until the next
        // start or refresh reads them.
        voices[i].pitch.clearPlaneDeclarations();
    }
    std::swap(oscillatorType, bank.type);
    return true;
}

bool VoiceManager::installFilterBank(FilterBank& bank) noexcept
{
    if (bank.sampleRate != sampleRate)
        return false;
    for (std::size_t i = 0; i < voices.size(); ++i)
    {
        std::swap(filters[i], bank.models[i]);
        voices[i].filter = filters[i].get();
        // -1 makes the next cutoff push a setCutoff on the new filter rather than a followCutoff;
        // the voice's stored resonance is carried over.
        voices[i].lastCutoffSet = -1.0;
        if (voices[i].filter != nullptr)
            voices[i].filter->setResonance(voices[i].resonance);
    }
    std::swap(filterType, bank.type);
    return true;
}

void VoiceManager::restartSoundingVoices() noexcept
{
    for (auto& voice : voices)
    {
        if (!voice.active || isFading(voice) || voice.oscillator == nullptr)
            continue;
        const int planes = readPlaneDeclarations(voice, planeOffsetBuffer.data());
        voice.pitch.setPlaneDeclarations(planeOffsetBuffer.data(), planes);
        voice.pitch.rebuildPlanes();
        voice.oscillator->setFrequencyHz(voice.pitch.bentHz);
        if (voice.pitch.planeCount > 0)
            voice.oscillator->setPitchPlanes(voice.pitch.bentPlaneHz.data(), voice.pitch.planeCount);
        // Each sounding voice restarts its model at the current bent pitch. A voice already in
        // release is stopped right away, so its new model joins the release.
        voice.oscillator->start(voice.velocity, true);
        if (voice.ampEnvelope.getStage() == Envelope::Stage::Release)
            voice.oscillator->stop();
    }
}

void VoiceManager::setOscillatorType(OscillatorType type)
{
    if (type == oscillatorType)
        return;
    auto bank = buildOscillatorBank(type);
    // Building the bank allocates. If installation is refused, the old models stay and the new
    // bank is dropped.
    installOscillatorBank(*bank);
}

void VoiceManager::parameterChanged(int index, float value) noexcept
{
    // Every model gets the parameter, including those of idle voices.
    for (auto& oscillator : oscillators)
        if (oscillator != nullptr)
            oscillator->setParameter(index, value);
}

void VoiceManager::refreshPitchPlanes() noexcept
{
    for (auto& voice : voices)
    {
        if (!voice.active)
            continue;
        const int planes = readPlaneDeclarations(voice, planeOffsetBuffer.data());
        voice.pitch.setPlaneDeclarations(planeOffsetBuffer.data(), planes);
        voice.pitch.rebuildPlanes();
    }
}

void VoiceManager::setFilterType(FilterType type)
{
    if (type == filterType)
        return;
    auto bank = buildFilterBank(type);
    installFilterBank(*bank);
}

// ---------------------------------------------------------------- settings

void VoiceManager::setEnvelopeAttack(float seconds) noexcept
{
    // Each envelope setter below writes one value into all voices, sounding or idle, so later
    // notes start with it.
    for (auto& voice : voices)
        voice.ampEnvelope.setAttackTime(seconds);
}

void VoiceManager::setEnvelopeDecay(float seconds) noexcept
{
    for (auto& voice : voices)
        voice.ampEnvelope.setDecayTime(seconds);
}

void VoiceManager::setEnvelopeSustain(float level) noexcept
{
    for (auto& voice : voices)
        voice.ampEnvelope.setSustainLevel(level);
}

void VoiceManager::setEnvelopeRelease(float seconds) noexcept
{
    for (auto& voice : voices)
        voice.ampEnvelope.setReleaseTime(seconds);
}

void VoiceManager::setFilterEnvelopeAttack(float seconds) noexcept
{
    for (auto& voice : voices)
        voice.filterEnvelope.setAttackTime(seconds);
}

void VoiceManager::setFilterEnvelopeDecay(float seconds) noexcept
{
    for (auto& voice : voices)
        voice.filterEnvelope.setDecayTime(seconds);
}

void VoiceManager::setFilterEnvelopeSustain(float level) noexcept
{
    for (auto& voice : voices)
        voice.filterEnvelope.setSustainLevel(level);
}

void VoiceManager::setFilterEnvelopeRelease(float seconds) noexcept
{
    for (auto& voice : voices)
        voice.filterEnvelope.setReleaseTime(seconds);
}

void VoiceManager::setPitchEnvelopeAttack(float seconds) noexcept
{
    for (auto& voice : voices)
        voice.pitch.pitchEnvelope.setAttackTime(seconds);
}

void VoiceManager::setPitchEnvelopeDecay(float seconds) noexcept
{
    for (auto& voice : voices)
        voice.pitch.pitchEnvelope.setDecayTime(seconds);
}

void VoiceManager::setPitchEnvelopeSustain(float level) noexcept
{
    for (auto& voice : voices)
        voice.pitch.pitchEnvelope.setSustainLevel(level);
}

void VoiceManager::setPitchEnvelopeRelease(float seconds) noexcept
{
    for (auto& voice : voices)
        voice.pitch.pitchEnvelope.setReleaseTime(seconds);
}

void VoiceManager::setPitchEnvelopeAmount(double cents) noexcept
{
    for (auto& voice : voices)
        voice.pitch.setPitchEnvelopeAmountCents(cents);
}

void VoiceManager::setDriftDepth(double cents) noexcept
{
    for (auto& voice : voices)
        voice.pitch.drift.setDepthCents(cents);
}

void VoiceManager::setPortamentoTime(double seconds) noexcept
{
    for (auto& voice : voices)
        voice.pitch.glide.setPortamentoTime(seconds);
}

void VoiceManager::setFilterCutoff(double hz, int samples) noexcept
{
    // Each voice decides for itself whether to glide along its line or jump.
    for (auto& voice : voices)
        voice.setBaseCutoff(hz, samples);
}

void VoiceManager::setFilterResonance(double resonance, int samples) noexcept
{
    for (auto& voice : voices)
    {
        // The resonance is kept on the voice so that installFilterBank can give it to a filter
        // swapped in later.
        voice.resonance = resonance;
        if (voice.filter != nullptr)
        {
            voice.filter->setSettingLine(samples);
            voice.filter->setResonance(resonance);
        }
    }
}

void VoiceManager::setFilterKeytrackSteps(int keys) noexcept
{
    for (auto& voice : voices)
        voice.pitch.setFilterPlaneOffset(keys);
}

void VoiceManager::setFilterKeytrackEnabled(bool enabled) noexcept
{
    for (auto& voice : voices)
        voice.keytrackEnabled = enabled;
}

void VoiceManager::setFilterEnvelopeAmount(double cents, int samples) noexcept
{
    for (auto& voice : voices)
        voice.setFilterEnvelopeAmount(cents, samples);
}

// ---------------------------------------------------------------- rendering

void VoiceManager::renderNextBlock(float* out, int n) noexcept
{
    // Null or empty output is rejected before any state changes; the output is zeroed because
    // voices are added into it.
    if (out == nullptr || n <= 0)
        return;
    std::fill(out, out + n, 0.0f);

    applyPublishedBendRange();

    // Before prepare, scratch is empty and the output stays silent.
    if (scratch.empty())
        return;

    const int scratchLength = static_cast<int>(scratch.size());
    const int scaleCapacity = static_cast<int>(frequencyScale.size());
    for (int done = 0; done < n;)
    {
        // A call is split into pieces no longer than scratch; for example, 10000 samples with
        // 4096-sample scratch (and longestPiece no smaller) run as 4096, 4096 and 1808.
        const int m = std::min({ scratchLength, longestPiece, n - done });
        float* destination = out + done;
        // Voices go in pairs, so that filters able to run two voices side by side do; each voice
        // is added to the output in the same order as one at a time.
        auto mix = [&](std::size_t index, float* buffer) noexcept {
            // The fade scales the voice's own buffer before it is summed.
            if (fading[index])
                applyFade(index, buffer, m);
            for (int i = 0; i < m; ++i)
                destination[i] += buffer[i];
        };
        // waiting holds the first voice of a pair; an odd voice left at the end is rendered alone.
        Voice* waiting = nullptr;
        for (auto& voice : voices)
        {
            // A voice whose release or fade ended in an earlier piece of this call waits for
            // retirement below; rendering it again would pass its oscillator without the envelope.
            const std::size_t index = indexOf(voice);
            if (!voice.active || voice.ampEnvelope.isIdle() || (fading[index] && fadeGain[index] <= 0.0f))
                continue;
            if (waiting == nullptr)
            {
                waiting = &voice;
                continue;
            }
            Voice::renderPair(*waiting, scratch.data(), frequencyScale.data(), voice, pairScratch.data(),
                              pairFrequencyScale.data(), m, scaleCapacity);
            mix(indexOf(*waiting), scratch.data());
            mix(index, pairScratch.data());
            waiting = nullptr;
        }
        if (waiting != nullptr)
        {
            waiting->render(scratch.data(), m, frequencyScale.data(), scaleCapacity);
            mix(indexOf(*waiting), scratch.data());
        }
        done += m;
    }

    // Retirement runs after all pieces. A voice whose envelope went idle or whose fade reached
    // zero is silenced, which also clears its fade flag.
    for (auto& voice : voices)
    {
        const std::size_t index = indexOf(voice);
        const bool faded = fading[index] && fadeGain[index] <= 0.0f;
        if (voice.active && (voice.ampEnvelope.isIdle() || faded))
        {
            silenceVoice(voice);
            // A cut-off model may hold ringing state (a string, a resonator) for its next note.
            if (faded && voice.oscillator != nullptr)
                voice.oscillator->reset();
        }
    }
}

int VoiceManager::getNumFadingVoices() const noexcept
{
    int count = 0;
    for (const auto& voice : voices)
        if (voice.active && isFading(voice))
            ++count;
    return count;
}

int VoiceManager::getNumActiveVoices() const noexcept
{
    int count = 0;
    for (const auto& voice : voices)
        if (voice.active)
            ++count;
    return count;
}

} // namespace tormeldrizzek
