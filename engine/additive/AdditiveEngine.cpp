/*
 * Runs the engine's build-and-render cycle. beginBuild saves the old count and, for a retune with
 * a remap, moves running phases into their new slots. Each add records a partial, converting a
 * batch to 32-bit increments at once when no rows wait before it. finishBuild converts the rest,
 * normalises new amplitudes and works out ramp steps. renderNextBlock hands the arrays to the
 * renderer that the sine generator and instruction level select.
 */
#include "engine/additive/AdditiveEngine.h"

#include "engine/additive/AdditiveRender.h"
#include "engine/additive/FastSine.h"
#include "engine/additive/IncrementConversion.h"
#include "engine/additive/SineGeneratorChoice.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tormeldrizzek
{

int AdditiveEngine::qualityLevelFor(float value) noexcept
{
    // NaN is the one value unequal to itself, so it joins the negatives at the lowest level.
    if (value < 0.0f || value != value)
        return additiveQuality::lowest;
    if (value > 1.0f)
        return additiveQuality::highest;
    // The control maps onto steps 0..3: 0.5 gives 1.5, which rounds to 2 and selects levels[2];
    // 1.0 gives 3.
    const int i = static_cast<int>(std::nearbyint(3.0 * static_cast<double>(value))); // ties to even
    return additiveQuality::levels[i < 0 ? 0 : (i > 3 ? 3 : i)];
}

float AdditiveEngine::qualityValueOf(int partialLimit) noexcept
{
    switch (partialLimit)
    {
        case additiveQuality::levels[0]:
            return 0.0f;
        case additiveQuality::levels[1]:
            return 1.0f / 3.0f;
        case additiveQuality::levels[2]:
            return 2.0f / 3.0f;
        default:
            return 1.0f;
    }
}

void AdditiveEngine::setMaxPartials(int n) noexcept
{
    // Out-of-range limits are clamped, not rejected: 0 becomes 1, anything above maxPartialCount
    // becomes maxPartialCount.
    maxPartials = n < 1 ? 1 : (n > maxPartialCount ? maxPartialCount : n);
}

void AdditiveEngine::remapPhases(const int* source, int n) noexcept
{
    // The table is copied, so the caller's array need not outlive the call; entries are not
    // range-checked here, since beginBuild treats an out-of-range source as a fresh slot.
    remapCount = n < 0 ? 0 : (n > maxPartialCount ? maxPartialCount : n);
    remapValid = n > 0 && source != nullptr;
    if (source != nullptr)
        for (int j = 0; j < remapCount; ++j)
            remapSource[j] = source[j];
}

void AdditiveEngine::beginBuild(Rebuild kind, bool applyNewAmplitudes, bool ramp) noexcept
{
    rampRequested = ramp;
    retuneBuild = kind == Rebuild::retune;
    // Kept so later adds and keepsPhase can tell slots that ran before this build from new ones.
    previousCount = count;
    count = 0;
    convertedCount = 0;
    amplitudeSum = 0.0;
    applyAmplitudes = applyNewAmplitudes;

    if (remapValid && retuneBuild)
    {
        // Gathering into scratch first lets slots swap: with sources {1, 0}, writing phase[0] in
        // place would destroy the value phase[1] still needs.
        for (int j = 0; j < remapCount; ++j)
        {
            const int s = remapSource[j];
            const bool continues = s >= 0 && s < previousCount;
            remapScratch[j] = continues ? phase[s] : 0u;
            freshSlot[j] = !continues;
        }
        for (int j = 0; j < remapCount; ++j)
            phase[j] = remapScratch[j];
    }
    else
    {
        // A remap serves only a retune build; any other build drops it, and a fresh build takes
        // new amplitudes whatever the argument said.
        remapValid = false;
        if (!retuneBuild)
            applyAmplitudes = true;
    }

    anyTarget = anyStretchMotion = anyConformMotion = anyUnscaled = false;
    motionSpanStretch = motionSpanConform = 1.0;
    // The negated test also catches zero, negative and NaN fundamentals: the build stays closed,
    // every add adds nothing, and the remap is discarded.
    if (!(frequencyHz > 0.0))
    {
        building = false;
        remapValid = false;
        remapCount = 0;
    }
    else
    {
        building = true;
    }
}

int AdditiveEngine::addPartialsHz(const double* hz, const double* amp, const double* phaseCycles,
                                  const double* hzPerStretch, const double* hzPerConform, int n) noexcept
{
    if (!building || n <= 0 || count >= maxPartials)
        return 0;
    // Clamped to the room left: with a limit of 512, 500 partials present and n of 20, only 12 are
    // added.
    const int added = n < maxPartials - count ? n : maxPartials - count;
    const int first = count;
    // In row order, as the one-at-a-time form sums them; first, so that the chain of additions
    // runs beside the work below.
    double sum = amplitudeSum;
    for (int i = 0; i < added; ++i)
        sum += amp[i];
    amplitudeSum = sum;
    // A value other than +0 and -0 (NaN counts) has bits beside the sign: gathered by OR in
    // integer lanes, which the compiler takes several at a time.
    auto anyNonZero = [added](const double* values) noexcept {
        std::uint64_t bits = 0;
        for (int i = 0; i < added; ++i)
        {
            std::uint64_t b;
            std::memcpy(&b, values + i, sizeof b);
            bits |= b;
        }
        return (bits & 0x7FFFFFFFFFFFFFFFu) != 0;
    };
    const bool stretchMotion = hzPerStretch != nullptr && anyNonZero(hzPerStretch);
    const bool conformMotion = hzPerConform != nullptr && anyNonZero(hzPerConform);
    anyStretchMotion = anyStretchMotion || stretchMotion;
    anyConformMotion = anyConformMotion || conformMotion;
    for (int j = first; j < first + added; ++j)
    {
        hasTarget[j] = false;
        incrementUnscaled[j] = 0.0f;
    }
    // Conversion runs in one range upwards from convertedCount, so a batch that follows single
    // adds still waiting must wait too and is stored for convertPending.
    if (convertedCount == first)
    {
        // Nothing waits before these rows: their increments are worked out now, by the rule the
        // build's end would apply, while the values are at hand.
        convertFrequencies(hz, increment + first, added);
        convertMotion(hzPerStretch, incrementPerStretch + first, added, motionSpanStretch, stretchMotion);
        convertMotion(hzPerConform, incrementPerConform + first, added, motionSpanConform, conformMotion);
        convertedCount = first + added;
    }
    else
    {
        for (int i = 0; i < added; ++i)
        {
            pendingHz[first + i] = hz[i];
            pendingPerStretch[first + i] = hzPerStretch != nullptr ? hzPerStretch[i] : 0.0;
            pendingPerConform[first + i] = hzPerConform != nullptr ? hzPerConform[i] : 0.0;
        }
    }
    // Kept amplitudes stay, new slots take theirs.
    const int fromNew = applyAmplitudes ? first : (previousCount > first ? previousCount : first);
    for (int j = fromNew; j < first + added; ++j)
        amplitude[j] = static_cast<float>(amp[j - first]);
    for (int j = first; j < first + added; ++j)
        targetAmplitude[j] = amplitude[j];
    if (remapValid)
    {
        // With a remap, only slots it marks fresh, or lying past its end, take their initial
        // phase.
        for (int j = first; j < first + added; ++j)
            if (!keepsPhase(j))
                phase[j] = toIncrement(phaseCycles[j - first]);
    }
    else
    {
        // Slots below the previous count keep their phase in a retune build, as keepsPhase says.
        const int fromFresh = retuneBuild && previousCount > first ? previousCount : first;
        for (int j = fromFresh; j < first + added; ++j)
            phase[j] = toIncrement(phaseCycles[j - first]);
    }
    count = first + added;
    return added;
}

bool AdditiveEngine::addRampedPartial(double startRatio, double endRatio, double startAmplitude, double endAmplitude,
                                      double phaseCycles, double dRatioPerStretch, double dRatioPerConform) noexcept
{
    // Taken before addPartial advances count, so the target lands on the partial just added.
    const int i = count;
    const bool newAmplitude = applyAmplitudes || i >= previousCount;
    if (!addPartial(startRatio, startAmplitude, phaseCycles, 0.0, dRatioPerStretch, dRatioPerConform))
        return false;
    setTargetHz(i, endRatio * frequencyHz);
    // A kept amplitude is its own target, so it does not glide towards endAmplitude.
    targetAmplitude[i] = newAmplitude ? static_cast<float>(endAmplitude) : amplitude[i];
    return true;
}

void AdditiveEngine::setUnscaledHz(int firstSlot, const double* hz, int n) noexcept
{
    // Only slots already added in this build may take an unscaled part; any other range does
    // nothing.
    if (hz == nullptr || firstSlot < 0 || n <= 0 || firstSlot + n > count)
        return;
    // Phase units per sample for each Hz: at 48000 Hz about 89478.49, so 100 Hz holds roughly
    // 8947848.5.
    const double perHz = 4294967296.0 / sampleRate;
    for (int i = 0; i < n; ++i)
    {
        const auto held = static_cast<float>(hz[i] * perHz);
        incrementUnscaled[firstSlot + i] = held;
        anyUnscaled = anyUnscaled || held != 0.0f; // NaN counts, and keeps the checked rule
    }
}

void AdditiveEngine::convertMotion(const double* pending, float* out, int n, double span, bool anyMotion) const noexcept
{
    const double rate = sampleRate;
    if (pending == nullptr)
    {
        // Every value +0: one quotient serves them all.
        const auto zero = static_cast<float>(0.0 / span * 4294967296.0 / rate);
        for (int i = 0; i < n; ++i)
            out[i] = zero;
        return;
    }
    // All zeros (as most builds' motion is): each comes out of (zero / span) * 2^32 / rate as a
    // zero whose sign the two divisors set, which multiplying by their sign gives exactly.
    if (!anyMotion && std::isfinite(span) && span != 0.0 && std::isfinite(rate) && rate != 0.0)
    {
        // For example, a span of -2 at a positive rate gives sign -1: +0 comes out -0, as 0 / -2
        // would.
        const double sign = (span < 0.0) != (rate < 0.0) ? -1.0 : 1.0;
        for (int i = 0; i < n; ++i)
            out[i] = static_cast<float>(pending[i] * sign);
        return;
    }
    // The wide routine, when the processor runs it, takes the whole conversion.
    if (IncrementConversion::wideAvailable())
    {
        IncrementConversion::motionWide(pending, out, n, span, rate);
        return;
    }
    int i = 0;
#if defined(__SSE2__)
    const __m128d r = _mm_set1_pd(rate);
    const __m128d cycle = _mm_set1_pd(4294967296.0);
    const __m128d divisor = _mm_set1_pd(span);
    for (; i + 2 <= n; i += 2)
    {
        // Two rows at a time in the scalar order (divide by span, multiply by 2^32, divide by
        // rate), so both paths give the same floats.
        const __m128d perUnit = _mm_div_pd(_mm_loadu_pd(pending + i), divisor);
        _mm_storel_pi(reinterpret_cast<__m64*>(out + i), _mm_cvtpd_ps(_mm_div_pd(_mm_mul_pd(perUnit, cycle), r)));
    }
#endif
    for (; i < n; ++i)
        out[i] = static_cast<float>(pending[i] / span * 4294967296.0 / rate);
}

namespace
{
std::uint32_t incrementOfCycles(double cycles) noexcept
{
    // A free function wrapping toIncrement so the scalar rule can be handed to frequenciesWide.
    return AdditiveEngine::toIncrement(cycles);
}
} // namespace

void AdditiveEngine::convertFrequencies(const double* hz, std::uint32_t* out, int n) const noexcept
{
    const double rate = sampleRate;
    if (IncrementConversion::wideAvailable())
    {
        IncrementConversion::frequenciesWide(hz, out, n, rate, incrementOfCycles);
        return;
    }
    int i = 0;
#if defined(__SSE2__)
    // Two partials at a time: the same quotient, product and conversion as toIncrement. A
    // frequency below half the rate (0 <= cycles < 0.5) has no whole part and fits the 32-bit
    // signed conversion exactly; other pairs take the scalar rule.
    const __m128d r = _mm_set1_pd(rate);
    const __m128d cycle = _mm_set1_pd(4294967296.0);
    const __m128d zero = _mm_setzero_pd();
    const __m128d half = _mm_set1_pd(0.5);
    for (; i + 2 <= n; i += 2)
    {
        const __m128d cycles = _mm_div_pd(_mm_loadu_pd(hz + i), r);
        // Both mask bits (3) are set only when both values lie in [0, 0.5); NaN fails every
        // comparison and takes the scalar path.
        const int plain = _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(cycles, zero), _mm_cmplt_pd(cycles, half)));
        if (plain == 3)
        {
            // For example, 1000 Hz at 48000 Hz is 0.0208333 cycles; times 2^32 that is about
            // 89478485.3, truncated to 89478485.
            const __m128i whole = _mm_cvttpd_epi32(_mm_mul_pd(cycles, cycle));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), whole);
        }
        else
        {
            double c[2];
            _mm_storeu_pd(c, cycles);
            // toIncrement wraps negative and whole cycles onto the circle and gives 0 for NaN.
            out[i] = toIncrement(c[0]);
            out[i + 1] = toIncrement(c[1]);
        }
    }
#endif
    for (; i < n; ++i)
        out[i] = toIncrement(hz[i] / rate);
}

void AdditiveEngine::convertPending() noexcept
{
    // Rows a run added were converted as they came.
    const int from = convertedCount;
    const int n = count - from;
    if (n > 0)
    {
        convertFrequencies(pendingHz + from, increment + from, n);
        convertMotion(pendingPerStretch + from, incrementPerStretch + from, n, motionSpanStretch, anyStretchMotion);
        convertMotion(pendingPerConform + from, incrementPerConform + from, n, motionSpanConform, anyConformMotion);
    }
    convertedCount = count;
    const double rate = sampleRate;
    // Every target starts at its own increment, so partials without a set target get a zero step.
    for (int i = 0; i < count; ++i)
        targetIncrement[i] = increment[i];
    if (anyTarget)
        for (int i = 0; i < count; ++i)
            if (hasTarget[i])
                targetIncrement[i] = toIncrement(pendingTargetHz[i] / rate);
    anyTarget = false;
}

void AdditiveEngine::finishBuild(double normaliser, int rampSamples) noexcept
{
    // Must come first: the ramp steps below read the converted increments and targets.
    convertPending();
    building = false;
    // The remap is spent here; a later retune without a new remapPhases call keeps phases by slot
    // index.
    remapValid = false;
    remapCount = 0;

    // Only a positive normaliser other than 1 divides; zero, negative and NaN leave amplitudes as
    // they are.
    if (normaliser != 1.0 && normaliser > 0.0)
    {
        // Kept amplitudes were normalised by their own build and must not be divided again.
        const int first = retuneBuild && !applyAmplitudes ? (previousCount < count ? previousCount : count) : 0;
        // For example, a retune keeping amplitudes with previousCount 8 and count 12 divides only
        // slots 8..11.
        for (int i = first; i < count; ++i)
        {
            amplitude[i] = static_cast<float>(static_cast<double>(amplitude[i]) / normaliser);
            targetAmplitude[i] = static_cast<float>(static_cast<double>(targetAmplitude[i]) / normaliser);
        }
    }

    // Cleared first, so a build without a ramp stops any glide left from the previous build.
    ramping = incrementRampActive = amplitudeRampActive = false;
    if (rampSamples >= 1 && rampRequested)
    {
        const float r = 1.0f / static_cast<float>(rampSamples);
        for (int i = 0; i < count; ++i)
        {
            // The signed difference takes the shorter way round the 32-bit phase circle.
            const auto diff = static_cast<std::int32_t>(targetIncrement[i] - increment[i]);
            // From 0xFFFFFF00 to 0x00000100 the difference is +512, not nearly -2^32. A difference
            // too small for the length rounds to a zero step: 10 units over 100 samples gives 0.1,
            // so no glide.
            incrementStep[i] = increment[i] == targetIncrement[i]
                                   ? 0
                                   : static_cast<std::int32_t>(std::lrintf(static_cast<float>(diff) * r));
            amplitudeStep[i] = (targetAmplitude[i] - amplitude[i]) * r;
            incrementRampActive = incrementRampActive || incrementStep[i] != 0;
            amplitudeRampActive = amplitudeRampActive || amplitudeStep[i] != 0.0f; // NaN counts
        }
        ramping = incrementRampActive || amplitudeRampActive;
    }
}

void AdditiveEngine::clear() noexcept
{
    // Closing the build before finishBuild means nothing can be added and the remap is dropped;
    // with count 0 and no ramp, render then returns at once.
    beginBuild(Rebuild::fresh, true, false);
    building = false;
    finishBuild(1.0, 0);
}

void AdditiveEngine::setFrequencyScale(const float* perSample, int countOfSamples) noexcept
{
    frequencyScale.set(perSample, countOfSamples);
}

void AdditiveEngine::setMotion(const float* stretch, const float* conform, int countOfSamples) noexcept
{
    stretchMotion = stretch;
    conformMotion = conform;
    // Zero when both are null or the count is not positive; the caller's arrays are held, not
    // copied.
    motionCount = countOfSamples > 0 && (stretch != nullptr || conform != nullptr) ? countOfSamples : 0;
}

void AdditiveEngine::renderNextBlock(float* out, int n, float gain) noexcept
{
    // Missing output, no partials or no samples returns without touching out.
    if (out == nullptr || count <= 0 || n <= 0)
        return;

    AdditiveRenderJob job;
    job.out = out;
    job.numSamples = n;
    job.gain = gain;
    job.count = count;
    job.phase = phase;
    job.amplitude = amplitude;
    job.increment = increment;
    job.incrementPerStretch = incrementPerStretch;
    job.incrementPerConform = incrementPerConform;
    job.tablePairs = FastSine::pairs.data();
    if (ramping && incrementRampActive)
        job.incrementStep = incrementStep;
    if (ramping && amplitudeRampActive)
        job.amplitudeStep = amplitudeStep;
    job.frequencyScale = frequencyScale.forBlock(n);
    // Unscaled parts matter only when a frequency scale applies to this block.
    if (job.frequencyScale != nullptr && anyUnscaled)
        job.incrementUnscaled = incrementUnscaled;
    // Motion arrays set for another block length are ignored.
    if (motionCount == n)
    {
        job.stretchMotion = stretchMotion;
        job.conformMotion = conformMotion;
    }

    using Level = SineGeneratorChoice::Level;
    // Read once per block, so a change of generator takes effect from the next block.
    const bool table = SineGeneratorChoice::sineImpl.load(std::memory_order_relaxed) == SineGenerator::table;
    switch (SineGeneratorChoice::levelForRender(table))
    {
        case Level::avx2:
            // At the AVX2 level the AVX-512 renderers are used instead when the processor runs
            // them.
            if (SineGeneratorChoice::runsAvx512() && table)
                renderAdditiveAvx512Table(job);
            else if (SineGeneratorChoice::runsAvx512())
                renderAdditiveAvx512Polynomial(job);
            else
                renderAdditiveAvx2(job, table);
            break;
        case Level::fma:
            renderAdditiveFma(job, table);
            break;
        default:
            renderAdditiveBaseline(job, table);
            break;
    }
}

} // namespace tormeldrizzek
