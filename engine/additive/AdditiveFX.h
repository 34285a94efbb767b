#pragma once

#include "engine/additive/AdditiveFxParameters.h"
#include "engine/additive/PowerCache.h"
#include "engine/additive/RowPowers.h"
#include "engine/additive/SeriesPowers.h"
#include "engine/modulators/Envelope.h"
#include "engine/primitives/LinearGlide.h"

#include <cstdint>
#include <vector>

namespace tormeldrizzek
{

// Overtone effects: stretch (ratio raised to a power), conform (pull towards the nearest pitch
// plane, or the fundamental without planes) and offset (Hz per row index), applied in that order
// to every partial row. Stretch and conform each have an envelope; per block the unit fixes the
// values a series is built with and fills per-sample motion buffers with how far they move
// inside the block, which the renderer follows linearly. Once a note has sounded, a change of the
// stretch, conform or offset control glides there over glideSeconds instead of stepping at the
// next block (a step in a partial's frequency zippers): stretch and conform through the motion
// buffers, the offset as a glide across each block. Likewise a row that the conform ceiling
// passes glides into or out of conform: each row has a share of the conform weight, 1 below
// the ceiling and 0 at or past it, which moves over glideSeconds, and the renderer glides the row
// across each block. Audio thread only; prepare allocates.
class AdditiveFX
{
public:
    static constexpr int firstParameter = moduleParameter::stretch;
    static constexpr int lastParameter = moduleParameter::additiveFxOffset;
    static constexpr double glideSeconds = 0.01;
    // Rows 0..510 can conform: 511 is the highest ceiling.
    static constexpr int ceilingRows = additiveFxCurve::highestCeiling;

    struct Row
    {
        int index = 0;     // row number within the series, 0 for the fundamental
        double base = 1.0; // ratio to the fundamental before the effects
    };

    struct RowMotion
    {
        double frequencyHz = 0.0;
        double perStretch = 0.0; // Hz per unit of stretch over this block (a secant)
        double perConform = 0.0; // Hz per unit of conform weight over this block
    };

    AdditiveFX() noexcept;

    // Sizes the motion buffers (the only allocation) and prepares both envelopes.
    void prepare(double sampleRate, int maximumBlockSize);
    void reset() noexcept;

    // Module parameters 64..77, normalised 0..1; other indices are ignored (or read as 0).
    void setParameter(int index, float value) noexcept;
    float getParameter(int index) const noexcept;

    void noteOn() noexcept;
    void noteOff() noexcept;
    // A fresh note: the controls take their values at once, as before any note has sounded.
    void settle() noexcept;

    // Advances both envelopes over n samples and fills the motion buffers for the block.
    void beginRenderBlock(int n) noexcept;
    // How many of the next n samples (at least 1) the renderer can follow as one piece: the motion
    // of a piece is followed linearly from its start to its end, so a piece ends at the peak of
    // an overtone envelope's attack, after a retrigger fade that a fast attack follows, and
    // before the stretch moves by more than largestStretchPerPiece.
    int samplesToFollow(int n) const noexcept;
    // A partial moves as ratio^stretch, which a straight line over a stretch span d follows to
    // within (d ln ratio)^2 / 8: under 3 cents up to the 16th harmonic at 0.04, about what a
    // 64-sample host block gives on a fast attack.
    static constexpr double largestStretchPerPiece = 0.04;

    double processRow(const Row& row, double f0, const double* planes, int planeCount) const noexcept;
    double processRowAt(const Row& row, double f0, const double* planes, int planeCount, double stretchValue,
                        double conformValue) const noexcept;
    RowMotion processRowMotion(const Row& row, double f0, const double* planes, int planeCount) const noexcept;

    // A walk up a series whose planes are known to be in rising order: each row's plane is
    // looked for first where the last row's was, which finds the very plane the full search does.
    struct PlaneSearch
    {
        bool inOrder = false; // planes[j - 1] <= planes[j] throughout
        int lo = -1;          // the last row's lower plane, -1 before the first
    };
    static bool planesInOrder(const double* planes, int planeCount) noexcept;
    RowMotion processRowMotion(const Row& row, double f0, const double* planes, int planeCount,
                               PlaneSearch* search) const noexcept;
    // The same with perStretch and perConform left undivided: how far the row's frequency moves
    // over the block with each moving control (0 for a still one). Divided by the spans below
    // they give processRowMotion's values to the bit; a series build leaves the divisions to the
    // renderer's conversion of the whole build.
    RowMotion processRowChange(const Row& row, double f0, const double* planes, int planeCount,
                               PlaneSearch* search) const noexcept;
    // processRowChange for the rows at walk positions first..first+n-1 of one series build (n at
    // most maxRowBatch), given their indices and base ratios: the same values to the bit, with the
    // powers of all the rows taken together. The positions key what is remembered between blocks:
    // the powers, and each row's plane, which planesVersion (changed by the caller whenever the
    // planes' values may have changed) keeps apart from other planes.
    // Only the motion of a moving control is written (processRowChange's is 0 for a still one);
    // the result says which.
    static constexpr int maxRowBatch = 64;
    struct BatchMotion
    {
        bool stretch = false;
        bool conform = false;
    };
    BatchMotion processRowChanges(int first, const int* index, const double* base, int n, double f0,
                                  const double* planes, int planeCount, unsigned planesVersion, PlaneSearch* search,
                                  double* frequencyHz, double* perStretch, double* perConform) noexcept;
    // The part of a row's processed frequency (frequencyHz, from the current values) that does not
    // follow the fundamental when the pitch moves inside a block: the offset, and of the row's
    // base the Hz it lies from the fundamental (baseHeldHz of base x f0, 0 for a series in
    // proportion), carried through stretch and conform by how the row follows the fundamental
    // there (their slope against f0, exact without stretch and conform).
    double heldHzOf(const Row& row, double baseHeldHz, double frequencyHz, double f0, const double* planes,
                    int planeCount) const noexcept;
    // How far stretch and conform move over the block; 1 for a still control.
    double getStretchSpan() const noexcept
    {
        return motionActive && stretchEnd != stretch ? stretchEnd - stretch : 1.0;
    }
    double getConformSpan() const noexcept
    {
        return motionActive && conformEnd != conform ? conformEnd - conform : 1.0;
    }

    double getConform() const noexcept { return conform; }
    double getStretch() const noexcept { return stretch; }
    double getConformEnd() const noexcept { return conformEnd; }
    double getStretchEnd() const noexcept { return stretchEnd; }
    bool isMotionActive() const noexcept { return motionActive; }
    bool isStretchMotionActive() const noexcept { return stretchMotionActive; }
    bool isConformMotionActive() const noexcept { return conformMotionActive; }
    // Null until prepare has sized the buffers.
    const float* getStretchMotion() const noexcept { return stretchMotion.empty() ? nullptr : stretchMotion.data(); }
    const float* getConformMotion() const noexcept { return conformMotion.empty() ? nullptr : conformMotion.data(); }
    int getConformCeiling() const noexcept { return conformCeiling; }
    // The offset the series is built with (at the start of the block).
    double getOffsetHz() const noexcept { return offsetHz; }
    // How far the offset glides across the block just begun (0 when it holds still).
    double getOffsetGlideHz() const noexcept { return offsetGlideHz; }
    // Whether rows glide into or out of conform across the block just begun.
    bool isCeilingGliding() const noexcept { return ceilingGlides; }
    // Rows whose share of conform lies between 0 and 1, or is about to move: processRowChanges
    // treats every row by the ceiling alone, so a series walk takes these one by one.
    bool hasCeilingBand() const noexcept { return glideLow < glideHigh; }
    bool inCeilingBand(int index) const noexcept { return index >= glideLow && index < glideHigh; }
    // How far the row's frequency moves across the block just begun as its share of conform
    // glides (processRow gives it at the block's start); 0 for a row that holds.
    double ceilingGlideHz(const Row& row, double f0, const double* planes, int planeCount) const noexcept;

private:
    double conformFor(float level) const noexcept;
    // The row's share of the conform weight at the start of the block.
    double shareAt(int index) const noexcept
    {
        if (index >= glideLow && index < glideHigh)
            return shareStart[index];
        return index < conformCeiling ? 1.0 : 0.0;
    }
    void setConformCeiling(int ceiling) noexcept;
    void advanceCeilingGlide(int n) noexcept;
    // f pulled towards target at conform weight c times the row's share (0..1, above 0).
    double conformedAtShare(int index, double f, double target, double c, double share) const noexcept
    {
        if (share >= 1.0)
            return c >= 1.0 ? target : f * conformPowers.power(index, target / f, c);
        // A gliding row's weight differs from every other row's: it skips the memory of powers,
        // whose sweeps serve one weight for the whole series.
        return f * RowPowers::power(target / f, c * share);
    }
    double stretchFor(float level) const noexcept;
    void applyEnvelopeSettings() noexcept;
    void recomputeCurrent() noexcept;
    void clearMotion() noexcept;

    // A control value glides to a new target once a note has sounded, and takes it at once before.
    void setBase(LinearGlide& base, double value, bool glide) const noexcept;
    int glideSamples() const noexcept;
    // Fills one channel's motion buffer for a block of n samples and steps its envelope and
    // glide; true when any sample moves.
    template <typename ValueOf>
    bool fillMotion(Envelope& envelope, LinearGlide& base, double amount, std::vector<float>& motion, bool& held, int n,
                    ValueOf valueOf, double current) noexcept;

    LinearGlide stretchBase{ 1.0 };
    double stretchEnvAmount = 0.0;
    double stretchAttack = 0.0, stretchDecay = 1.0, stretchSustain = 0.0, stretchRelease = 0.25;
    LinearGlide conformBase;
    double conformEnvAmount = 0.0;
    double conformAttack = 0.0, conformDecay = 1.0, conformSustain = 0.0, conformRelease = 0.25;
    int conformCeiling = ceilingRows;
    // Shares of the rows in [glideLow, glideHigh) at the start and the end of the block; the rows
    // outside hold theirs (1 below the ceiling, 0 from it on).
    float shareStart[ceilingRows]{};
    float shareEnd[ceilingRows]{};
    int glideLow = 0;
    int glideHigh = 0;
    bool ceilingGlides = false;
    LinearGlide offset;
    double offsetHz = 0.0;
    double offsetGlideHz = 0.0;
    double sampleRate = 44100.0;
    bool sounding = false;

    double conform = 0.0;
    double stretch = 1.0;
    double conformEnd = 0.0;
    double stretchEnd = 1.0;
    bool motionActive = false;
    bool conformMotionActive = false;
    bool stretchMotionActive = false;
    std::vector<float> conformMotion;
    std::vector<float> stretchMotion;
    // False while a buffer holds only zeros (a still channel leaves it so).
    bool conformMotionHeld = false;
    bool stretchMotionHeld = false;
    Envelope conformEnvelope;
    Envelope stretchEnvelope;
    double stretchedRatio(const Row& row, double stretchValue) const noexcept;
    bool conformReaches(const Row& row, double ratio, double conformValue) const noexcept;
    // The plane a frequency f conforms to (f0 without planes); false where f lies outside them.
    // With rising planes, pair (when given) names the lower plane of a pair to try first and
    // receives the pair found; a wrong guess costs only the test.
    static bool conformTarget(double f, double f0, const double* planes, int planeCount, double& target,
                              PlaneSearch* search = nullptr, int* pair = nullptr) noexcept;
    double finishRow(const Row& row, double ratio, double f0, bool applies, double target, double stretchValue,
                     double conformValue) const noexcept;

    // Only a memory of std::pow results: it changes no value, so const reads may fill it.
    mutable PowerCache stretchPowers;
    mutable PowerCache conformPowers;
    // The bulk walk's memory, by walk position.
    SeriesPowers stretchSeries;
    SeriesPowers conformSeries;
    // Each position's plane for the frequency it had, valid while the fundamental and the planes
    // stay and the entry's stamp is the memory's.
    struct PlaneMemory
    {
        static constexpr int capacity = SeriesPowers::capacity;
        std::uint32_t stamp = 0;
        std::uint64_t f0 = 0;
        const double* planes = nullptr;
        int planeCount = 0;
        unsigned version = 0;
        std::uint32_t entryStamp[capacity]{};
        // The frequencies are compared in whole passes, so they start defined; the rest are read
        // only where stamped, so never cleared.
        std::uint64_t frequency[capacity]{};
        double target[capacity];
        double pull[capacity];
        bool found[capacity];
        // Each position's last pair of planes (its lower plane), whatever the stamp: a moving
        // fundamental or stretch leaves most rows between the same two planes as the block before.
        std::int32_t pair[capacity]{};
    };
    PlaneMemory planeMemory;
    // Each row's plane (target, found as conformTarget gives them) and the plane over the row's
    // frequency (pull, 1 where no plane was found), where they lie: in the memory (until the
    // next call) or in the scratch arrays given (room for n each).
    struct Targets
    {
        const double* target;
        const bool* found;
        const double* pull;
    };
    Targets findTargets(int first, const double* r, int n, double f0, const double* planes, int planeCount,
                        unsigned planesVersion, PlaneSearch* search, double* target, bool* found,
                        double* pull) noexcept;
};

// The per-row steps run for every row of every build while an envelope moves; they live here so
// that the series walk compiles them into its own loop.
inline double AdditiveFX::stretchedRatio(const Row& row, double s) const noexcept
{
    return s != 1.0 ? stretchPowers.power(row.index, row.base, s) : row.base;
}

inline bool AdditiveFX::conformReaches(const Row& row, double r, double c) const noexcept
{
    return r != 1.0 && c > 0.0 && shareAt(row.index) > 0.0;
}

inline double AdditiveFX::finishRow(const Row& row, double r, double f0, bool applies, double target, double s,
                                    double c) const noexcept
{
    if (s == 1.0 && c <= 0.0 && offsetHz == 0.0)
        return r * f0;
    double f = f0 * r;
    if (applies && conformReaches(row, r, c))
        f = conformedAtShare(row.index, f, target, c, shareAt(row.index));
    return f + row.index * offsetHz;
}

inline double AdditiveFX::processRowAt(const Row& row, double f0, const double* planes, int planeCount, double s,
                                       double c) const noexcept
{
    const double r = stretchedRatio(row, s);
    double target = f0;
    const bool applies = conformReaches(row, r, c) && conformTarget(f0 * r, f0, planes, planeCount, target);
    return finishRow(row, r, f0, applies, target, s, c);
}

inline double AdditiveFX::processRow(const Row& row, double f0, const double* planes, int planeCount) const noexcept
{
    return processRowAt(row, f0, planes, planeCount, stretch, conform);
}

inline AdditiveFX::RowMotion AdditiveFX::processRowChange(const Row& row, double f0, const double* planes,
                                                          int planeCount, PlaneSearch* search) const noexcept
{
    // The row's frequency before conform, and so its nearest plane, is the same at both ends of
    // the conform motion: it is found once for the two.
    const bool conformMoves = motionActive && conformEnd != conform;
    const double r = stretchedRatio(row, stretch);
    double target = f0;
    const bool applies = (conformReaches(row, r, conform) || (conformMoves && conformReaches(row, r, conformEnd)))
                         && conformTarget(f0 * r, f0, planes, planeCount, target, search);
    RowMotion m;
    m.frequencyHz = finishRow(row, r, f0, applies, target, stretch, conform);
    if (motionActive)
    {
        if (stretchEnd != stretch)
            m.perStretch = processRowAt(row, f0, planes, planeCount, stretchEnd, conform) - m.frequencyHz;
        if (conformMoves)
            m.perConform = finishRow(row, r, f0, applies, target, stretch, conformEnd) - m.frequencyHz;
    }
    return m;
}

inline AdditiveFX::RowMotion AdditiveFX::processRowMotion(const Row& row, double f0, const double* planes,
                                                          int planeCount, PlaneSearch* search) const noexcept
{
    RowMotion m = processRowChange(row, f0, planes, planeCount, search);
    if (motionActive)
    {
        if (stretchEnd != stretch)
            m.perStretch = m.perStretch / (stretchEnd - stretch);
        if (conformEnd != conform)
            m.perConform = m.perConform / (conformEnd - conform);
    }
    return m;
}

} // namespace tormeldrizzek
