#pragma once
// One of the voice manager's 24 voices: its envelopes, its pitch and the per-voice filter and
// gain state, with the per-voice half of rendering. The oscillator and filter are owned by the
// voice manager; the voice only points at them.
#include "engine/modulators/Envelope.h"
#include "engine/primitives/OnePole.h"
#include "engine/primitives/SettingLine.h"
#include "engine/voice/VoicePitch.h"

#include <cstdint>

namespace tormeldrizzek
{
class OscillatorInterface;
class FilterInterface;

struct Voice
{
    Voice() noexcept;

    // Before audio starts: rate of the envelopes, the pitch and both 2 ms smoothers.
    void prepare(double sampleRate) noexcept;

    // Audio thread: note-off of the oscillator, both envelopes and the pitch envelope.
    void release() noexcept;

    // Audio thread: releases a sounding voice, then returns it to the idle state at once.
    void silence() noexcept;

    // Audio thread: a new value (Hz) of the cutoff parameter, which the host sends once per block
    // of `samples` samples. A sounding voice's cutoff follows it along a line in log cutoff across
    // the block (see SettingLine), its smoothed cutoff moving by the same ratio each sample, so a
    // host's ramp reaches the filter as a ramp and a jump glides; what the envelope does on top of
    // it goes on unchanged. A silent voice takes it at once.
    void setBaseCutoff(double hz, int samples) noexcept;
    // Audio thread: a new filter envelope amount (cents), followed along a line the same way.
    void setFilterEnvelopeAmount(double cents, int samples) noexcept;

    // Audio thread: renders n samples of this voice into buffer (overwriting it). The voice's
    // pitch writes its per-sample frequency scale into scale (capacity scaleCapacity >= n).
    void render(float* buffer, int n, float* scale, int scaleCapacity) noexcept;

    // Audio thread: renders two voices as render does each, with their filters run side by side
    // where both are of one paired kind (see FilterInterface::getSamplePair). Each voice comes
    // out exactly as rendered alone; the buffers and scales must be distinct.
    static void renderPair(Voice& a, float* bufferA, float* scaleA, Voice& b, float* bufferB, float* scaleB, int n,
                           int scaleCapacity) noexcept;

    OscillatorInterface* oscillator = nullptr;
    FilterInterface* filter = nullptr;
    Envelope ampEnvelope;
    Envelope filterEnvelope;
    VoicePitch pitch;

    bool active = false;
    float velocity = 0.0f;
    std::uint64_t startOrder = 0;
    bool sustainHeld = false;

    double baseCutoffHz = 3000.0;
    double resonance = 0.0;
    double filterEnvAmountCents = 1200.0;
    bool keytrackEnabled = false;

    // Cutoff last pushed into the filter (as it clamped it); -1 forces the next push.
    double lastCutoffSet = -1.0;
    // 0 marks a fresh voice, which starts at its target gain without a ramp.
    double velocityGain = 0.0;
    // Negative until the first sample after a start or reset, which jumps to the target.
    double smoothedCutoff = -1.0;
    // Samples since the cutoff was last pushed, which the filter follows the next push over.
    int samplesSincePush = 0;

    double velocityGainCoefficient = onePole::voiceCoefficientAt44100;
    double cutoffCoefficient = onePole::voiceCoefficientAt44100;

private:
    // The filter's per-block settings and its running cutoff state for one block.
    struct FilterRun
    {
        const float* scale = nullptr;
        int scaleCount = 0;
        double trim = 1.0;
        double keytrackHz = 0.0;
        double previousLevel = 0.0;
        double previousBase = 0.0;
        double previousAmount = 0.0;
        double target = 0.0;
    };

    void beginRender(float* buffer, int n, float* scale, int scaleCapacity) noexcept;
    void finishRender(float* buffer, int n) noexcept;
    void renderOscillator(float* buffer, int n, float* scale, int scaleCapacity) noexcept;
    void renderFilter(float* buffer, int n, const float* scale) noexcept;
    FilterRun startFilterRun(const float* scale) const noexcept;
    // Moves the cutoff for sample i (envelope, keytracking, smoothing) and pushes it when needed.
    void moveCutoff(FilterRun& run, int i) noexcept;
    // The samples the filter is to follow the push of the smoothed cutoff over, from the smoothed
    // cutoff one sample before.
    int followSamples(double previous) const noexcept;
    void applyVelocityGain(float* buffer, int n) noexcept;
    // A fresh start takes the host's settings where their lines lead.
    void finishSettingLines() noexcept;

    SettingLine cutoffLine; // log2 of the base cutoff
    double cutoffLineTargetHz = 3000.0;
    SettingLine envAmountLine;
};

// 2^x from a degree-6 Taylor polynomial of e^t around the middle of each octave, scaled by the
// exponent: relative error below about 2e-7, for the per-sample filter-envelope cutoff.
double fastExp2(double x) noexcept;

} // namespace tormeldrizzek
