#pragma once

#include "engine/additive/AdditiveEngine.h"
#include "engine/additive/AdditiveFX.h"
#include "engine/additive/BlockFrequencyScale.h"
#include "engine/oscillators/OscillatorInterface.h"
#include "engine/oscillators/ResynthesisPeakMatch.h"
#include "engine/oscillators/ResynthesisSourceFeed.h"

#include <cstdint>

namespace tormeldrizzek
{

// Plays an analysed sample as a bank of gliding sine partials at the pitch of the played note.
// A playback position moves through the analysis frames (looping or once); partial slots follow
// the peaks from frame to frame, and the engine is rebuilt once per stretch between two events
// (a frame boundary or the end of a birth fade) with every partial gliding linearly across it.
// The analysis arrives through the feed, read once at the start of every block.
// Audio thread only; prepare is the only call that allocates. The tracking half of the class
// lives in ResynthesisTracking.cpp.
class ResynthesisOscillator final : public OscillatorInterface
{
public:
    static constexpr int maxSlots = 512;
    static constexpr int maxPitchPlanes = 256;
    // The playback never advances faster than one frame per this many samples, whatever hop a
    // stored analysis claims, so a crafted tiny hop cannot make every sample a rebuild. Real
    // analyses have hops of at least 512 source samples, far above this at any speed.
    static constexpr double minimumSamplesPerFrame = 32.0;
    // Longest fade-out of a replaced sound: the 5 ms birth fade up to 409.6 kHz, shorter above.
    static constexpr int maxCrossfadeSamples = 2048;

    struct TrackSlot
    {
        float ratio = 0.0f;     // frequency ratio to the analysis fundamental
        float amplitude = 0.0f; // linear
        int missedFrames = 0;   // consecutive projections without a matching peak
        bool active = false;
        int serial = 0;        // birth number: the slot is the same partial while it is unchanged
        float phase = 0.0f;    // initial phase in cycles
        int fadeRemaining = 0; // samples of birth fade still to go
    };

    struct QuietCandidate
    {
        float ratio = 0.0f;
        float amplitude = 0.0f;
        int frames = 0; // consecutive frames it was seen
    };

    // The slots of one analysis frame.
    struct TrackTable
    {
        TrackSlot slots[maxSlots];
        int freeSlots[maxSlots];
        int freeCount = 0;
        QuietCandidate candidates[maxSlots];
        int candidateCount = 0;
        int nextSerial = 0;
        int frame = -1;
        int order[maxSlots]; // active slots by ascending ratio
        int orderCount = 0;
    };

    struct Segment
    {
        int frameA = 0;
        int frameB = 0;
        double fraction = 0.0; // position between A and B, 0..1
    };

    // Reads its sources from `feed`, which may be null (the oscillator then stays silent).
    explicit ResynthesisOscillator(ResynthesisSourceFeed* feed) noexcept;

    const char* getName() const override { return "Resynthesis"; }

    // A rate that is not positive means 44100 (birth fade 220 samples, partial ceiling 22050 Hz).
    void prepare(double sampleRate, int maximumBlockSize) override;
    // Forgets the position, the tracking and the source read last; the engine falls silent.
    void reset() noexcept override;
    // Every note restarts the sample at its first frame with fresh phases; on a voice that was
    // sounding (freshVoice false) the old partials fade out while the new ones fade in.
    void start(float velocity, bool freshVoice) noexcept override;
    // Releases the effect envelopes; the sample plays on.
    void stop() noexcept override;
    // Negative and NaN mean no fundamental; used by the next build.
    void setFrequencyHz(double hz) noexcept override;

    int getPitchPlaneOffsets(int* offsets, int capacity) noexcept override;
    void setPitchPlanes(const double* hz, int count) noexcept override;
    void setPitchPlanes(const double* hz, int count, unsigned changeCounter) noexcept override;
    // Used only for a block of exactly `count` samples.
    void setFrequencyScale(const float* perSample, int count) noexcept override;

    // Adds the partial sum, scaled by 1/16, into out[0..numSamples).
    void renderNextBlock(float* out, int numSamples) noexcept override;

    int getNumParameters() const noexcept override { return 3; }
    // 0 speed, 1 quality, 2 loop (below 0.5) or one-shot, 64..77 the overtone effects.
    void setParameter(int index, float value) noexcept override;
    float getParameter(int index) const noexcept override;

    // Partial tracking (ResynthesisTracking.cpp); public so that the tracking can be driven
    // frame by frame once a block has taken an analysis.
    static void clearTrackTable(TrackTable& table) noexcept;
    static float initialPhaseFor(int serial) noexcept;
    void resetTracking() noexcept;
    int allocateSlot(TrackTable& table) noexcept;
    void birthSlot(TrackTable& table, double ratio, double amplitude) noexcept;
    void projectTrackingFrame(int frame) noexcept;
    void advanceTrackingTo(int frame) noexcept;
    bool lookaheadContinues(int slot, int frame) const noexcept;
    Segment prepareSegment() noexcept;
    int samplesToNextFade() const noexcept;

    // Read access for tests.
    const AdditiveEngine& getEngine() const noexcept { return engine; }
    const AdditiveFX& getFx() const noexcept { return fx; }
    const TrackTable& getCurrentTable() const noexcept { return tables[currentTable]; }
    const TrackTable& getLookaheadTable() const noexcept { return tables[1 - currentTable]; }
    bool isLookaheadValid() const noexcept { return lookaheadValid; }
    double getPosition() const noexcept { return position; }
    double getSpeed() const noexcept { return speed; }
    bool isLooping() const noexcept { return loop; }
    int getBirthFadeSamples() const noexcept { return birthFadeSamples; }
    int getBuiltCount() const noexcept { return builtCount; }

private:
    struct BuiltRow
    {
        double h1 = 0.0, h2 = 0.0; // start and end frequency of the stretch
        double a1 = 0.0, a2 = 0.0; // start and end amplitude
        double dS = 0.0, dC = 0.0; // Hz per unit of stretch and conform motion
        bool audible = false;
    };

    void forgetSource() noexcept;
    // Empties the engine and drops what was fading out: nothing sounds afterwards.
    void silence() noexcept;
    // Renders the sound of the last build ahead, fading out over the birth fade, so that a
    // restart (a retrigger of a sounding voice, a new analysis) crossfades into the new partials
    // fading in instead of cutting the old ones off.
    void captureCrossfade() noexcept;
    void mixCrossfade(float* out, int samples) noexcept;
    int frameCount() const noexcept;
    void rebuildAtPosition(int samples, double samplesPerFrame, const Segment& segment) noexcept;
    void emptyBuild(int samples) noexcept;
    void resetSlotMaps() noexcept;
    void advanceFades(int samples, int frameB) noexcept;
    int trackedLimit() const noexcept;

    AdditiveEngine engine;
    AdditiveFX fx;
    ResynthesisSourceFeed* feed = nullptr;
    BlockFrequencyScale frequencyScale;
    double sampleRate = 44100.0;
    double minPartialHz = 20.0;
    double maxPartialHz = 22050.0;
    double position = 0.0;
    double speed = 1.0;
    bool loop = true;
    const ResynthesisPlayable* lastSource = nullptr;
    const ResynthesisAnalysis* lastAnalysis = nullptr;
    // The analysis is recognised by its serial as well as its address: a new analysis can be
    // allocated where a freed one lived while this voice was not rendering.
    std::uint64_t lastAnalysisSerial = 0;
    double lastHopSeconds = 0.0;
    bool started = false;

    TrackTable tables[2];
    int currentTable = 0;
    bool lookaheadValid = false;
    bool qualityRaised = false;
    int birthFadeSamples = 220;

    int lastBuiltFrame = -1;
    int builtCount = -1;
    bool remapPending = true;
    int slotEngineIndex[maxSlots];
    int slotSerialAtBuild[maxSlots];
    int remapList[maxSlots];
    BuiltRow rows[maxSlots];
    int soundingRows = 0;    // rows of the last build the engine plays now; 0 when it is silent
    double soundingF0 = 0.0; // the engine's fundamental at that build
    float crossfadeTail[maxCrossfadeSamples]{};
    int crossfadeLength = 0;   // samples of the tail
    int crossfadePosition = 0; // samples of it already played

    double pitchPlaneHz[maxPitchPlanes]{};
    int pitchPlaneCount = 0;
    unsigned pitchPlaneCounter = ~0u;

    // Projection scratch.
    float previousRatios[maxSlots];
    float previousAmplitudes[maxSlots];
    int candidateOrder[maxSlots];
    float candidateRatios[maxSlots];
    float candidateAmplitudes[maxSlots];
    float quietRatios[maxSlots];
    float quietAmplitudes[maxSlots];
    bool peakTaken[maxSlots];
    ResynthesisPeakMatch matchesA[maxSlots];
    ResynthesisPeakMatch matchesB[maxSlots];
};

} // namespace tormeldrizzek
