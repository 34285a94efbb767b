/*
 * Turns note numbers into Hz from one of three sources chosen atomically: twelve equal divisions,
 * an MTS-ESP client, or a Scala scale and keyboard mapping parsed from text. A parsed tuning is
 * published as a reference-counted Snapshot through currentSnapshot. A reader, which may be the
 * audio thread, takes a reference in tryAcquire while readerCount is raised. A publisher swaps the
 * pointer, waits for readerCount to reach zero, and puts the old snapshot on a retired list, which
 * frees it once only the list holds it. generation is bumped on each change of source,
 * transposition or tuning.
 */
#include "engine/tuning/TuningManager.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace tormeldrizzek
{

namespace
{
// Only the two transposition values use relaxed order. Every other atomic operation here keeps the
// default sequentially consistent order that the snapshot protocol depends on.
constexpr auto relaxed = std::memory_order_relaxed;
constexpr const char* builtInMappingName = "C262 linear";
constexpr const char* fallbackName = "12ed2";
// Passed as the channel. The MTS-ESP client ignores the channel and answers its single tuning.
constexpr int mtsChannelAll = -1;

double twelveEqualHz(int note) noexcept
{
    return 440.0 * std::exp2((note - 69) / 12.0);
}

int midiNote(int note) noexcept
{
    return std::clamp(note, 0, 127);
}

// The sum is formed in 64 bits, so a note far outside the int range cannot overflow. Keys past
// either end of the table all read the table's edge entry.
int tableIndex(std::int64_t note) noexcept
{
    return static_cast<int>(
        std::clamp<std::int64_t>(note + Tunings::Tuning::noteOffset, 0, Tunings::Tuning::tableSize - 1));
}

// A note's Hz in a published tuning (untransposed); 12ed2 without one.
double scalaHz(const Tunings::Tuning* tuning, int note) noexcept
{
    // The note goes to the table unclamped, so Scala keys up to 255 resolve. Without a tuning it
    // falls back to 12ed2 on the note clamped to 0..127.
    return tuning != nullptr ? Tunings::midiNoteZeroHz * tuning->frequencyTable[tableIndex(note)]
                             : twelveEqualHz(midiNote(note));
}

// True for a key the published tuning leaves out.
bool leftOut(const Tunings::Tuning* tuning, int note) noexcept
{
    // A negative scale position marks an unmapped key. Without a tuning, no key is left out.
    return tuning != nullptr && tuning->scalePositionTable[tableIndex(note)] < 0;
}

// Releases an acquired snapshot on every way out of a reader.
class AcquiredSnapshot
{
public:
    // tryAcquire may give null, and release accepts null, so tuning() is then null and scalaHz and
    // leftOut fall back.
    explicit AcquiredSnapshot(const TuningManager& manager) noexcept : snapshot(manager.tryAcquire()) {}
    ~AcquiredSnapshot() { TuningManager::release(snapshot); }
    AcquiredSnapshot(const AcquiredSnapshot&) = delete;
    AcquiredSnapshot& operator=(const AcquiredSnapshot&) = delete;

    const Tunings::Tuning* tuning() const noexcept { return snapshot != nullptr ? snapshot->tuning.get() : nullptr; }

private:
    TuningManager::Snapshot* snapshot;
};

// Reads the texts in place: a text of megabytes is neither copied nor split into copies.
std::shared_ptr<const Tunings::Tuning> parseTuning(const std::string& scl, const std::string& kbm,
                                                   TuningManager::TextFault& stage)
{
    // Each step sets the stage before it parses. An exception therefore leaves the stage naming
    // the text that failed, or both when building the tuning from the two parts throws.
    stage = TuningManager::TextFault::scale;
    Tunings::Scale scale = Tunings::parseSCLData(scl);
    scale.name = "Scale from patch";
    stage = TuningManager::TextFault::mapping;
    Tunings::KeyboardMapping mapping = Tunings::parseKBMData(kbm);
    mapping.name = "Mapping from patch";
    stage = TuningManager::TextFault::both;
    return std::make_shared<const Tunings::Tuning>(std::move(scale), std::move(mapping), false);
}
} // namespace

const char* const TuningManager::builtInScaleText = "! 12ed2: twelve equal divisions of the octave\n"
                                                    "12ed2\n"
                                                    "12\n"
                                                    "!\n"
                                                    "100.00000\n"
                                                    "200.00000\n"
                                                    "300.00000\n"
                                                    "400.00000\n"
                                                    "500.00000\n"
                                                    "600.00000\n"
                                                    "700.00000\n"
                                                    "800.00000\n"
                                                    "900.00000\n"
                                                    "1000.00000\n"
                                                    "1100.00000\n"
                                                    "2/1\n";

// The map is empty, so each key takes the next scale degree, with note 60 fixed at
// 261.6255653005986 Hz. That is twelveEqualHz(60), so the built-in tuning matches the 12ed2
// fallback note for note.
const char* const TuningManager::builtInMappingText =
    "! 12ed2 default mapping: note 60 at 261.6255653005986 Hz\n"
    "!\n"
    "! Size of map\n"
    "0\n"
    "! First and last MIDI notes to map - map the entire keyboard\n"
    "0\n"
    "127\n"
    "! Middle note where the first entry in the scale is mapped.\n"
    "60\n"
    "! Reference note where frequency is fixed\n"
    "60\n"
    "! Frequency for MIDI note 60\n"
    "261.6255653005986\n"
    "! Scale degree for formal octave. This is an empty mapping, so:\n"
    "0\n"
    "! Mapping. This is an empty mapping so list no keys\n";

TuningManager::TuningManager()
{
    // A snapshot is always published here: the default texts, or an empty tuning if parsing them
    // throws.
    loadDefaultScale();
}

TuningManager::~TuningManager()
{
    deregisterMtsClient();
    // Clearing the pointer first makes any later tryAcquire return null instead of taking a new
    // reference.
    Snapshot* old = currentSnapshot.exchange(nullptr);
    waitForReaders();
    // No reader runs any more: every reference left is the manager's own.
    release(old);
    for (Snapshot* snapshot : retired)
        release(snapshot);
}

void TuningManager::prepare(double /*sampleRate*/) noexcept {}

void TuningManager::setSource(TuningSource newSource) noexcept
{
    // generation moves only when the source really changes, so setting the same source again does
    // not count as a change.
    if (source.exchange(newSource) != newSource)
        generation.fetch_add(1);
}

void TuningManager::setTransposeCents(double cents) noexcept
{
    // A non-finite value would make every frequency unusable; it counts as no transposition.
    const double safeCents = std::isfinite(cents) ? cents : 0.0;
    transposeCents.store(safeCents, relaxed);
    // 100 cents gives a ratio of 2^(1/12) ≈ 1.0595, and -1200 gives 0.5.
    transposeRatio.store(std::exp2(safeCents / 1200.0), relaxed);
    generation.fetch_add(1);
}

int TuningManager::highestResolvableNote() const noexcept
{
    // Only a Scala table reaches past MIDI's 127. The other sources clamp notes to 0..127.
    return source.load() == TuningSource::scala ? 255 : 127;
}

void TuningManager::registerMtsClient()
{
    // A second call keeps the existing client, so each manager registers at most once.
    if (mtsClient == nullptr)
        mtsClient = MTS_RegisterClient();
}

void TuningManager::deregisterMtsClient()
{
    if (mtsClient != nullptr)
    {
        MTS_DeregisterClient(mtsClient);
        mtsClient = nullptr;
    }
}

double TuningManager::frequencyForNote(int note) const noexcept
{
    // n serves MTS-ESP and 12ed2. The Scala case passes the raw note, so keys 128..255 reach its
    // table.
    const int n = midiNote(note);
    double hz = 0.0;
    switch (source.load())
    {
        case TuningSource::scala:
        {
            // The hold ends with this block, so the snapshot is released before transposition.
            const AcquiredSnapshot snapshot(*this);
            hz = scalaHz(snapshot.tuning(), note);
            break;
        }
        case TuningSource::mtsEsp:
            // With the MTS-ESP source but no client yet registered, notes sound in 12ed2.
            hz = mtsClient != nullptr ? MTS_NoteToFrequency(mtsClient, n, mtsChannelAll) : twelveEqualHz(n);
            break;
        case TuningSource::twelveEd2:
            hz = twelveEqualHz(n);
            break;
        default:
            hz = 0.0;
            break;
    }
    return transposed(hz);
}

bool TuningManager::shouldFilterNote(int note) const noexcept
{
    const TuningSource src = source.load();
    if (src == TuningSource::twelveEd2)
        return false;
    if (src == TuningSource::mtsEsp)
        return mtsClient != nullptr && MTS_ShouldFilterNote(mtsClient, midiNote(note), mtsChannelAll);
    const AcquiredSnapshot snapshot(*this);
    return leftOut(snapshot.tuning(), note);
}

// keys, hz and filtered must each hold count entries. A filtered key gets 0 Hz. The non-Scala
// sources take no snapshot, so the per-key calls are cheap there.
void TuningManager::resolveKeys(const int* keys, int count, double* hz, bool* filtered) const noexcept
{
    if (count <= 0)
        return;
    if (source.load() != TuningSource::scala)
    {
        for (int j = 0; j < count; ++j)
        {
            filtered[j] = shouldFilterNote(keys[j]);
            hz[j] = filtered[j] ? 0.0 : frequencyForNote(keys[j]);
        }
        return;
    }
    // Each hold on the snapshot costs a handful of atomic operations; a voice's planes are
    // hundreds of keys, and a chord starts many voices in one block.
    const AcquiredSnapshot snapshot(*this);
    const Tunings::Tuning* tuning = snapshot.tuning();
    for (int j = 0; j < count; ++j)
    {
        filtered[j] = leftOut(tuning, keys[j]);
        hz[j] = filtered[j] ? 0.0 : transposed(scalaHz(tuning, keys[j]));
    }
}

// Finds the Hz of a note and of the mapped key nearest to note + steps on the note's side. A
// filtered starting note returns the result without marking it resolved. The clamp keeps the
// target at or below the source's highest note; for example, note 120 with 20 steps under MTS-ESP
// becomes 7 steps.
StepFrequencies TuningManager::resolveStepFrequencies(int note, int steps, bool clampToRange) const noexcept
{
    StepFrequencies result;
    const TuningSource src = source.load();
    if (clampToRange)
    {
        const int highest = src == TuningSource::scala ? 255 : 127;
        steps = static_cast<int>(
            std::clamp<std::int64_t>(steps, 0, std::max<std::int64_t>(0, std::int64_t(highest) - note)));
    }
    const int n = midiNote(note);
    // Computed in 64 bits, so a note plus a huge step count cannot overflow.
    const std::int64_t target = std::int64_t(note) + steps;

    // With the clamp, the target is a real note from 0 to 127. Without it, the ratio follows the
    // steps without limit, so note 60 with 12 steps gives about 523.25 Hz.
    auto equalTempered = [&] {
        result.noteHz = twelveEqualHz(n);
        result.targetHz = clampToRange ? twelveEqualHz(static_cast<int>(std::clamp<std::int64_t>(target, 0, 127)))
                                       : result.noteHz * std::exp2(steps / 12.0);
        result.resolved = true;
        result.equalTemperedFallback = true;
        return result;
    };

    if (src == TuningSource::mtsEsp)
    {
        if (mtsClient == nullptr)
            return equalTempered();
        if (MTS_ShouldFilterNote(mtsClient, n, mtsChannelAll))
            return result;
        result.resolved = true;
        result.noteHz = result.targetHz = MTS_NoteToFrequency(mtsClient, n, mtsChannelAll);
        const int k = static_cast<int>(std::clamp<std::int64_t>(target, 0, 127));
        // Walks down from the target toward the note and stops at the first unfiltered key. For
        // note 60 with 2 steps, where 62 is filtered and 61 is not, the result is 61's Hz.
        if (steps > 0)
        {
            for (int key = k; key >= n; --key)
            {
                if (!MTS_ShouldFilterNote(mtsClient, key, mtsChannelAll))
                {
                    result.targetHz = MTS_NoteToFrequency(mtsClient, key, mtsChannelAll);
                    break;
                }
            }
        }
        else if (steps < 0)
        {
            // Walks down from just below the note to the target, overwriting the result each time.
            // The last unfiltered key wins, and that is the one nearest the target. For note 60
            // with -2 steps, where 58 is filtered, the result is 59.
            for (int key = n - 1; key >= k; --key)
            {
                if (!MTS_ShouldFilterNote(mtsClient, key, mtsChannelAll))
                    result.targetHz = MTS_NoteToFrequency(mtsClient, key, mtsChannelAll);
            }
        }
        return result;
    }

    if (src == TuningSource::twelveEd2)
        return equalTempered();

    const AcquiredSnapshot snapshot(*this);
    const Tunings::Tuning* tuning = snapshot.tuning();
    if (tuning == nullptr)
        return equalTempered();
    // A starting key the Scala mapping leaves out gives an unresolved result, as a filtered
    // MTS-ESP note does.
    if (tuning->scalePositionTable[tableIndex(note)] < 0)
        return result;
    result.resolved = true;
    result.noteHz = result.targetHz = Tunings::midiNoteZeroHz * tuning->frequencyTable[tableIndex(note)];

    // Keys beyond either end of the table all read its last entry, so the walks can start (or
    // stop) at the table's edge with the same outcome, however far the steps reach.
    constexpr std::int64_t lowestKey = -Tunings::Tuning::noteOffset;
    constexpr std::int64_t highestKey = Tunings::Tuning::tableSize - 1 - Tunings::Tuning::noteOffset;
    if (steps > 0)
    {
        // When the target lies past the table, the walk starts at the highest key, or at the note
        // if the note is higher. Millions of steps therefore cost no more than the table's width.
        const std::int64_t start = std::min<std::int64_t>(target, std::max<std::int64_t>(note, highestKey));
        for (std::int64_t key = start; key >= note; --key)
        {
            const int i = tableIndex(key);
            if (tuning->scalePositionTable[i] >= 0)
            {
                result.targetHz = Tunings::midiNoteZeroHz * tuning->frequencyTable[i];
                break;
            }
        }
    }
    else if (steps < 0)
    {
        // The same bound from below: the walk never goes past the lowest key unless the note
        // itself is lower.
        const std::int64_t stop =
            std::max<std::int64_t>(target, std::min<std::int64_t>(std::int64_t(note) - 1, lowestKey));
        for (std::int64_t key = std::int64_t(note) - 1; key >= stop; --key)
        {
            const int i = tableIndex(key);
            if (tuning->scalePositionTable[i] >= 0)
                result.targetHz = Tunings::midiNoteZeroHz * tuning->frequencyTable[i];
        }
    }
    return result;
}

double TuningManager::frequencyForSteps(int note, int steps) const noexcept
{
    const StepFrequencies r = resolveStepFrequencies(note, steps, true);
    // An unresolved result, meaning a filtered starting note, gives 0 Hz and is not transposed.
    return r.resolved ? transposed(r.targetHz) : 0.0;
}

// A ratio and not Hz, so transposition cancels out and is not applied. In 12ed2, 12 steps give
// exactly 2.0.
double TuningManager::stepRatioForNote(int note, int steps) const noexcept
{
    if (steps == 0)
        return 1.0;
    const TuningSource src = source.load();
    if (src == TuningSource::twelveEd2 || (src == TuningSource::mtsEsp && mtsClient == nullptr))
        return std::exp2(steps / 12.0);
    const StepFrequencies r = resolveStepFrequencies(note, steps, false);
    if (r.equalTemperedFallback)
        return std::exp2(steps / 12.0);
    if (r.resolved && r.noteHz > 0.0)
    {
        const double ratio = r.targetHz / r.noteHz;
        if (std::isfinite(ratio) && ratio > 0.0)
            return ratio;
    }
    // A filtered starting note, or a ratio that is not finite and positive, leaves the pitch where
    // it is.
    return 1.0;
}

std::string TuningManager::getScaleName() const
{
    // Only the MTS-ESP source asks the master. Every other source, 12ed2 included, reports the
    // published Scala snapshot's name.
    if (source.load() == TuningSource::mtsEsp)
    {
        if (mtsClient == nullptr)
            return fallbackName;
        const char* name = MTS_GetScaleName(mtsClient);
        return name != nullptr ? std::string(name) : std::string(fallbackName);
    }
    const AcquiredSnapshot snapshot(*this);
    if (snapshot.tuning() == nullptr)
        return fallbackName;
    const Tunings::Scale& scale = snapshot.tuning()->scale;
    // A scale's description is preferred, and its name is used only when the description is empty.
    return scale.description.empty() ? scale.name : scale.description;
}

std::string TuningManager::getStatusText() const
{
    const TuningSource src = source.load();
    if (src == TuningSource::twelveEd2)
        return fallbackName;
    if (src == TuningSource::mtsEsp)
    {
        if (mtsClient != nullptr && MTS_HasMaster(mtsClient))
            return getScaleName();
        return "No MTS-ESP master found; 12ed2 fallback";
    }
    {
        const AcquiredSnapshot snapshot(*this);
        if (snapshot.tuning() == nullptr)
            return fallbackName;
    }
    std::string status = getScaleName();
    // The mapping name follows the scale name after a comma, for example "<scale>, C262 linear".
    if (!kbmName.empty())
        status += ", " + kbmName;
    return status;
}

void TuningManager::loadDefaultScale()
{
    // Set before the attempt, so it stays the built-in name even when parsing fails.
    kbmName = builtInMappingName;
    try
    {
        TextFault stage = TextFault::none;
        auto tuning = parseTuning(builtInScaleText, builtInMappingText, stage);
        sclText = builtInScaleText;
        kbmText = builtInMappingText;
        publishFromTexts(std::move(tuning));
    }
    catch (const std::exception&)
    {
        // The fallback tuning replaces the current one but leaves the stored texts alone. publish
        // marks it as not read from the texts, so a later load parses again.
        publish(std::make_shared<const Tunings::Tuning>());
    }
}

// Parses and publishes a scale and mapping. On failure it returns false with the parser's message,
// names the failing text in fault when one is given, and leaves the tuning, the texts and kbmName
// as they were.
bool TuningManager::loadScaleFromText(std::string scl, std::string kbm, std::string& error,
                                      const std::string& kbmNameIn, TextFault* fault)
{
    error.clear();
    if (fault != nullptr)
        *fault = TextFault::none;
    // An empty argument keeps the stored text of that kind, so a caller can replace just the scale
    // or just the mapping.
    const bool keepsScl = scl.empty();
    const bool keepsKbm = kbm.empty();
    const std::string& effectiveScl = keepsScl ? sclText : scl;
    const std::string& effectiveKbm = keepsKbm ? kbmText : kbm;
    if (effectiveScl.empty() || effectiveKbm.empty())
    {
        error = "There is no scale text to parse.";
        return false;
    }

    // The tuning in force was read from the stored texts: reading them again would build the
    // same tables, so a state or preset that keeps the tuning costs no parse.
    const bool unchanged = tuningIsFromTexts && effectiveScl == sclText && effectiveKbm == kbmText;
    std::shared_ptr<const Tunings::Tuning> tuning;
    if (!unchanged)
    {
        TextFault stage = TextFault::none;
        try
        {
            tuning = parseTuning(effectiveScl, effectiveKbm, stage);
        }
        catch (const std::exception& e)
        {
            error = e.what();
            if (fault != nullptr)
                *fault = stage;
            return false;
        }
    }

    // An explicit name wins. A new mapping text takes the built-in name only when it equals the
    // built-in text, and loses any old name otherwise. A kept mapping keeps its name.
    if (!kbmNameIn.empty())
        kbmName = kbmNameIn;
    else if (!keepsKbm)
        kbmName = effectiveKbm == builtInMappingText ? builtInMappingName : "";
    // The texts are taken over, not copied: a scale text may be megabytes.
    if (!keepsScl)
        sclText = std::move(scl);
    if (!keepsKbm)
        kbmText = std::move(kbm);
    if (!unchanged)
        publishFromTexts(std::move(tuning));
    return true;
}

TuningManager::Snapshot* TuningManager::tryAcquire() const noexcept
{
    // After three swaps that each land between the load and the check, it gives up and returns
    // null. That one read then falls back to 12ed2 and nothing is left out.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        readerCount.fetch_add(1);
        Snapshot* snapshot = currentSnapshot.load();
        if (snapshot == nullptr)
        {
            readerCount.fetch_sub(1);
            return nullptr;
        }
        // While readerCount is raised, a publisher that swapped this snapshot out waits before
        // dropping its reference, so the snapshot is still alive for this increment.
        snapshot->refCount.fetch_add(1);
        readerCount.fetch_sub(1);
        // The check makes sure a reader keeps only a snapshot that was still current after its
        // increment. A snapshot already past retire's wait is dropped here, never held, and the
        // loop retries.
        if (currentSnapshot.load() == snapshot)
            return snapshot;
        release(snapshot);
    }
    return nullptr;
}

void TuningManager::release(Snapshot* snapshot) noexcept
{
    // Whichever holder takes the count from 1 to 0 deletes the snapshot, be it a reader, retire's
    // list or the destructor.
    if (snapshot != nullptr && snapshot->refCount.fetch_sub(1) == 1)
        delete snapshot;
}

void TuningManager::waitForReaders() const noexcept
{
    // Readers raise the count only across one load and one increment, so this spin is short.
    while (readerCount.load() != 0)
        std::this_thread::yield();
}

void TuningManager::retire(Snapshot* snapshot) noexcept
{
    if (snapshot == nullptr)
        return;
    // Past this wait no reader can take a new reference to the snapshot (it is no longer
    // current), so a count of 1 found later is the list's reference alone and stays so.
    waitForReaders();
    retired.push_back(snapshot);
    // A snapshot a reader still holds stays on the list. It is freed by a later publish, or by the
    // destructor.
    freeRetired();
}

void TuningManager::freeRetired() noexcept
{
    // The reader's last release comes before this load in the order of the count (both are
    // sequentially consistent), so whatever it read of the tuning happened before the free.
    retired.erase(std::remove_if(retired.begin(), retired.end(),
                                 [](Snapshot* s) {
                                     // A count of 1 means only the list holds the snapshot, and no
                                     // reader can raise it again.
                                     if (s->refCount.load() != 1)
                                         return false;
                                     release(s);
                                     return true;
                                 }),
                  retired.end());
}

void TuningManager::publish(std::shared_ptr<const Tunings::Tuning> tuning)
{
    auto snapshot = std::make_unique<Snapshot>();
    snapshot->tuning = std::move(tuning);
    // Room on the list is made before the exchange: once the old snapshot has left
    // currentSnapshot a reader may hold it, and a failing append must not free it.
    retired.reserve(retired.size() + 1);
    Snapshot* old = currentSnapshot.exchange(snapshot.release());
    // Cleared on every publish. Only publishFromTexts sets it again afterwards, so a fallback
    // tuning is never mistaken for one read from the stored texts.
    tuningIsFromTexts = false;
    // Readers can compare generation to notice that a new tuning has arrived.
    generation.fetch_add(1);
    if (old != nullptr)
        retire(old);
}

void TuningManager::publishFromTexts(std::shared_ptr<const Tunings::Tuning> tuning)
{
    // The mark is set after publish, because publish itself clears it.
    publish(std::move(tuning));
    tuningIsFromTexts = true;
}

} // namespace tormeldrizzek
