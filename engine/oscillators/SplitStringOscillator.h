#pragma once

#include "engine/oscillators/LinearCongruentialRandom.h"
#include "engine/additive/BlockFrequencyScale.h"
#include "engine/oscillators/OscillatorInterface.h"
#include "engine/primitives/LinearGlide.h"

#include <cstdint>
#include <vector>

namespace tormeldrizzek
{

// Plucked-string waveguide whose string is cut into two segments joined by a scattering
// junction. Segment 1's far end reflects with inversion, segment 2's far end (the pickup)
// through a one-zero loss filter. The segments can be sized from two pitch planes of the
// tuning; a root search keeps the whole string's lowest mode on the played pitch whatever the
// junction reflects. Every note-on plucks the string with a burst of pink noise.
class SplitStringOscillator final : public OscillatorInterface
{
public:
    // Defaults of a fresh module (decay 0.996, brightness 0.5, tension 0), prepared for 44100 Hz;
    // the noise source is seeded from the clock.
    SplitStringOscillator();
    // The same with a fixed noise seed, for repeatable plucks.
    explicit SplitStringOscillator(std::int64_t noiseSeed);

    const char* getName() const override { return "Split String"; }

    // A rate that is not positive means 44100. Sizes the lines for notes down to 20 Hz, clears
    // them and silences the string until the next pluck.
    void prepare(double sampleRate, int maximumBlockSize) override;
    // Clears the lines; silent until the next pluck.
    void reset() noexcept override;
    // Plucks: every note-on restarts the string, sounding or not. Velocity is unused.
    void start(float velocity, bool freshVoice) noexcept override;
    // Nothing: the string rings on and the voice's amplitude envelope ends the note.
    void stop() noexcept override;
    // Positive finite Hz retunes (the delays glide there in about 5 ms); 0 or below silences.
    void setFrequencyHz(double hz) noexcept override;

    // Segment 1 then segment 2 key offset, or none when both are 0; returns how many (0..2).
    int getPitchPlaneOffsets(int* offsets, int capacity) noexcept override;
    using OscillatorInterface::setPitchPlanes;
    // hz[0] sizes segment 1, hz[1] (when given) segment 2; a value that is not a positive finite
    // frequency counts as no plane.
    void setPitchPlanes(const double* hz, int count) noexcept override;
    // Used only for a block of exactly `count` samples; null or count <= 0 clears it.
    void setFrequencyScale(const float* perSample, int count) noexcept override;

    // Adds the pickup signal, scaled by 1/16, to out[0..numSamples).
    void renderNextBlock(float* out, int numSamples) noexcept override;

    int getNumParameters() const noexcept override { return 6; }
    // Normalised value; values outside 0..1 take the nearer end, NaN is ignored.
    void setParameter(int index, float value) noexcept override;
    float getParameter(int index) const noexcept override;

    // Read-only views of the string's geometry, in samples and shares of the string length.
    double getSplit1() const noexcept { return split1; }
    double getSplit2() const noexcept { return split2; }
    double getResonance() const noexcept { return resonance; }
    double getTargetDelay1() const noexcept { return targetDelay1; }
    double getTargetDelay2() const noexcept { return targetDelay2; }
    double getDelay1() const noexcept { return delay1; }
    double getDelay2() const noexcept { return delay2; }
    int getCapacity() const noexcept { return capacity; }

private:
    void refreshSplit() noexcept;
    void updateDelayLengths() noexcept;
    void retune() noexcept;
    void pluck() noexcept;
    double maximumDelay() const noexcept;

    BlockFrequencyScale frequencyScale;
    double sampleRate = 44100.0;
    double frequencyHz = 0.0;
    double decay = 0.996;
    double brightness = 0.5;
    int segment1Tuning = 0;
    int segment2Tuning = 0;
    double tension = 0.0;
    double plane1Hz = 0.0;
    double plane2Hz = 0.0;
    double split1 = 0.5;
    double split2 = 0.5;
    double junction = 0.0;
    double resonance = 3.14159265358979323846;
    double cachedSplit1 = -1.0;
    double cachedSplit2 = -1.0;
    double cachedJunction = -1.0;
    double targetDelay1 = 0.0;
    double targetDelay2 = 0.0;
    double designRatio = 1.0; // design frequency over played frequency of the last retune
    double delay1 = 0.0;
    double delay2 = 0.0;
    double delaySmoothing = 0.0;
    int capacity = 0;
    std::vector<float> seg1ToJunction;
    std::vector<float> seg1FromJunction;
    std::vector<float> seg2FromJunction;
    std::vector<float> seg2ToJunction;
    std::vector<float> pluckBuffer;
    int writeIndex = 0;
    float lastOutput = 0.0f;
    // The junction and brightness the samples use, each block along a line from the last block's
    // values to the new ones.
    LinearGlide renderedJunction{ 0.0 };
    LinearGlide renderedBrightness{ 0.5 };
    double lastScale = 0.0; // frequency scale of the last rendered sample; 0 until one after a pluck
    bool plucked = false;
    LinearCongruentialRandom random;
};

} // namespace tormeldrizzek
