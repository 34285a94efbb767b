/*
 * Shared machinery for additive series models: holds the voice's pitch, pitch planes and frequency
 * scale, and decides when the partial series in engine must be built again. Setters either rebuild
 * at once or set seriesDirty. renderNextBlock splits each block into pieces sized by
 * fx.samplesToFollow, and renderPiece rebuilds before rendering when anything has moved. A rebuild
 * records the built values and then calls the model's buildSeries, which starts with beginSeries
 * and hands rows to a SeriesWalk. The walk turns rows into Hz through fx, admits them under the
 * Nyquist end, the 20 Hz floor and the engine's limit, and notes the first admitted row.
 */
#include "engine/oscillators/AdditiveOscillator.h"

#include "engine/oscillators/ModuleParameters.h"

#include <cmath>

namespace tormeldrizzek
{

namespace
{
// Limits a plane count to 0..maxPitchPlanes: 300 gives 256 and -3 gives 0.
int clampPlanes(int count) noexcept
{
    return count < 0 ? 0 : (count > AdditiveOscillator::maxPitchPlanes ? AdditiveOscillator::maxPitchPlanes : count);
}
} // namespace

AdditiveOscillator::AdditiveOscillator() noexcept
{
    engine.setSampleRate(44100.0);
    engine.setFrequencyHz(440.0);
    engine.setMaxPartials(512);
}

// Records the values this build uses so renderPiece can compare them with fx's current ones later;
// seriesDirty is cleared before the build, not after.
void AdditiveOscillator::takeBuiltValues() noexcept
{
    builtConform = fx.getConform();
    builtStretch = fx.getStretch();
    builtOffset = fx.getOffsetHz();
    seriesDirty = false;
}

void AdditiveOscillator::freshRebuild() noexcept
{
    takeBuiltValues();
    buildSeries(AdditiveEngine::Rebuild::fresh);
}

void AdditiveOscillator::retuneRebuild() noexcept
{
    takeBuiltValues();
    const int previousFirst = firstSeriesRow;
    buildSeries(AdditiveEngine::Rebuild::retune);
    // A retune keeps each slot on the same row only if the first admitted row is unchanged. If a
    // pitch rise lifts row 1 above 20 Hz where row 2 came first before, every slot shifts by one,
    // so a fresh build restarts the phases.
    if (firstSeriesRow != previousFirst)
        buildSeries(AdditiveEngine::Rebuild::fresh);
}

void AdditiveOscillator::prepare(double sampleRate, int maximumBlockSize)
{
    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    engine.setSampleRate(rate);
    fx.prepare(rate, maximumBlockSize);
    freshRebuild();
}

void AdditiveOscillator::reset() noexcept
{
    fx.reset();
    freshRebuild();
}

void AdditiveOscillator::start(float, bool freshVoice) noexcept
{
    // Only a fresh voice calls fx.settle and rebuilds fresh; a retrigger only calls fx.noteOn and
    // leaves the built series as it is.
    if (freshVoice)
        fx.settle();
    fx.noteOn();
    if (freshVoice)
        freshRebuild();
}

void AdditiveOscillator::stop() noexcept
{
    fx.noteOff();
}

void AdditiveOscillator::setFrequencyHz(double hz) noexcept
{
    const double f = hz > 0.0 ? hz : 0.0; // negative and NaN alike mean no fundamental
    // An exact match skips marking dirty, so repeated calls with one pitch cost no rebuild.
    if (f == engine.getFrequencyHz())
        return;
    engine.setFrequencyHz(f);
    seriesDirty = true;
}

int AdditiveOscillator::getPitchPlaneOffsets(int* offsets, int capacity) noexcept
{
    // Plane j is reported at offset j; a null array yields 0 planes.
    const int n = offsets != nullptr ? clampPlanes(capacity) : 0;
    for (int j = 0; j < n; ++j)
        offsets[j] = j;
    return n;
}

void AdditiveOscillator::copyPlanes(const double* hz, int n) noexcept
{
    // Bumped even when nothing is copied, so the walk works out the plane order again.
    ++planeVersion;
    if (hz != nullptr)
        for (int j = 0; j < n; ++j)
            pitchPlaneHz[j] = hz[j];
}

void AdditiveOscillator::setPitchPlanes(const double* hz, int count) noexcept
{
    const int n = hz != nullptr ? clampPlanes(count) : 0;
    copyPlanes(hz, n);
    // Only a change of count marks the series dirty here.
    if (n != pitchPlaneCount)
        seriesDirty = true;
    pitchPlaneCount = n;
}

void AdditiveOscillator::setPitchPlanes(const double* hz, int count, unsigned changeCounter) noexcept
{
    // A counter equal to the last one seen (0 at first) means nothing changed, and the whole call
    // is ignored.
    if (changeCounter == pitchPlaneCounter)
        return;
    pitchPlaneCounter = changeCounter;
    const int n = hz != nullptr ? clampPlanes(count) : 0;
    copyPlanes(hz, n);
    pitchPlaneCount = n;
    seriesDirty = true;
}

void AdditiveOscillator::setFrequencyScale(const float* perSample, int count) noexcept
{
    const bool none = perSample == nullptr || count <= 0;
    // Only the pointer is kept: the caller's array must stay valid through the next
    // renderNextBlock, which reads it again for each piece.
    handedScale = none ? nullptr : perSample;
    handedScaleCount = none ? 0 : count;
    engine.setFrequencyScale(handedScale, handedScaleCount);
}

void AdditiveOscillator::setParameter(int index, float value) noexcept
{
    if (index == moduleParameter::quality)
    {
        const int limit = AdditiveEngine::qualityLevelFor(value);
        if (limit == engine.getMaxPartials())
            return;
        engine.setMaxPartials(limit);
        // A new partial limit changes which rows fit, so the phases restart with a fresh build.
        freshRebuild();
        return;
    }
    if (index >= AdditiveFX::firstParameter && index <= 127)
    {
        fx.setParameter(index, value);
        // Stretch base, conform ceiling and offset change the series at once; the others act
        // through the per-block check.
        if (index == moduleParameter::stretch || index == moduleParameter::conformCeiling
            || index == moduleParameter::additiveFxOffset)
            retuneRebuild();
        return;
    }
    setModuleParameter(index, value);
}

float AdditiveOscillator::getParameter(int index) const noexcept
{
    if (index == moduleParameter::quality)
        return AdditiveEngine::qualityValueOf(engine.getMaxPartials());
    if (index >= AdditiveFX::firstParameter && index <= 127)
        return fx.getParameter(index);
    return getModuleParameter(index);
}

void AdditiveOscillator::setModuleParameter(int, float) noexcept {}

float AdditiveOscillator::getModuleParameter(int) const noexcept
{
    return 0.0f;
}

void AdditiveOscillator::renderNextBlock(float* out, int numSamples) noexcept
{
    // Pieces as long as the overtone motion can be followed in one (see samplesToFollow); the
    // frequency scale handed for the whole block is handed on piece by piece.
    const bool scaled = handedScale != nullptr && handedScaleCount == numSamples;
    for (int done = 0; done < numSamples;)
    {
        const int piece = fx.samplesToFollow(numSamples - done);
        // A block rendered in one piece keeps the scale exactly as setFrequencyScale handed it.
        // Pieces of 64 in a 256-sample block get the scale from offsets 0, 64, 128 and 192.
        if (piece < numSamples)
            engine.setFrequencyScale(scaled ? handedScale + done : nullptr, scaled ? piece : 0);
        renderPiece(out + done, piece);
        done += piece;
    }
    // A block of no samples still makes one renderPiece call.
    if (numSamples <= 0)
        renderPiece(out, numSamples);
}

void AdditiveOscillator::renderPiece(float* out, int numSamples) noexcept
{
    // Called first, so the motion and glide queries below describe this piece.
    fx.beginRenderBlock(numSamples);

    const bool stretchMoves = fx.isStretchMotionActive() && fx.getStretchMotion() != nullptr;
    const bool conformMoves = fx.isConformMotionActive() && fx.getConformMotion() != nullptr;
    const bool offsetGlides = fx.getOffsetGlideHz() != 0.0 && numSamples > 0;
    const bool ceilingGlides = fx.isCeilingGliding() && numSamples > 0;
    // A build that glided the partials last block must be followed by one that holds them.
    if (stretchMoves || conformMoves || offsetGlides || ceilingGlides || engine.isRamping() || seriesDirty
        || fx.getOffsetHz() != builtOffset || std::fabs(fx.getConform() - builtConform) > 1e-6
        || std::fabs(fx.getStretch() - builtStretch) > 1e-6)
    {
        // Conform and stretch count as changed only beyond 1e-6, the offset on any difference. The
        // ramp length is set just around the rebuild, so buildSeries reads it and every other
        // build sees 0.
        seriesRampSamples = offsetGlides || ceilingGlides ? numSamples : 0;
        retuneRebuild();
        seriesRampSamples = 0;
    }

    const float* sm = stretchMoves ? fx.getStretchMotion() : nullptr;
    const float* cm = conformMoves ? fx.getConformMotion() : nullptr;
    // Absent motion is handed as null so the engine does not go on using the pointers given for an
    // earlier piece.
    if (numSamples > 0 && (sm != nullptr || cm != nullptr))
        engine.setMotion(sm, cm, numSamples);
    else
        engine.setMotion(nullptr, nullptr, 0);

    engine.renderNextBlock(out, numSamples, 0.0625f);
}

bool AdditiveOscillator::beginSeries(AdditiveEngine::Rebuild kind, bool applyAmplitudes) noexcept
{
    // Reset so that a build admitting nothing reports row 0.
    firstSeriesRow = 0;
    engine.beginBuild(kind, applyAmplitudes, seriesRampSamples > 0);
    if (engine.getFrequencyHz() > 0.0)
        return true;
    // The build is closed at once, so a model must stop when this returns false.
    engine.finishBuild(1.0, 0);
    return false;
}

// Caches f0 and the Nyquist limit, which is half the rate: 48000 Hz gives 24000.
AdditiveOscillator::SeriesWalk::SeriesWalk(AdditiveOscillator& o, int limit) noexcept
    : owner(o),
      f0(o.engine.getFrequencyHz()),
      nyquist(0.5 * o.engine.getSampleRate()),
      skipLimit(limit)
{
    // The planes' order is looked at again only when they have been written since.
    if (!o.planeOrderKnown || o.planeOrderVersion != o.planeVersion || o.planeOrderCount != o.pitchPlaneCount)
    {
        // Worked out again only when the planes were written or their count changed since the last
        // walk.
        o.planesRising = AdditiveFX::planesInOrder(o.pitchPlaneHz, o.pitchPlaneCount);
        o.planeOrderVersion = o.planeVersion;
        o.planeOrderCount = o.pitchPlaneCount;
        o.planeOrderKnown = true;
    }
    planeSearch.inOrder = o.planesRising;
    o.engine.setMotionSpans(o.fx.getStretchSpan(), o.fx.getConformSpan());
}

bool AdditiveOscillator::SeriesWalk::row(int rowNumber, int index, double ratio, double amplitude, double phaseCycles,
                                         bool silent) noexcept
{
    const double* planes = owner.pitchPlaneCount > 0 ? owner.pitchPlaneHz : nullptr;
    ++walked;
    // The motion's divisions by the spans wait for the build's conversion (see the constructor).
    const AdditiveFX::RowMotion m =
        owner.fx.processRowChange({ index, ratio }, f0, planes, owner.pitchPlaneCount, &planeSearch);
    return admit(rowNumber, index, amplitude, phaseCycles, silent, m,
                 owner.fx.heldHzOf({ index, ratio }, 0.0, m.frequencyHz, f0, planes, owner.pitchPlaneCount),
                 owner.fx.ceilingGlideHz({ index, ratio }, f0, planes, owner.pitchPlaneCount));
}

bool AdditiveOscillator::SeriesWalk::rows(const RowBatch& batch, int admitLimit) noexcept
{
    const double* planes = owner.pitchPlaneCount > 0 ? owner.pitchPlaneHz : nullptr;
    constexpr int most = AdditiveFX::maxRowBatch;
    double hz[most], perStretch[most], perConform[most], held[most];
    // Without an offset glide, rows inside the band are added as they are, a run at a time. Rows
    // the conform ceiling has just passed are worked out one by one (see AdditiveFX).
    const bool banded = owner.fx.hasCeilingBand();
    // The fast path is off in a ramping build with an offset glide, and whenever a ceiling band
    // exists; then every row goes through admit.
    const bool runs = (owner.seriesRampSamples <= 0 || owner.fx.getOffsetGlideHz() == 0.0) && !banded;
    for (int start = 0; start < batch.count; start += most)
    {
        const int n = batch.count - start < most ? batch.count - start : most;
        const AdditiveFX::BatchMotion moving = owner.fx.processRowChanges(
            walked, batch.index + start, batch.ratio + start, n, f0, planes, owner.pitchPlaneCount, owner.planeVersion,
            &planeSearch, hz, perStretch, perConform);
        walked += n;
        // A still control's motion is zero throughout: the bank is told so instead of reading it.
        const double* stretchMotion = moving.stretch ? perStretch : nullptr;
        const double* conformMotion = moving.conform ? perConform : nullptr;
        // Rows spaced in Hz, or offset, keep those Hz when the pitch moves inside a block.
        const bool holds = batch.heldHz != nullptr || owner.fx.getOffsetHz() != 0.0;
        if (holds)
            for (int r = 0; r < n; ++r)
                held[r] = owner.fx.heldHzOf({ batch.index[start + r], batch.ratio[start + r] },
                                            batch.heldHz != nullptr ? batch.heldHz[start + r] : 0.0, hz[r], f0, planes,
                                            owner.pitchPlaneCount);
        int i = 0;
        while (i < n)
        {
            // Reaching the admit limit stops the walk without ending the series, so it returns
            // true.
            if (admittedCount >= admitLimit)
                return true;
            int end = i;
            if (runs)
            {
                // Held in locals: the compiler cannot tell that the stores below leave them alone.
                const double top = nyquist;
                const bool* silent = batch.silent != nullptr ? batch.silent + start : nullptr;
                // A run may not pass the remaining admit budget: with 510 admitted, a limit of 512
                // and i = 0, last is 2.
                const int last = n < i + (admitLimit - admittedCount) ? n : i + (admitLimit - admittedCount);
                if (silent == nullptr)
                    while (end < last && hz[end] >= 20.0 && hz[end] < top)
                        ++end;
                else
                    while (end < last && hz[end] >= 20.0 && hz[end] < top && !silent[end])
                        ++end;
            }
            // With hz 15, 30, 60 and 25000 against a 24000 Nyquist limit, row 0 fails the run test
            // and is skipped in admit, rows 1 and 2 go in one addPartialsHz call, and row 3 ends
            // the series in admit.
            if (end > i)
            {
                const int j = start + i;
                const int slot = owner.engine.getCount();
                const int added =
                    owner.engine.addPartialsHz(hz + i, batch.amplitude + j, batch.phaseCycles + j,
                                               stretchMotion != nullptr ? stretchMotion + i : nullptr,
                                               conformMotion != nullptr ? conformMotion + i : nullptr, end - i);
                if (holds)
                    owner.engine.setUnscaledHz(slot, held + i, added);
                if (added > 0 && admittedCount == 0)
                    owner.firstSeriesRow = batch.rowNumber[j];
                admittedCount += added;
                if (added < end - i)
                    return false; // the partial limit
                i = end;
                continue;
            }
            const int j = start + i;
            const bool silent = batch.silent != nullptr && batch.silent[j];
            AdditiveFX::RowMotion m{ hz[i], moving.stretch ? perStretch[i] : 0.0,
                                     moving.conform ? perConform[i] : 0.0 };
            double ceilingGlide = 0.0;
            double heldHz = holds ? held[i] : 0.0;
            // Rows in the ceiling band have their motion worked out again one at a time, without
            // the shared plane search.
            if (banded && owner.fx.inCeilingBand(batch.index[j]))
            {
                const AdditiveFX::Row r{ batch.index[j], batch.ratio[j] };
                m = owner.fx.processRowChange(r, f0, planes, owner.pitchPlaneCount, nullptr);
                ceilingGlide = owner.fx.ceilingGlideHz(r, f0, planes, owner.pitchPlaneCount);
                if (holds)
                    heldHz = owner.fx.heldHzOf(r, batch.heldHz != nullptr ? batch.heldHz[j] : 0.0, m.frequencyHz, f0,
                                               planes, owner.pitchPlaneCount);
            }
            if (!admit(batch.rowNumber[j], batch.index[j], batch.amplitude[j], batch.phaseCycles[j], silent, m, heldHz,
                       ceilingGlide))
                return false;
            ++i;
        }
    }
    return true;
}

bool AdditiveOscillator::SeriesWalk::admit(int rowNumber, int index, double amplitude, double phaseCycles, bool silent,
                                           const AdditiveFX::RowMotion& m, double heldHz,
                                           double ceilingGlideHz) noexcept
{
    const double f = m.frequencyHz;
    if (!(f < nyquist)) // also ends a series whose row frequency is not a number
        return false;
    if (f < 20.0)
    {
        // Once a row has been admitted, a row below 20 Hz ends the series. Before that, low rows
        // are skipped until skipLimit is exceeded; with a limit of 2 the third low row ends it.
        // skipped only counts when a limit is set.
        if (admittedCount > 0 || (skipLimit >= 0 && ++skipped > skipLimit))
            return false;
        return true;
    }
    // A silent row neither ends the series nor counts as admitted, so it never becomes the first
    // row.
    if (silent)
        return true;
    // Only ramping builds glide: index 3 with an offset glide of 2 Hz and no ceiling glide ramps
    // the partial from f to f + 6 Hz.
    const double glide = owner.seriesRampSamples > 0 ? index * owner.fx.getOffsetGlideHz() + ceilingGlideHz : 0.0;
    const int slot = owner.engine.getCount();
    const bool added =
        glide != 0.0 ? owner.engine.addRampedPartialHz(f, f + glide, amplitude, phaseCycles, m.perStretch, m.perConform)
                     : owner.engine.addPartialHz(f, amplitude, phaseCycles, m.perStretch, m.perConform);
    // The engine refused the partial, so the series ends here.
    if (!added)
        return false;
    // slot was read before the add, so it names the partial just added.
    if (heldHz != 0.0)
        owner.engine.setUnscaledHz(slot, &heldHz, 1);
    if (admittedCount == 0)
        owner.firstSeriesRow = rowNumber;
    ++admittedCount;
    return true;
}

} // namespace tormeldrizzek
