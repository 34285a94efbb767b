#include "engine/voice/VoicePitch.h"

#include "engine/tuning/TuningManager.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{

namespace
{
double twelveEqualHz(double note) noexcept
{
    return 440.0 * std::exp2((note - 69.0) / 12.0);
}
} // namespace

double tuningHzForNote(const TuningManager* tuningManager, int note) noexcept
{
    return tuningManager != nullptr ? tuningManager->frequencyForNote(note) : twelveEqualHz(note);
}

VoicePitch::VoicePitch() noexcept
{
    pitchEnvelope.setAttackTime(0.0f);
    pitchEnvelope.setDecayTime(0.25f);
    pitchEnvelope.setSustainLevel(0.0f);
    pitchEnvelope.setReleaseTime(0.25f);
    drift.randomiseRate();
}

void VoicePitch::prepare(double rate) noexcept
{
    pitchEnvelope.prepare(rate);
    drift.prepare(rate);
    glide.prepare(rate);
    amountLine.setSampleRate(rate);
    transposeLine.setSampleRate(rate);
}

void VoicePitch::setPlaneDeclarations(const int* offsets, int count) noexcept
{
    if (offsets == nullptr)
    {
        declaredPlaneCount = 0;
        return;
    }
    declaredPlaneCount = std::clamp(count, 0, maxPlanes);
    std::copy(offsets, offsets + declaredPlaneCount, planeOffsets.begin());
}

void VoicePitch::clearPlaneDeclarations() noexcept
{
    ++planeChangeCounter;
    declaredPlaneCount = 0;
    planeCount = 0;
}

void VoicePitch::setFilterPlaneOffset(int keys) noexcept
{
    if (keys == filterPlaneOffset)
        return;
    filterPlaneOffset = keys;
    if (note >= 0)
        rebuildFilterPlane();
}

void VoicePitch::setPitchEnvelopeAmountCents(double cents) noexcept
{
    pitchEnvelopeAmountCents.store(std::isfinite(cents) ? cents : 0.0, std::memory_order_relaxed);
}

bool VoicePitch::start(int newNote, bool legato, bool freshDrift, const PitchBend& bend) noexcept
{
    const double hz = tuningHzForNote(tuningManager, newNote);
    if (!(hz > 0.0) || !std::isfinite(hz))
        return false;

    // A legato note taken while the last glide (or a transposition's line) still runs starts
    // from where the pitch is now.
    const double previousBentHz = bentHz * glide.currentRatio() * std::exp2(transposeLine.getCurrent() / 1200.0);
    transposeLine.jumpTo(0.0);
    transposeRatioInUse = transposeRatioOfTuning();
    note = newNote;
    noteHz = hz;
    bentHz = hz * bend.multiplierForNote(tuningManager, note);
    rebuildPlanes();
    rebuildFilterPlane();

    if (legato)
    {
        // Only a legato change of note glides; the pitch envelope and drift carry on.
        const double time = glide.getPortamentoTime();
        if (time > 0.0 && previousBentHz > 0.0)
            glide.noteOn(previousBentHz, bentHz, time);
        else
            glide.noteOff();
        return true;
    }

    glide.noteOff();
    // A struck note's envelope sets out at the amount in force, as sharp as its attack.
    amountLine.jumpTo(pitchEnvelopeAmountCents.load(std::memory_order_relaxed));
    pitchEnvelope.noteOn();
    if (freshDrift)
        drift.noteOn(drift.randomPhase());
    return true;
}

void VoicePitch::retune(const PitchBend& bend) noexcept
{
    if (note < 0)
        return;
    const double transposeRatio = transposeRatioOfTuning();
    const double hz = tuningHzForNote(tuningManager, note);
    if (hz > 0.0 && std::isfinite(hz))
    {
        if (transposeRatio != transposeRatioInUse && noteHz > 0.0)
        {
            // The frequencies take the new transposition at once; the line starts where the pitch
            // was and closes the gap across the block.
            transposeLine.jumpTo(transposeLine.getCurrent() + 1200.0 * std::log2(transposeRatioInUse / transposeRatio));
            transposeLine.moveTo(0.0, settingLineSamples);
            transposeRatioInUse = transposeRatio;
        }
        noteHz = hz;
        const double ratio = bend.multiplierForNote(tuningManager, note);
        ++planeChangeCounter;
        bentHz = noteHz * ratio;
        bentFilterPlaneHz = filterPlaneHz * ratio;
    }
    if (planeCount > 0)
        rebuildPlanes();
    rebuildFilterPlane();
}

void VoicePitch::applyBend(const PitchBend& bend) noexcept
{
    if (!(noteHz > 0.0))
        return;
    const double ratio = bend.multiplierForNote(tuningManager, note);
    ++planeChangeCounter;
    bentHz = noteHz * ratio;
    bentFilterPlaneHz = filterPlaneHz * ratio;
    for (int j = 0; j < planeCount; ++j)
        bentPlaneHz[j] = planeHz[j] * ratio;
}

void VoicePitch::rebuildPlanes() noexcept
{
    ++planeChangeCounter;
    planeCount = 0;
    if (tuningManager == nullptr || note < 0 || declaredPlaneCount <= 0)
        return;

    const int highest = tuningManager->highestResolvableNote();
    const double ratio = ratioOrOne();
    int keys[maxPlanes];
    bool leftOut[maxPlanes];
    int kept = 0;
    for (; kept < declaredPlaneCount; ++kept)
    {
        const long long key = static_cast<long long>(note) + planeOffsets[kept];
        if (key > highest)
            break;
        keys[kept] = static_cast<int>(std::max<long long>(key, -2147483647LL));
    }
    tuningManager->resolveKeys(keys, kept, planeHz.data(), leftOut);
    double previous = 0.0;
    for (int j = 0; j < kept; ++j)
    {
        // A key the tuning leaves out repeats the previous plane (0 for the first).
        const double f = leftOut[j] ? previous : planeHz[j];
        planeHz[j] = f;
        bentPlaneHz[j] = ratio * f;
        previous = f;
    }
    planeCount = kept;
}

void VoicePitch::rebuildFilterPlane() noexcept
{
    if (note < 0)
    {
        filterPlaneHz = bentFilterPlaneHz = 0.0;
        return;
    }
    if (tuningManager != nullptr)
    {
        filterPlaneHz = tuningManager->frequencyForSteps(note, filterPlaneOffset);
    }
    else
    {
        const int offset = std::clamp(filterPlaneOffset, 0, std::max(0, 127 - note));
        filterPlaneHz = twelveEqualHz(static_cast<double>(note) + offset);
    }
    bentFilterPlaneHz = filterPlaneHz * ratioOrOne();
}

void VoicePitch::reset() noexcept
{
    ++planeChangeCounter;
    note = -1;
    planeCount = 0;
    outputFilterHz = 0.0;
    frequencyScaleCount = 0;
    noteHz = bentHz = 0.0;
    filterPlaneHz = bentFilterPlaneHz = 0.0;
    glide.reset();
    drift.reset();
    transposeLine.jumpTo(0.0);
    amountLine.jumpTo(pitchEnvelopeAmountCents.load(std::memory_order_relaxed));
}

void VoicePitch::stop() noexcept
{
    pitchEnvelope.noteOff();
}

double VoicePitch::transposeRatioOfTuning() const noexcept
{
    return tuningManager != nullptr ? tuningManager->getTransposeRatio() : 1.0;
}

void VoicePitch::followEnvelopeAmount() noexcept
{
    const double amount = pitchEnvelopeAmountCents.load(std::memory_order_relaxed);
    if (amount == amountLine.getTarget())
        return;
    // Only an envelope that moves the pitch now has a step to smooth; one at rest or at level 0
    // (held by an amount of 0, or decayed to a sustain of 0) sets out from the new amount.
    if (note >= 0 && !pitchEnvelope.isIdle() && pitchEnvelope.getLevel() != 0.0f)
        amountLine.moveTo(amount, settingLineSamples);
    else
        amountLine.jumpTo(amount);
}

void VoicePitch::advance(int n, float* scale, int scaleCapacity) noexcept
{
    const double driftRatio = drift.advance(n);
    frequencyScaleCount = 0;

    followEnvelopeAmount();
    // An amount of exactly 0 holds the envelope where it is, unless a line is leaving 0 or on
    // its way there.
    const bool envelopeMoves = (amountLine.getCurrent() != 0.0 || amountLine.isMoving()) && !pitchEnvelope.isIdle();
    const bool moves = envelopeMoves || transposeLine.isMoving();
    const bool perSample = n >= 1 && scale != nullptr && scaleCapacity >= n && (moves || glide.isGliding());
    const double motionRatio = perSample ? writeMotion(n, scale, envelopeMoves)
                                         : glide.advance(n) * (moves ? stepWithoutScale(n, envelopeMoves) : 1.0);

    const double blockRatio = driftRatio * motionRatio;
    if (blockRatio != lastBlockRatio)
    {
        ++planeChangeCounter;
        lastBlockRatio = blockRatio;
    }
    outputPlaneCount = planeCount;
    outputHz = bentHz * blockRatio;
    outputFilterHz = bentFilterPlaneHz * blockRatio;
    for (int j = 0; j < planeCount; ++j)
        outputPlaneHz[j] = bentPlaneHz[j] * blockRatio;
}

double VoicePitch::writeMotion(int n, float* scale, bool envelopeMoves) noexcept
{
    // Glide, transposition line and pitch envelope all move sample by sample; each sample takes
    // the values before their step, so the piece starts exactly where the last one ended.
    const double glideStep = glide.centsPerSample();
    double highest = 0.0;
    double lowest = 0.0;
    for (int i = 0; i < n; ++i)
    {
        double cents = glide.nextSampleCents(glideStep) + transposeLine.getCurrent();
        transposeLine.next();
        if (envelopeMoves)
        {
            cents += pitchEnvelope.getLevel() * amountLine.getCurrent();
            amountLine.next();
            pitchEnvelope.getNextLevel();
        }
        const double value = std::exp2(cents / 1200.0);
        scale[i] = static_cast<float>(value);
        highest = i == 0 ? value : std::max(highest, value);
        lowest = i == 0 ? value : std::min(lowest, value);
    }
    // The block frequency carries the maximum; the scale brings each sample down from it. A
    // division of the rounded values (not a product with the rounded inverse) keeps every
    // scale value at or below 1.
    if (highest > 0.0 && highest != lowest)
    {
        const float top = static_cast<float>(highest);
        for (int i = 0; i < n; ++i)
            scale[i] /= top;
        frequencyScaleCount = n;
    }
    return highest;
}

double VoicePitch::stepWithoutScale(int n, bool envelopeMoves) noexcept
{
    const auto ratioNow = [&] {
        const double envelopeCents = envelopeMoves ? pitchEnvelope.getLevel() * amountLine.getCurrent() : 0.0;
        return std::exp2((envelopeCents + transposeLine.getCurrent()) / 1200.0);
    };
    if (n < 1)
        return ratioNow();
    double highest = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double value = ratioNow();
        transposeLine.next();
        if (envelopeMoves)
        {
            amountLine.next();
            pitchEnvelope.getNextLevel();
        }
        highest = i == 0 ? value : std::max(highest, value);
    }
    return highest;
}

double VoicePitch::bendRatio() const noexcept
{
    return ratioOrOne();
}

} // namespace tormeldrizzek
