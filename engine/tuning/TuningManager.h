#pragma once

#include "engine/tuning/MtsEspClient.h"
#include "engine/tuning/TuningSource.h"
#include "engine/tuning/Tunings.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tormeldrizzek
{

// Result of resolving a key a number of steps away from a note.
struct StepFrequencies
{
    double noteHz = 0.0;
    double targetHz = 0.0;
    bool resolved = false;
    bool equalTemperedFallback = false;
};

// Turns MIDI notes into Hz for the whole instrument. Writers (publication, loading, source)
// run on the message thread, serialised by the caller; readers run on the audio thread and
// never wait, lock, allocate or free: the parsed tuning is handed over as a reference-counted
// snapshot behind an atomic pointer, only the publisher ever waits (by yielding), and a
// replaced snapshot keeps the publisher's reference until no reader holds it, so that the last
// reference always comes back to the publisher, which frees it.
class TuningManager
{
public:
    struct Snapshot
    {
        std::shared_ptr<const Tunings::Tuning> tuning;
        std::atomic<std::int32_t> refCount{ 1 };
    };

    // The built-in "12ed2" scale with the "C262 linear" mapping text, as published at start.
    static const char* const builtInScaleText;
    static const char* const builtInMappingText;

    TuningManager();
    ~TuningManager();
    TuningManager(const TuningManager&) = delete;
    TuningManager& operator=(const TuningManager&) = delete;

    // Does nothing; the tuning does not depend on the sample rate.
    void prepare(double sampleRate) noexcept;
    // Message thread. A different source moves the generation.
    void setSource(TuningSource newSource) noexcept;
    // Parameter thread. Stores the transposition and moves the generation, also when unchanged.
    void setTransposeCents(double cents) noexcept;
    // 255 under the Scala source (the table reaches that far), else 127.
    int highestResolvableNote() const noexcept;

    // Message thread, before audio starts / after it ends.
    void registerMtsClient();
    void deregisterMtsClient();

    // Audio thread. Hz of a note, transposed.
    double frequencyForNote(int note) const noexcept;
    // Audio thread. True for notes the tuning leaves out; they are not played.
    bool shouldFilterNote(int note) const noexcept;
    // Audio thread. shouldFilterNote and frequencyForNote (0 where left out) for count keys, read
    // from one hold on the tuning.
    void resolveKeys(const int* keys, int count, double* hz, bool* filtered) const noexcept;
    // Audio thread. Frequencies of a note and of the key `steps` keys away (untransposed),
    // falling back towards the note where the target key is left out.
    StepFrequencies resolveStepFrequencies(int note, int steps, bool clampToRange) const noexcept;
    // Audio thread. Hz of the key `steps` keys above the note, transposed; 0 when unresolved.
    double frequencyForSteps(int note, int steps) const noexcept;
    // Audio thread. Ratio of the key `steps` keys away to the note (pitch bend).
    double stepRatioForNote(int note, int steps) const noexcept;

    // Any thread. The ratio every frequency above is multiplied by for the transposition.
    double getTransposeRatio() const noexcept { return transposeRatio.load(std::memory_order_relaxed); }
    // Any thread. The source in force.
    TuningSource getSource() const noexcept { return source.load(); }
    // Any thread. Moves whenever what a note sounds at may have changed.
    std::int64_t getGeneration() const noexcept { return generation.load(); }

    // Message thread. Texts for the tuning panel.
    std::string getScaleName() const;
    std::string getStatusText() const;

    // Message thread. The scale and mapping texts in force and the mapping's name, as stored.
    const std::string& getSclText() const noexcept { return sclText; }
    const std::string& getKbmText() const noexcept { return kbmText; }
    const std::string& getKbmName() const noexcept { return kbmName; }
    // Message thread. The mapping's name as a restored state gives it.
    void setKbmName(std::string name) { kbmName = std::move(name); }

    // Message thread. Publishes the built-in scale and mapping; the source is not changed.
    void loadDefaultScale();
    // Which text a refused load failed on: the scale's, the mapping's, or the two together
    // (a tuning that the scale and mapping only make unplayable between them).
    enum class TextFault
    {
        none,
        scale,
        mapping,
        both
    };

    // Message thread. Parses and publishes a scale and mapping; an empty text keeps the stored
    // one. On failure writes one sentence into `error` (and, when asked, which text it is about
    // into `fault`), returns false and changes nothing.
    bool loadScaleFromText(std::string scl, std::string kbm, std::string& error, const std::string& kbmNameIn,
                           TextFault* fault = nullptr);

    // The publication protocol. tryAcquire gives the caller one reference (or null); release
    // drops one, freeing the snapshot with the last. A reader never drops the last: retire keeps
    // the publisher's reference on the retired list until the readers have let go.
    Snapshot* tryAcquire() const noexcept;
    static void release(Snapshot* snapshot) noexcept;
    void publish(std::shared_ptr<const Tunings::Tuning> tuning);

private:
    // Tests reach the stored texts to set up states no public call leaves behind.
    friend struct TuningManagerTestAccess;

    // Publisher, with room for one more entry on the retired list (publish makes it).
    void retire(Snapshot* snapshot) noexcept;
    // Publishes the tuning parsed from sclText and kbmText and marks it as theirs.
    void publishFromTexts(std::shared_ptr<const Tunings::Tuning> tuning);
    void waitForReaders() const noexcept;
    // Publisher: frees the retired snapshots that only the list still holds.
    void freeRetired() noexcept;
    double transposed(double hz) const noexcept { return hz * transposeRatio.load(std::memory_order_relaxed); }

    std::atomic<TuningSource> source{ TuningSource::scala };
    std::atomic<std::int64_t> generation{ 0 };
    // Message thread only.
    std::string sclText;
    std::string kbmText;
    std::string kbmName;
    std::atomic<Snapshot*> currentSnapshot{ nullptr };
    mutable std::atomic<std::int32_t> readerCount{ 0 };
    // Publisher only: replaced snapshots, each with the publisher's reference, that a reader may
    // still hold.
    std::vector<Snapshot*> retired;
    std::atomic<double> transposeCents{ 0.0 };
    std::atomic<double> transposeRatio{ 1.0 };
    MTSClient* mtsClient = nullptr;
    // Message thread: the tuning in force was parsed from sclText and kbmText (a tuning
    // published directly was not).
    bool tuningIsFromTexts = false;
};

} // namespace tormeldrizzek
