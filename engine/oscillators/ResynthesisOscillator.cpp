/*
 * Plays a partial analysis from a feed that it reads at the start of every block. renderNextBlock
 * advances a position in frames, at hop times rate over speed samples per frame, and renders in
 * stretches that end at a frame boundary, the block's end or the next fade change. For each
 * stretch rebuildAtPosition blends the tracked slots of frame A with the lookahead frame B, passes
 * each row through the overtone effects and builds the additive engine as fresh, remapped or
 * retuned. Slot maps record which engine index and serial each slot had, so a remap keeps the
 * phases of continuing partials. On a start while partials still sound, they are first rendered
 * into a short tail that fades to silence beneath the new sound.
 */
#include "engine/oscillators/ResynthesisOscillator.h"

#include "engine/oscillators/ModuleParameters.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tormeldrizzek
{

namespace
{
// A negative count reads as no planes; counts above maxPitchPlanes are cut to it.
int clampPlanes(int count) noexcept
{
    return std::clamp(count, 0, ResynthesisOscillator::maxPitchPlanes);
}
} // namespace

// These defaults of 44.1 kHz, 440 Hz and 512 partials let the engine work before prepare is
// called.
ResynthesisOscillator::ResynthesisOscillator(ResynthesisSourceFeed* sourceFeed) noexcept : feed(sourceFeed)
{
    engine.setSampleRate(44100.0);
    engine.setFrequencyHz(440.0);
    engine.setMaxPartials(512);
    resetTracking();
}

// Drops the engine's partials and any pending tail, but keeps the position and the tracking.
void ResynthesisOscillator::silence() noexcept
{
    engine.clear();
    soundingRows = 0;
    crossfadeLength = 0;
    crossfadePosition = 0;
}

// Returns to the state before any source was seen; a counter of ~0u makes the next counted
// setPitchPlanes call take its planes unless it passes exactly that value.
void ResynthesisOscillator::forgetSource() noexcept
{
    started = false;
    position = 0.0;
    lastHopSeconds = 0.0;
    pitchPlaneCounter = ~0u;
    lastSource = nullptr;
    lastAnalysis = nullptr;
    lastAnalysisSerial = 0;
    resetTracking();
    silence();
}

// Renders the partials of the last build into crossfadeTail, each ending at zero amplitude after
// the birth fade length, so the fresh build that follows starts without a click.
void ResynthesisOscillator::captureCrossfade() noexcept
{
    const int length = std::clamp(birthFadeSamples, 1, maxCrossfadeSamples);
    // What is left of an earlier tail (a restart within the last few ms) fades on beneath.
    const int kept = std::clamp(crossfadeLength - crossfadePosition, 0, length);
    // Example: a tail of 220 samples read to 100 keeps 120; samples 100..219 move to 0..119 and
    // 120..219 are zeroed.
    if (kept > 0 && crossfadePosition > 0)
        std::copy(crossfadeTail + crossfadePosition, crossfadeTail + crossfadePosition + kept, crossfadeTail);
    std::fill(crossfadeTail + kept, crossfadeTail + length, 0.0f);

    // A retune build of the same partials keeps their phases; each glides from where the last
    // stretch left it to silence.
    const double f0Now = engine.getFrequencyHz();
    // The last build's f0 turns h2 / soundingF0 back into its end frequency; in-block scale and
    // motion are switched off for the tail, and the voice's f0 is restored afterwards.
    engine.setFrequencyHz(soundingF0);
    engine.setFrequencyScale(nullptr, 0);
    engine.setMotion(nullptr, nullptr, 0);
    engine.beginBuild(AdditiveEngine::Rebuild::retune, true, true);
    for (int j = 0; j < soundingRows; ++j)
    {
        const BuiltRow& row = rows[j];
        // Silent rows still take a placeholder, so every partial keeps its engine index and its
        // phase.
        if (row.audible)
            engine.addRampedPartial(row.h2 / soundingF0, row.h2 / soundingF0, row.a2, 0.0, 0.0, 0.0, 0.0);
        else
            engine.addRampedPartial(0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    }
    engine.finishBuild(1.0, length);
    engine.renderNextBlock(crossfadeTail, length, 0.0625f);
    engine.setFrequencyHz(f0Now);

    crossfadeLength = length;
    crossfadePosition = 0;
    // Cleared so the same partials are not captured a second time.
    soundingRows = 0;
}

void ResynthesisOscillator::mixCrossfade(float* out, int samples) noexcept
{
    const int n = std::min(samples, crossfadeLength - crossfadePosition);
    for (int i = 0; i < n; ++i)
        out[i] += crossfadeTail[crossfadePosition + i];
    // Once the tail is used up, n is zero or less and the position never moves back.
    crossfadePosition += std::max(n, 0);
}

void ResynthesisOscillator::prepare(double rate, int maximumBlockSize)
{
    // Example: at 48000 Hz the birth fade is 240 samples and partials stay below 24000 Hz; a rate
    // of 0 or less falls back to 220 samples and 22050 Hz.
    birthFadeSamples = rate > 0.0 ? std::max(1, static_cast<int>(std::lround(0.005 * rate))) : 220;
    maxPartialHz = rate > 0.0 ? rate / 2.0 : 22050.0;
    minPartialHz = 20.0;
    sampleRate = rate > 0.0 ? rate : 44100.0;
    engine.setSampleRate(sampleRate);
    fx.prepare(sampleRate, maximumBlockSize);
    fx.reset();
    forgetSource();
}

void ResynthesisOscillator::reset() noexcept
{
    fx.reset();
    forgetSource();
}

// Velocity is ignored. A retriggered voice keeps its sounding rows, so the next render captures
// them into the tail; playback restarts at frame 0 with a fresh build.
void ResynthesisOscillator::start(float, bool freshVoice) noexcept
{
    fx.noteOn();
    // A voice that was not sounding has nothing to fade out, only stale partials to forget.
    if (freshVoice)
    {
        soundingRows = 0;
        crossfadeLength = 0;
        crossfadePosition = 0;
    }
    started = true;
    position = 0.0;
    resetTracking();
}

void ResynthesisOscillator::stop() noexcept
{
    fx.noteOff();
}

void ResynthesisOscillator::setFrequencyHz(double hz) noexcept
{
    // Zero, negative and NaN frequencies become 0, and rebuildAtPosition answers that with an
    // empty build.
    engine.setFrequencyHz(hz > 0.0 ? hz : 0.0);
}

int ResynthesisOscillator::getPitchPlaneOffsets(int* offsets, int capacity) noexcept
{
    // Plane j asks for the key j above the played one, from 0 up to the capacity.
    const int n = offsets != nullptr ? clampPlanes(capacity) : 0;
    for (int j = 0; j < n; ++j)
        offsets[j] = j;
    return n;
}

void ResynthesisOscillator::setPitchPlanes(const double* hz, int count) noexcept
{
    const int n = hz != nullptr ? clampPlanes(count) : 0;
    for (int j = 0; j < n; ++j)
        pitchPlaneHz[j] = hz[j];
    pitchPlaneCount = n;
}

void ResynthesisOscillator::setPitchPlanes(const double* hz, int count, unsigned changeCounter) noexcept
{
    // An unchanged counter means unchanged planes, so the copy is skipped.
    if (changeCounter == pitchPlaneCounter)
        return;
    pitchPlaneCounter = changeCounter;
    setPitchPlanes(hz, count);
}

void ResynthesisOscillator::setFrequencyScale(const float* perSample, int count) noexcept
{
    frequencyScale.set(perSample, count);
}

void ResynthesisOscillator::setParameter(int index, float value) noexcept
{
    if (index == moduleParameter::resynthesisSpeed)
    {
        // value == value is false only for NaN, which keeps the speed as it was.
        if (value == value)
            speed = modelCurve::speedFromUnit(value);
        return;
    }
    if (index == moduleParameter::quality)
    {
        const int limit = AdditiveEngine::qualityLevelFor(value);
        const int old = engine.getMaxPartials();
        engine.setMaxPartials(limit);
        // The projection already admits 128 peaks at any lower quality, so only a limit above
        // that needs the current frame projected again.
        if (std::max(limit, 128) > std::max(old, 128))
            qualityRaised = true;
        return;
    }
    if (index == moduleParameter::resynthesisLoop)
    {
        if (value == value)
            loop = value < 0.5f;
        return;
    }
    // Indices from the effects' first parameter up to 127 go to the overtone effects; any other
    // index is ignored.
    if (index >= AdditiveFX::firstParameter && index <= 127)
        fx.setParameter(index, value);
}

float ResynthesisOscillator::getParameter(int index) const noexcept
{
    switch (index)
    {
        case moduleParameter::resynthesisSpeed:
            return static_cast<float>(modelCurve::unitFromSpeed(speed));
        case moduleParameter::quality:
            return AdditiveEngine::qualityValueOf(engine.getMaxPartials());
        case moduleParameter::resynthesisLoop:
            return loop ? 0.0f : 1.0f;
        default:
            break;
    }
    if (index >= AdditiveFX::firstParameter && index <= 127)
        return fx.getParameter(index);
    return 0.0f;
}

int ResynthesisOscillator::frameCount() const noexcept
{
    // There is one frame fewer than there are offsets; fewer than two offsets means no frames, and
    // a count above INT_MAX is capped.
    if (lastAnalysis == nullptr || lastAnalysis->frameOffsets.size() < 2)
        return 0;
    const auto frames = lastAnalysis->frameOffsets.size() - 1;
    return frames > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(frames);
}

void ResynthesisOscillator::renderNextBlock(float* out, int n) noexcept
{
    if (out == nullptr || n < 1)
        return;

    // Without an analysis that has at least one frame, the voice falls silent and forgets the
    // source, and resets tracking only if something was tracked.
    const ResynthesisPlayable* source = feed != nullptr ? feed->acquire() : nullptr;
    const ResynthesisAnalysis* analysis = source != nullptr ? source->analysis.get() : nullptr;
    if (analysis == nullptr || analysis->frameOffsets.size() < 2)
    {
        if (lastAnalysis != nullptr || tables[currentTable].frame >= 0)
            resetTracking();
        started = false;
        lastHopSeconds = 0.0;
        lastSource = nullptr;
        lastAnalysis = nullptr;
        lastAnalysisSerial = 0;
        silence();
        return;
    }

    const double hop = analysis->hopSeconds;
    // A new analysis object, or a new serial on the same one, counts as a new source: tracking
    // restarts and the next build is fresh. Example: with the hop going from 0.01 to 0.005 s,
    // frame 10 becomes frame 20, still at 0.1 s.
    if (analysis != lastAnalysis || source->analysisSerial != lastAnalysisSerial)
    {
        // Keep the playback time across a re-analysis with another hop.
        if (lastAnalysis != nullptr && lastHopSeconds > 0.0 && hop > 0.0)
            position = lastHopSeconds / hop * position;
        else
            position = 0.0;
        started = true;
        resetTracking();
    }

    lastSource = source;
    lastAnalysis = analysis;
    lastAnalysisSerial = source->analysisSerial;
    lastHopSeconds = hop;
    // Also catches a NaN hop.
    if (!(hop > 0.0))
    {
        resetTracking();
        silence();
        return;
    }

    // Example: a hop of 0.01 s at 48000 Hz gives 480 samples per frame at speed 1 and 120 at speed
    // 4; the result never falls below minimumSamplesPerFrame.
    double samplesPerFrame = hop * sampleRate / speed;
    if (!std::isfinite(samplesPerFrame) || samplesPerFrame <= 0.0)
    {
        silence();
        return;
    }
    samplesPerFrame = std::max(samplesPerFrame, minimumSamplesPerFrame);

    const int frames = frameCount();
    const double count = frames;
    if (!std::isfinite(position))
        position = 0.0;
    // Example with 10 frames: position 12.5 wraps to 2.5 when looping and is held at 9 for
    // one-shot.
    if (loop)
    {
        position = std::fmod(position, count);
        if (position < 0.0)
            position += count;
    }
    else
        position = position < 0.0 ? 0.0 : std::min(position, count - 1.0);

    const float* scale = frequencyScale.forBlock(n);
    int done = 0;
    while (done < n)
    {
        // A start while partials still sound hands them to the tail before the fresh build.
        if (started && soundingRows > 0)
            captureCrossfade();
        const Segment segment = prepareSegment();

        // Worked out in double and limited before the cast: a huge hop must not overflow it.
        const double toBoundary = std::ceil((std::floor(position) + 1.0 - position) * samplesPerFrame);
        double stretch = std::min(toBoundary, static_cast<double>(n - done));
        if (!(stretch >= 1.0))
            stretch = 1.0;
        // Example: position 3.25 at 480 samples per frame leaves ceil(0.75 * 480) = 360 samples to
        // frame 4, unless the block or a fade ends sooner; a stretch is at least one sample.
        const int g = std::min(static_cast<int>(stretch), samplesToNextFade());

        fx.beginRenderBlock(g);
        // The effects, the engine's scale slice (offset by done) and its motion are all set for
        // exactly g samples.
        engine.setFrequencyScale(scale != nullptr ? scale + done : nullptr, scale != nullptr ? g : 0);
        const float* sm = fx.isStretchMotionActive() ? fx.getStretchMotion() : nullptr;
        const float* cm = fx.isConformMotionActive() ? fx.getConformMotion() : nullptr;
        if (sm != nullptr || cm != nullptr)
            engine.setMotion(sm, cm, g);
        else
            engine.setMotion(nullptr, nullptr, 0);

        rebuildAtPosition(g, samplesPerFrame, segment);
        engine.renderNextBlock(out + done, g, 0.0625f);
        mixCrossfade(out + done, g);

        // Example: 360 samples at 480 per frame moves the position by 0.75 frame.
        position += g / samplesPerFrame;
        if (loop)
        {
            position = std::fmod(position, count);
            if (position < 0.0)
                position += count;
        }
        else
            position = std::min(position, count - 1.0);
        done += g;
    }
}

void ResynthesisOscillator::resetSlotMaps() noexcept
{
    // -1 in both maps means the slot has no engine index.
    std::fill(std::begin(slotEngineIndex), std::end(slotEngineIndex), -1);
    std::fill(std::begin(slotSerialAtBuild), std::end(slotSerialAtBuild), -1);
}

int ResynthesisOscillator::trackedLimit() const noexcept
{
    return std::min(engine.getMaxPartials(), tables[currentTable].orderCount);
}

// Counts each fading slot down by the stretch and copies what is left to the same slot in the
// lookahead table when it continues into frame B, so the fade does not start over there.
void ResynthesisOscillator::advanceFades(int samples, int frameB) noexcept
{
    TrackTable& current = tables[currentTable];
    TrackTable& ahead = tables[1 - currentTable];
    const int limit = trackedLimit();
    for (int j = 0; j < limit; ++j)
    {
        const int s = current.order[j];
        TrackSlot& slot = current.slots[s];
        if (slot.fadeRemaining <= 0)
            continue;
        slot.fadeRemaining = std::max(slot.fadeRemaining - samples, 0);
        if (lookaheadContinues(s, frameB))
            ahead.slots[s].fadeRemaining = slot.fadeRemaining;
    }
}

void ResynthesisOscillator::emptyBuild(int samples) noexcept
{
    // Builds no partials over the stretch: fresh after a start, a retune otherwise.
    engine.beginBuild(started ? AdditiveEngine::Rebuild::fresh : AdditiveEngine::Rebuild::retune, true, true);
    engine.finishBuild(1.0, samples);
}

void ResynthesisOscillator::rebuildAtPosition(int g, double samplesPerFrame, const Segment& segment) noexcept
{
    if (lastSource == nullptr || lastAnalysis == nullptr)
        return;
    if (frameCount() < 1)
    {
        silence();
        return;
    }

    const double f = segment.fraction;
    // Example: f 0.25 and g 240 at 480 samples per frame give gEnd 0.75; gEnd is never above 1.
    const double gEnd = samplesPerFrame > 0.0 ? std::clamp(f + g / samplesPerFrame, 0.0, 1.0) : f;
    const double f0 = engine.getFrequencyHz();
    const double scale = lastSource->f0OverRoot;
    const TrackTable& current = tables[currentTable];
    const TrackTable& ahead = tables[1 - currentTable];
    // Entering a new frame makes the next build remap phases by slot.
    if (current.frame != lastBuiltFrame)
    {
        lastBuiltFrame = current.frame;
        remapPending = true;
    }

    // A voice frequency of 0 or at or above Nyquist builds nothing and clears the slot maps, so
    // the next audible build remaps.
    if (!(f0 > 0.0) || f0 >= maxPartialHz)
    {
        emptyBuild(g);
        soundingRows = 0;
        started = false;
        builtCount = 0;
        remapPending = true;
        resetSlotMaps();
        return;
    }

    const double* planes = pitchPlaneCount > 0 ? pitchPlaneHz : nullptr;
    // Frame B's values are used only when the lookahead is valid, holds frame B and B differs from
    // A; otherwise each partial holds frame A's values over the stretch.
    const bool aheadHoldsB = lookaheadValid && ahead.frame == segment.frameB && segment.frameA != segment.frameB;
    const int limit = trackedLimit();
    const double fadeLength = birthFadeSamples;
    int partials = 0;
    for (int j = 0; j < limit; ++j)
    {
        const int s = current.order[j];
        const TrackSlot& slot = current.slots[s];
        const double rA = slot.ratio, aA = slot.amplitude;
        double rB = rA, aB = aA;
        if (aheadHoldsB)
        {
            if (lookaheadContinues(s, segment.frameB))
            {
                rB = ahead.slots[s].ratio;
                aB = ahead.slots[s].amplitude;
            }
            else
                aB = 0.0; // the partial dies into frame B
        }
        BuiltRow& row = rows[j];
        const double r1 = rA + (rB - rA) * f, r2 = rA + (rB - rA) * gEnd;
        row.a1 = aA + (aB - aA) * f;
        row.a2 = aA + (aB - aA) * gEnd;

        // A slot in its birth fade scales its amplitude by the part of the fade already done.
        // Example: fade 240, 240 remaining, g 120 gives k1 0 and k2 0.5.
        if (slot.fadeRemaining > 0)
        {
            const double k1 = (fadeLength - slot.fadeRemaining) / fadeLength;
            const double k2 = (fadeLength - std::max(slot.fadeRemaining - g, 0)) / fadeLength;
            row.a1 *= std::clamp(k1, 0.0, 1.0);
            row.a2 *= std::clamp(k2, 0.0, 1.0);
        }

        // The effects turn the ratio times f0OverRoot into the row's starting Hz and its stretch
        // and conform rates.
        const AdditiveFX::RowMotion motion = fx.processRowMotion({ j, r1 * scale }, f0, planes, pitchPlaneCount);
        row.h1 = motion.frequencyHz;
        row.dS = motion.perStretch;
        row.dC = motion.perConform;
        // The end frequency is processed again only when the ratio moves inside the stretch; the
        // ceiling glide is added in both cases.
        row.h2 = (r2 != r1 ? fx.processRow({ j, r2 * scale }, f0, planes, pitchPlaneCount) : row.h1)
                 + fx.ceilingGlideHz({ j, r2 * scale }, f0, planes, pitchPlaneCount);
        row.audible = r1 * scale > 0.0 && row.h1 >= minPartialHz && row.h1 < maxPartialHz;
        if (row.audible)
            partials = j + 1; // every slot below the highest audible one is built, as a placeholder if silent
    }

    enum class Kind
    {
        fresh,
        remapped,
        retune
    };
    Kind kind = Kind::retune;
    // A fresh build after a start takes the tracked phases; a remapped one, after a frame change
    // or a changed built count, moves engine phases into the new order; a retune keeps every
    // engine index as it is.
    if (started)
    {
        kind = Kind::fresh;
        engine.beginBuild(AdditiveEngine::Rebuild::fresh, true, true);
    }
    else if (remapPending || partials != builtCount)
    {
        kind = Kind::remapped;
        for (int j = 0; j < partials; ++j)
        {
            const int s = current.order[j];
            // A slot keeps its old engine index only if its serial is unchanged since that build;
            // -1 marks a new partial, which takes its tracked phase below.
            remapList[j] = slotSerialAtBuild[s] == current.slots[s].serial ? slotEngineIndex[s] : -1;
        }
        engine.remapPhases(remapList, partials);
        engine.beginBuild(AdditiveEngine::Rebuild::retune, true, true);
    }
    else
        engine.beginBuild(AdditiveEngine::Rebuild::retune, true, true);

    for (int j = 0; j < partials; ++j)
    {
        BuiltRow& row = rows[j];
        if (!row.audible)
        {
            engine.addRampedPartial(0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
            continue;
        }
        if (!(row.h2 >= minPartialHz && row.h2 < maxPartialHz))
        {
            // Fade out where it is instead of crossing the limit.
            row.h2 = row.h1;
            row.a2 = 0.0;
        }
        const bool takesPhase = kind == Kind::fresh || (kind == Kind::remapped && remapList[j] < 0);
        const double phase = takesPhase ? current.slots[current.order[j]].phase : 0.0;
        // Frequencies and the stretch and conform rates are all passed as multiples of f0.
        engine.addRampedPartial(row.h1 / f0, row.h2 / f0, row.a1, row.a2, phase, row.dS / f0, row.dC / f0);
        // The offset's Hz stay where they are when the pitch moves inside the block.
        if (const double held = j * fx.getOffsetHz(); held != 0.0)
            engine.setUnscaledHz(j, &held, 1);
    }
    engine.finishBuild(1.0, g);
    soundingRows = partials;
    soundingF0 = f0;

    // After a fresh or remapped build the maps record each slot's engine index and serial for the
    // next remap.
    if (kind != Kind::retune)
    {
        resetSlotMaps();
        for (int j = 0; j < partials; ++j)
        {
            const int s = current.order[j];
            slotEngineIndex[s] = j;
            slotSerialAtBuild[s] = current.slots[s].serial;
        }
        remapPending = false;
        builtCount = partials;
    }

    // Fades advance only after the build that used them; clearing started makes later stretches
    // retune or remap instead of building fresh.
    advanceFades(g, segment.frameB);
    started = false;
}

} // namespace tormeldrizzek
