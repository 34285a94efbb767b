#pragma once

#include "engine/additive/AdditiveEngine.h"
#include "engine/additive/AdditiveFX.h"
#include "engine/oscillators/OscillatorInterface.h"

namespace tormeldrizzek
{

// Common base of the series models (Classic, Geometric, Arithmetic): owns the partial renderer
// and the overtone effects, routes module parameters, keeps the voice's pitch planes and decides
// when the series must be built again. A model supplies only buildSeries and its own parameters.
// Audio thread only; prepare is the only call that allocates.
class AdditiveOscillator : public OscillatorInterface
{
public:
    static constexpr int maxPitchPlanes = 256;

    AdditiveOscillator() noexcept;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void reset() noexcept override;
    void start(float velocity, bool freshVoice) noexcept override;
    void stop() noexcept override;
    void setFrequencyHz(double hz) noexcept override;
    int getPitchPlaneOffsets(int* offsets, int capacity) noexcept override;
    void setPitchPlanes(const double* hz, int count) noexcept override;
    void setPitchPlanes(const double* hz, int count, unsigned changeCounter) noexcept override;
    void setFrequencyScale(const float* perSample, int count) noexcept override;
    void renderNextBlock(float* out, int numSamples) noexcept override;
    void setParameter(int index, float value) noexcept override;
    float getParameter(int index) const noexcept override;

    // Builds the model's partial series into the engine, following the series protocol.
    virtual void buildSeries(AdditiveEngine::Rebuild kind) noexcept = 0;
    // The model's own parameters other than the quality (index 1).
    virtual void setModuleParameter(int index, float value) noexcept;
    virtual float getModuleParameter(int index) const noexcept;

    // Rows handed over together: row i has the row number, index, ratio, amplitude and phase at
    // position i of each array; silent may be null (no silent rows).
    struct RowBatch
    {
        const int* rowNumber = nullptr;
        const int* index = nullptr;
        const double* ratio = nullptr;
        const double* amplitude = nullptr;
        const double* phaseCycles = nullptr;
        const bool* silent = nullptr;
        // Hz of each row's base x f0 that lie from the fundamental rather than in proportion to it
        // (a series spaced in Hz); null for none.
        const double* heldHz = nullptr;
        int count = 0;
    };

    const AdditiveEngine& getEngine() const noexcept { return engine; }
    const AdditiveFX& getFx() const noexcept { return fx; }
    int getFirstSeriesRow() const noexcept { return firstSeriesRow; }
    bool isSeriesDirty() const noexcept { return seriesDirty; }

protected:
    // Rebuild 0 with the effects' current values (phases restart).
    void freshRebuild() noexcept;
    // Rebuild 1 (running partials keep their phases), then Rebuild 0 when the first admitted
    // row moved, because the slots no longer line up with the previous build.
    void retuneRebuild() noexcept;

    // Walks one series build: passes rows through the effects and admits them into the engine
    // by the protocol's rules (Nyquist end, 20 Hz floor, partial limit).
    class SeriesWalk
    {
    public:
        SeriesWalk(AdditiveOscillator& owner, int skipLimit) noexcept;
        // False once the series has ended. A silent row is tested but not added.
        bool row(int rowNumber, int index, double ratio, double amplitude, double phaseCycles,
                 bool silent = false) noexcept;
        // The same as row for each row of the batch in turn, stopping where the series ends, with
        // the effects worked out for many rows at once. Rows from the one found with admitLimit
        // rows admitted on are left unwalked, as a caller that hands rows while fewer are admitted.
        bool rows(const RowBatch& batch, int admitLimit = AdditiveEngine::maxPartialCount) noexcept;
        int admitted() const noexcept { return admittedCount; }

    private:
        // The admission rules for a row whose effects are known; heldHz are the Hz of it that stay
        // when the pitch moves inside the block, ceilingGlideHz how far the conform ceiling's glide
        // moves it across the block.
        bool admit(int rowNumber, int index, double amplitude, double phaseCycles, bool silent,
                   const AdditiveFX::RowMotion& m, double heldHz, double ceilingGlideHz) noexcept;

        AdditiveOscillator& owner;
        double f0;
        double nyquist;
        int skipLimit; // rows skipped below 20 Hz before the series gives up; negative for none
        int skipped = 0;
        int admittedCount = 0;
        int walked = 0; // rows handed so far, the position of the next
        AdditiveFX::PlaneSearch planeSearch;
    };

    // Step 1 of the protocol: false (and the engine left empty) when there is no fundamental.
    bool beginSeries(AdditiveEngine::Rebuild kind, bool applyAmplitudes) noexcept;

    AdditiveEngine engine;
    AdditiveFX fx;
    double pitchPlaneHz[maxPitchPlanes]{};
    int pitchPlaneCount = 0;
    unsigned pitchPlaneCounter = 0;
    unsigned planeVersion = 0; // changes whenever the planes are written
    // Whether the planes rise, as last found, and for which version and count.
    bool planesRising = false;
    bool planeOrderKnown = false;
    unsigned planeOrderVersion = 0;
    int planeOrderCount = 0;
    bool seriesDirty = false;
    double builtConform = 0.0;
    double builtStretch = 1.0;
    double builtOffset = 0.0;
    int firstSeriesRow = 0;
    // Samples over which a build glides each partial to the block's end (the offset glide);
    // 0 outside the per-block build. Models hand it to finishBuild.
    int seriesRampSamples = 0;

private:
    // One piece of a block, short enough for its overtone motion to be followed linearly.
    void renderPiece(float* out, int numSamples) noexcept;
    void takeBuiltValues() noexcept;
    // The voice's frequency scale for its next block, as handed.
    const float* handedScale = nullptr;
    int handedScaleCount = 0;
    void copyPlanes(const double* hz, int n) noexcept;
};

} // namespace tormeldrizzek
