#pragma once

#include "engine/modulators/Envelope.h"
#include "engine/additive/BlockFrequencyScale.h"
#include "engine/oscillators/OscillatorInterface.h"
#include "engine/primitives/SettingLine.h"
#include "engine/primitives/SubsonicHighPass.h"

namespace tormeldrizzek
{

// Two-operator pair (modulator into carrier) computed directly with double-precision sines.
// Each operator runs on its own pitch plane handed by the voice; the depth follows an envelope
// of its own and each operator can feed its previous output back into its phase. The pair's
// output passes a subsonic high-pass: a carrier tuned far down (-128 keys puts middle C's at
// 0.16 Hz) is a slow wave no one hears, which would otherwise sit in the output as an offset.
// Silent until the voice has handed both planes.
class ModOscillator final : public OscillatorInterface
{
public:
    enum Algorithm
    {
        frequencyModulation = 0,
        phaseModulation = 1,
        ringModulation = 2,
        amplitudeModulation = 3
    };

    // Defaults of a fresh module (phase modulation, index 0.25, depth envelope 0 / 1 s / 0 /
    // 0.25 s), prepared for 44100 Hz.
    ModOscillator() noexcept;

    const char* getName() const override { return "Modulation"; }

    // A rate that is not positive means 44100; re-applies the depth envelope's settings. The
    // controls arrive once per host block of up to maximumBlockSize samples.
    void prepare(double sampleRate, int maximumBlockSize) override;
    // Forgets the planes (silent until handed again), phases, feedback and the envelope; the
    // played index and feedback depths jump to the controls' values.
    void reset() noexcept override;
    // Restarts the depth envelope; a fresh voice also restarts both phases and takes the index
    // and feedback controls' values at once. Velocity is unused.
    void start(float velocity, bool freshVoice) noexcept override;
    // Releases the depth envelope; the voice's amplitude envelope ends the note.
    void stop() noexcept override;
    // Ignored: the pitch comes only from the two planes.
    void setFrequencyHz(double hz) noexcept override;

    // Carrier then modulator key offset; returns how many fitted (0..2).
    int getPitchPlaneOffsets(int* offsets, int capacity) noexcept override;
    using OscillatorInterface::setPitchPlanes;
    // hz[0] is the carrier, hz[1] (when given) the modulator; negative or NaN counts as 0 Hz.
    void setPitchPlanes(const double* hz, int count) noexcept override;
    // Used only for a block of exactly `count` samples; null or count <= 0 clears it.
    void setFrequencyScale(const float* perSample, int count) noexcept override;

    // The index and feedback depths that arrive with a host block follow a line across it.
    void setSettingLineSamples(int samples) noexcept override { settingLineSamples = samples; }

    // Adds the pair's output, scaled by 1/16, to out[0..numSamples).
    void renderNextBlock(float* out, int numSamples) noexcept override;

    int getNumParameters() const noexcept override { return 11; }
    // Normalised value; values outside 0..1 take the nearer end, NaN is ignored.
    void setParameter(int index, float value) noexcept override;
    float getParameter(int index) const noexcept override;

private:
    template <int algorithmIndex>
    void renderAlgorithm(float* out, int numSamples, const float* scale) noexcept;
    // Jumps the played index and feedback depths to the controls' values (nothing sounds that
    // could click).
    void settleControls() noexcept;

    double sampleRate = 44100.0;
    int algorithm = phaseModulation;
    int carrierTuning = 0;
    int modulatorTuning = 0;
    double envAttack = 0.0;
    double envDecay = 1.0;
    double envSustain = 0.0;
    double envRelease = 0.25;
    double modIndex = 0.25;
    double carrierFeedback = 0.0;
    double modulatorFeedback = 0.0;
    // What the pair plays of each: a new control value is followed along a line across the host's
    // block (never shorter than the shortest glide), so that a host's ramp is a ramp and not a
    // staircase at the block rate, and a jump neither zippers nor clicks.
    SettingLine playedIndex, playedCarrierFeedback, playedModulatorFeedback;
    int settingLineSamples = 0;
    double carrierHz = 0.0;
    double modulatorHz = 0.0;
    BlockFrequencyScale frequencyScale;
    double carrierPhase = 0.0;
    double modulatorPhase = 0.0;
    double lastCarrier = 0.0;
    double lastModulator = 0.0;
    Envelope modEnvelope;
    SubsonicHighPass subsonic;
};

} // namespace tormeldrizzek
