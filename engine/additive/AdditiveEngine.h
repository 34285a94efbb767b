#pragma once

#include "engine/additive/BlockFrequencyScale.h"
#include "engine/additive/QualityLevels.h"

#include <cmath>
#include <cstdint>

namespace tormeldrizzek
{

// A bank of up to 512 sine partials on 32-bit phase accumulators. A series is built in one pass
// (beginBuild, one add per partial, finishBuild) and rendered until the next build; a retune
// build keeps the running phases so the pitch changes without a click. Audio thread only, no
// allocation: every array lives inside the engine. It renders with the process-wide sine
// generator and level that SineGeneratorChoice holds.
class AdditiveEngine
{
public:
    static constexpr int maxPartialCount = additiveQuality::highest;

    // The partial limit a normalised quality control (0..1, four steps) selects; the step is
    // rounded half to even, NaN and values below 0 take the lowest level, values above 1 the highest.
    static int qualityLevelFor(float value) noexcept;
    // The normalised quality control that shows a partial limit; any limit that is not one of the
    // lower three reads as the highest.
    static float qualityValueOf(int partialLimit) noexcept;

    enum class Rebuild : int
    {
        fresh = 0,  // every partial starts at its initial phase
        retune = 1, // running partials keep their phases
    };

    void setSampleRate(double rate) noexcept { sampleRate = rate; }
    double getSampleRate() const noexcept { return sampleRate; }
    void setFrequencyHz(double hz) noexcept { frequencyHz = hz; }
    double getFrequencyHz() const noexcept { return frequencyHz; }

    // Partial limit (the Quality), clamped to 1..512; takes effect at the next build.
    void setMaxPartials(int n) noexcept;
    int getMaxPartials() const noexcept { return maxPartials; }
    int getCount() const noexcept { return count; }

    // For each new slot, the old slot whose phase it continues (outside 0..previous count-1 for
    // none). Used by the next retune build, spent by the next finishBuild.
    void remapPhases(const int* source, int n) noexcept;

    void beginBuild(Rebuild kind, bool applyAmplitudes, bool ramp) noexcept;
    // False, and nothing added, outside a build or at the partial limit. Increments are worked
    // out for the whole build at once when it finishes; read them after finishBuild.
    bool addPartial(double ratio, double amp, double phaseCycles, double offsetHz, double dRatioPerStretch,
                    double dRatioPerConform) noexcept
    {
        if (!building || count >= maxPartials)
            return false;
        // The motion keeps the order of its products: ratio per unit times the fundamental first.
        store(ratio * frequencyHz + offsetHz, dRatioPerStretch * frequencyHz, dRatioPerConform * frequencyHz, amp,
              phaseCycles);
        return true;
    }
    // The same for a partial given in Hz, its motion in Hz per unit of stretch and of conform. Each
    // value is divided by the rate once, so it is the nearest double to the exact quotient; the
    // ratio form divides by the fundamental and multiplies it back first, two more roundings.
    bool addPartialHz(double hz, double amp, double phaseCycles, double hzPerStretch, double hzPerConform) noexcept
    {
        if (!building || count >= maxPartials)
            return false;
        store(hz, hzPerStretch, hzPerConform, amp, phaseCycles);
        return true;
    }
    // addPartialHz for n partials in turn, stopping at the partial limit; returns how many it added.
    // A null motion array stands for +0 throughout.
    int addPartialsHz(const double* hz, const double* amp, const double* phaseCycles, const double* hzPerStretch,
                      const double* hzPerConform, int n) noexcept;
    bool addRampedPartial(double startRatio, double endRatio, double startAmplitude, double endAmplitude,
                          double phaseCycles, double dRatioPerStretch, double dRatioPerConform) noexcept;
    // A partial in Hz gliding from startHz to endHz over the build's ramp, at one amplitude.
    bool addRampedPartialHz(double startHz, double endHz, double amp, double phaseCycles, double hzPerStretch,
                            double hzPerConform) noexcept
    {
        const int i = count;
        if (!addPartialHz(startHz, amp, phaseCycles, hzPerStretch, hzPerConform))
            return false;
        setTargetHz(i, endHz);
        return true;
    }
    // Of partials firstSlot..firstSlot+n-1 of this build, the Hz that stay where they are when a
    // frequency scale moves the pitch inside a block (a spacing or offset in Hz); the rest of each
    // partial's frequency follows the scale. A partial added without it follows the scale whole.
    void setUnscaledHz(int firstSlot, const double* hz, int n) noexcept;
    // For the rest of this build, the motion handed with each partial is its change over the block
    // with each control, to be divided by how far that control moves (both 1 unless set).
    void setMotionSpans(double stretchSpan, double conformSpan) noexcept
    {
        motionSpanStretch = stretchSpan;
        motionSpanConform = conformSpan;
    }
    double getAmplitudeSum() const noexcept { return amplitudeSum; }
    // Divides the new amplitudes by normaliser (when positive and not 1) and sets up the glides
    // towards the targets over rampSamples samples when the build asked for a ramp.
    void finishBuild(double normaliser, int rampSamples) noexcept;
    // Ends any build and leaves the engine silent.
    void clear() noexcept;

    // Per-sample frequency multipliers for the next render of exactly count samples (owned by
    // the caller); null or a count that differs from the render length means none.
    void setFrequencyScale(const float* perSample, int countOfSamples) noexcept;
    // Per-sample stretch and conform deviations from the values of the last build (owned by the
    // caller); used by a render of exactly countOfSamples samples when at least one is given.
    void setMotion(const float* stretchMotion, const float* conformMotion, int countOfSamples) noexcept;

    // Adds n samples of the partial sum times gain into out.
    void renderNextBlock(float* out, int n, float gain) noexcept;

    // Read access for tests and owners that inspect a build.
    std::uint32_t getPhase(int slot) const noexcept { return phase[slot]; }
    std::uint32_t getIncrement(int slot) const noexcept { return increment[slot]; }
    float getAmplitude(int slot) const noexcept { return amplitude[slot]; }
    float getIncrementPerStretch(int slot) const noexcept { return incrementPerStretch[slot]; }
    float getIncrementPerConform(int slot) const noexcept { return incrementPerConform[slot]; }
    float getIncrementUnscaled(int slot) const noexcept { return incrementUnscaled[slot]; }
    std::int32_t getIncrementStep(int slot) const noexcept { return incrementStep[slot]; }
    float getAmplitudeStep(int slot) const noexcept { return amplitudeStep[slot]; }
    bool isRamping() const noexcept { return ramping; }
    bool isIncrementRampActive() const noexcept { return incrementRampActive; }
    bool isAmplitudeRampActive() const noexcept { return amplitudeRampActive; }

    // Fraction of a cycle as a 32-bit phase or increment (2^32 = one cycle).
    static std::uint32_t toIncrement(double cycles) noexcept
    {
        // The test is false for NaN as well. At or beyond 2^52 every value is whole.
        if (!(std::fabs(cycles) < 4503599627370496.0))
            return 0;
        // floor(cycles) exactly, through a truncating conversion (the baseline instruction set has
        // no rounding instruction, and the library's floor is a call): below 2^52 in magnitude the
        // conversion and the step down by one are exact.
        double whole = static_cast<double>(static_cast<std::int64_t>(cycles));
        if (whole > cycles)
            whole -= 1.0;
        const double u = (cycles - whole) * 4294967296.0;
        if (u >= 4294967296.0)
            return 0;
        return static_cast<std::uint32_t>(u);
    }

private:
    bool keepsPhase(int slot) const noexcept
    {
        if (remapValid)
            return slot < remapCount && !freshSlot[slot];
        return retuneBuild && slot < previousCount;
    }

    // A partial's frequency and motion in Hz, kept until the build finishes.
    void store(double hz, double hzPerStretch, double hzPerConform, double amp, double phaseCycles) noexcept
    {
        const int i = count;
        pendingHz[i] = hz;
        pendingPerStretch[i] = hzPerStretch;
        pendingPerConform[i] = hzPerConform;
        anyStretchMotion = anyStretchMotion || hzPerStretch != 0.0; // NaN counts
        anyConformMotion = anyConformMotion || hzPerConform != 0.0;
        hasTarget[i] = false;
        incrementUnscaled[i] = 0.0f;
        if (applyAmplitudes || i >= previousCount)
            amplitude[i] = static_cast<float>(amp);
        targetAmplitude[i] = amplitude[i];
        if (!keepsPhase(i))
            phase[i] = toIncrement(phaseCycles);
        ++count;
        amplitudeSum += amp;
    }
    void setTargetHz(int i, double hz) noexcept
    {
        pendingTargetHz[i] = hz;
        hasTarget[i] = true;
        anyTarget = true;
    }
    // Increments of every partial of the build from the kept Hz values.
    void convertPending() noexcept;
    void convertFrequencies(const double* hz, std::uint32_t* out, int n) const noexcept;
    // Null pending stands for +0 throughout.
    void convertMotion(const double* pending, float* out, int n, double span, bool anyMotion) const noexcept;

    double sampleRate = 0.0;
    double frequencyHz = 0.0;
    int count = 0;
    int convertedCount = 0; // rows below this have their increments already
    int previousCount = 0;
    bool retuneBuild = false;
    bool applyAmplitudes = false;
    bool building = false;
    bool rampRequested = false;
    bool ramping = false;
    bool incrementRampActive = false;
    bool amplitudeRampActive = false;
    bool anyTarget = false;
    bool anyStretchMotion = false;
    bool anyConformMotion = false;
    bool anyUnscaled = false;
    double motionSpanStretch = 1.0;
    double motionSpanConform = 1.0;
    double amplitudeSum = 0.0;
    int maxPartials = maxPartialCount;

    BlockFrequencyScale frequencyScale;
    const float* stretchMotion = nullptr;
    const float* conformMotion = nullptr;
    int motionCount = 0;

    int remapCount = 0;
    bool remapValid = false;

    alignas(64) std::uint32_t phase[maxPartialCount]{};
    alignas(64) float amplitude[maxPartialCount]{};
    alignas(64) std::uint32_t increment[maxPartialCount]{};
    alignas(64) float incrementPerStretch[maxPartialCount]{};
    alignas(64) float incrementPerConform[maxPartialCount]{};
    alignas(64) float incrementUnscaled[maxPartialCount]{};
    alignas(64) float targetAmplitude[maxPartialCount]{};
    alignas(64) std::uint32_t targetIncrement[maxPartialCount]{};
    alignas(64) float amplitudeStep[maxPartialCount]{};
    alignas(64) std::int32_t incrementStep[maxPartialCount]{};
    alignas(64) double pendingHz[maxPartialCount]{};
    alignas(64) double pendingPerStretch[maxPartialCount]{};
    alignas(64) double pendingPerConform[maxPartialCount]{};
    double pendingTargetHz[maxPartialCount]{};
    bool hasTarget[maxPartialCount]{};
    std::int32_t remapSource[maxPartialCount]{};
    std::uint32_t remapScratch[maxPartialCount]{};
    bool freshSlot[maxPartialCount]{};
};

} // namespace tormeldrizzek
