#pragma once
// The polyphonic engine: 24 voices, the oscillators and filters they play through, note
// allocation for poly, mono and mono-legato play, the sustain pedal, pitch bend, and the
// settings the parameters drive.
#include "engine/filters/FilterInterface.h"
#include "engine/oscillators/OscillatorFactory.h"
#include "engine/oscillators/OscillatorInterface.h"
#include "engine/oscillators/OscillatorType.h"
#include "engine/voice/Voice.h"
#include "engine/voice/VoicePitch.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace tormeldrizzek
{
class ResynthesisSourceFeed;
class TuningManager;

enum class MonoMode : std::int32_t
{
    poly = 0,
    mono = 1,
    monoLegato = 2
};

class VoiceManager
{
public:
    static constexpr int numVoices = 24;
    static constexpr int maxHeldNotes = 32;
    static constexpr int maxPitchPlanes = 256;

    struct HeldNote
    {
        int note = -1;
        float velocity = 0.0f;
    };

    // The 24 oscillators of one type, built and prepared away from the audio thread for the rate
    // and block size they were built at, then swapped in whole.
    struct OscillatorBank
    {
        OscillatorType type = OscillatorType::classic;
        double sampleRate = 0.0;
        int blockSize = 0;
        std::array<std::unique_ptr<OscillatorInterface>, numVoices> models;
    };

    // The 24 filters of one type, likewise.
    struct FilterBank
    {
        FilterType type = 1;
        double sampleRate = 0.0;
        std::array<std::unique_ptr<FilterInterface>, numVoices> models;
    };

    VoiceManager() = default;
    ~VoiceManager();
    VoiceManager(const VoiceManager&) = delete;
    VoiceManager& operator=(const VoiceManager&) = delete;

    // ---- Lifecycle (audio thread while not processing) ----
    // Sizes the buffers, prepares every voice, recreates oscillators and filters, then resets.
    // A rate that is not positive means 44100. Allocates.
    void prepare(double rate, int block);
    // Silences every voice and clears counters, bend position, pedal and held notes.
    void reset() noexcept;
    // Before audio starts; also handed to every voice's pitch. May be null.
    void setTuningManager(const TuningManager* manager) noexcept;
    // Before audio starts; used from the next oscillator creation on. May be null.
    void setResynthesisSourceFeed(ResynthesisSourceFeed* feed) noexcept;
    // Before audio starts: how an oscillator of each type is built, used from the next oscillator
    // creation on. Until it is set every type gives voices without an oscillator (silent).
    void setOscillatorFactories(const OscillatorFactories& factories) noexcept;

    // ---- Notes (audio thread) ----
    // velocity 0..1. False (and nothing changes) when the tuning gives the note no frequency.
    bool noteOn(int note, float velocity) noexcept;
    void noteOff(int note) noexcept;
    void setSustainPedal(bool down) noexcept;
    // Silences every voice at once (for use while the output is already silent).
    void allNotesOff() noexcept;
    // MIDI all-notes-off: releases every held note as its note-off would; the sustain pedal keeps
    // holding what it holds, and release envelopes run.
    void releaseAllNotes() noexcept;
    // All-sound-off and panic: every sounding voice fades to silence over fadeOutSeconds, then
    // is silenced; no new note is held back meanwhile.
    void fadeOutAllVoices() noexcept;
    // Called every block; an unchanged mode does nothing. Entering mono keeps the newest held
    // voice and fades the others out as fadeOutAllVoices does.
    void setMonoMode(MonoMode mode) noexcept;
    // -1..1 (clamped); re-bends the sounding voices when it moved.
    void setPitchBendPosition(double position) noexcept;
    // Parameter thread: publishes the ranges (keys, clamped to 1..64); the sounding voices are
    // re-bent on the audio thread before the next rendered piece.
    void setPitchBendRange(int up, int down) noexcept;
    // Re-reads the tuning for every sounding voice (after a tuning change).
    void applyContinuousRetuning() noexcept;
    // Audio thread, at the start of every host block of `samples` samples: the settings that come
    // with the block (transposition, pitch-envelope amount, the oscillators' stepped controls)
    // follow a line across it.
    void setSettingLineSamples(int samples) noexcept;

    // ---- Modules and filters ----
    // Builds the 24 oscillators of a type for the prepared rate and block size. Allocates: any
    // thread but the audio thread, never while prepare runs.
    std::unique_ptr<OscillatorBank> buildOscillatorBank(OscillatorType type) const;
    // The same for 24 filters of a type (a type outside 0..7 gives voices without filters).
    std::unique_ptr<FilterBank> buildFilterBank(FilterType type) const;
    // Audio thread: swaps the bank's models with the voices' own, so the bank then holds the old
    // ones (for its owner to free elsewhere). False, and nothing changes, when the bank was built
    // for another rate or block size. Sounding voices keep their envelopes; their new
    // oscillators are started by restartSoundingVoices.
    bool installOscillatorBank(OscillatorBank& bank) noexcept;
    bool installFilterBank(FilterBank& bank) noexcept;
    // Audio thread: starts every sounding voice's oscillator again at the voice's pitch and
    // velocity (after new models or module values), re-reading its pitch planes; a releasing
    // voice's oscillator is stopped again.
    void restartSoundingVoices() noexcept;
    // A different type builds and installs the 24 oscillators at once (allocates: prepare and
    // tests; the processor hands banks over instead).
    void setOscillatorType(OscillatorType type);
    // Module parameter index to a normalised value, to every oscillator.
    void parameterChanged(int index, float value) noexcept;
    // Re-reads the oscillators' plane declarations for every sounding voice.
    void refreshPitchPlanes() noexcept;
    // A different type builds and installs the 24 filters at once (allocates, as above).
    void setFilterType(FilterType type);

    // ---- Settings for all voices ----
    // Parameter thread: envelope times in seconds and levels 0..1; the envelopes clamp.
    void setEnvelopeAttack(float seconds) noexcept;
    void setEnvelopeDecay(float seconds) noexcept;
    void setEnvelopeSustain(float level) noexcept;
    void setEnvelopeRelease(float seconds) noexcept;
    void setFilterEnvelopeAttack(float seconds) noexcept;
    void setFilterEnvelopeDecay(float seconds) noexcept;
    void setFilterEnvelopeSustain(float level) noexcept;
    void setFilterEnvelopeRelease(float seconds) noexcept;
    void setPitchEnvelopeAttack(float seconds) noexcept;
    void setPitchEnvelopeDecay(float seconds) noexcept;
    void setPitchEnvelopeSustain(float level) noexcept;
    void setPitchEnvelopeRelease(float seconds) noexcept;
    // Parameter thread: cents of pitch at envelope level 1.
    void setPitchEnvelopeAmount(double cents) noexcept;
    // Parameter thread: cents of slow random drift (negative counts as 0).
    void setDriftDepth(double cents) noexcept;
    // Parameter thread: seconds of legato glide (negative counts as 0).
    void setPortamentoTime(double seconds) noexcept;
    // Audio thread: cutoff in Hz, resonance 0..100 (the filter clamps), keytrack offset in keys,
    // filter-envelope depth in cents at level 1. Cutoff, resonance and depth come from a host once
    // per block of `samples` samples: sounding voices follow each along a line across the block
    // (at least 5 ms), silent ones take it at once.
    void setFilterCutoff(double hz, int samples = 0) noexcept;
    void setFilterResonance(double resonance, int samples = 0) noexcept;
    void setFilterKeytrackSteps(int keys) noexcept;
    void setFilterKeytrackEnabled(bool enabled) noexcept;
    void setFilterEnvelopeAmount(double cents, int samples = 0) noexcept;

    // ---- Rendering (audio thread) ----
    // Clears out[0..n), then adds the mono sum of every sounding voice; retires the voices
    // whose amplitude envelope finished.
    void renderNextBlock(float* out, int n) noexcept;

    int getNumActiveVoices() const noexcept;
    // Voices fading out after all-sound-off, panic or a mode change; still counted as active.
    int getNumFadingVoices() const noexcept;

    // Length of the fade of all-sound-off, panic and a mode change.
    static constexpr double fadeOutSeconds = 0.005;

    // Longest piece the voices render at once. What a voice works out once per piece (the block
    // frequency under a moving pitch, the overtone envelopes' linear motion and the series
    // rebuild that goes with it) then moves as often for a host in long blocks as for one in
    // blocks of this size, which stay one piece and cost nothing extra.
    static constexpr int longestPiece = 512;

    // Read-only views for tests, benchmarks and diagnostics.
    const Voice& getVoice(int index) const noexcept { return voices[static_cast<std::size_t>(index)]; }
    MonoMode getMonoMode() const noexcept { return monoMode; }
    // The prepared rate (44100 before the first prepare).
    double getSampleRate() const noexcept { return sampleRate; }
    OscillatorType getOscillatorType() const noexcept { return oscillatorType; }
    FilterType getFilterType() const noexcept { return filterType; }
    const PitchBend& getPitchBend() const noexcept { return bend; }
    int getLastNote() const noexcept { return lastNote; }
    int getHeldNoteCount() const noexcept { return heldCount; }
    int getHeldOverflow() const noexcept { return heldOverflow; }
    int getScratchSize() const noexcept { return static_cast<int>(scratch.size()); }

private:
    Voice* findFreeVoice() noexcept;
    Voice* findOldestVoice() noexcept;
    Voice* findNewestActiveVoice() noexcept;
    Voice* findHeldVoiceForNote(int note) noexcept;
    Voice* findVoiceForNote(int note, bool skipSustainHeld) noexcept;

    void pushMonoHeldNote(int note, float velocity) noexcept;
    int findMonoHeldIndex(int note) const noexcept;
    void removeMonoHeldNote(int note) noexcept;
    void clearMonoHeldNotes() noexcept;

    bool startVoice(Voice& voice, int note, float velocity, bool retrigger) noexcept;
    void playMonoTopNote(bool legatoAllowed) noexcept;
    int readPlaneDeclarations(const Voice& voice, int* offsets) noexcept;
    void applyPublishedBendRange() noexcept;

    // Releases a sounding voice and starts its fade to silence.
    void fadeOutVoice(Voice& voice) noexcept;
    // Voice::silence, and the end of any fade of that voice.
    void silenceVoice(Voice& voice) noexcept;
    bool isFading(const Voice& voice) const noexcept;
    std::size_t indexOf(const Voice& voice) const noexcept;
    // Ramps n samples of a fading voice down; true once its gain reached 0.
    bool applyFade(std::size_t index, float* buffer, int n) noexcept;

    bool isMono() const noexcept { return monoMode != MonoMode::poly; }

    std::array<Voice, numVoices> voices;
    std::array<std::unique_ptr<OscillatorInterface>, numVoices> oscillators;
    std::array<std::unique_ptr<FilterInterface>, numVoices> filters;
    OscillatorType oscillatorType = OscillatorType::classic;
    FilterType filterType = 1; // bypass
    std::vector<float> scratch;
    std::vector<float> frequencyScale;
    // The second voice of a pair rendered side by side (Voice::renderPair).
    std::vector<float> pairScratch;
    std::vector<float> pairFrequencyScale;
    double sampleRate = 44100.0;
    int blockSize = 0;
    std::uint64_t startCounter = 0;
    int lastNote = -1;
    bool sustainPedal = false;
    PitchBend bend;
    const TuningManager* tuningManager = nullptr;
    ResynthesisSourceFeed* resynthesisFeed = nullptr;
    OscillatorFactories oscillatorFactories{};
    std::array<HeldNote, maxHeldNotes> heldNotes{};
    int heldCount = 0;
    int heldOverflow = 0;
    MonoMode monoMode = MonoMode::poly;

    // Bend ranges as the parameter thread last published them; the audio thread copies them
    // into bend (and re-bends) before it renders.
    std::atomic<std::int32_t> publishedBendUp{ 2 };
    std::atomic<std::int32_t> publishedBendDown{ 2 };

    std::array<int, maxPitchPlanes> planeOffsetBuffer{};

    // Per voice: the gain of a fade to silence in progress, and whether one runs.
    std::array<float, numVoices> fadeGain{};
    std::array<bool, numVoices> fading{};
    float fadeStep = 1.0f;
};

} // namespace tormeldrizzek
