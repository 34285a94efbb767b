#pragma once

#include "engine/modulators/Envelope.h"
#include "engine/primitives/SettingLine.h"
#include "engine/voice/PitchBend.h"
#include "engine/voice/PitchDrift.h"
#include "engine/voice/PitchGlide.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace tormeldrizzek
{

class TuningManager;

// Note frequency from the tuning manager, or twelve equal divisions (unclamped) without one.
double tuningHzForNote(const TuningManager* tuningManager, int note) noexcept;

// The pitch of one voice: the note's tuned frequency, bent, then moved by drift (per rendered
// piece) and by glide and the pitch envelope (per sample, through the frequency scale the voice
// hands the oscillator); also the oscillator's pitch planes (frequencies at key
// offsets from the note) and the filter keytrack plane. Everything runs on the audio thread
// except the drift depth, portamento time, pitch-envelope setters and pitch-envelope amount,
// which the parameter thread stores as single atomics.
//
// The members are read directly by voice rendering; only this class's operations write them.
class VoicePitch
{
public:
    static constexpr int maxPlanes = 256;

    VoicePitch() noexcept;

    // Prepares the pitch envelope, drift and glide for the rate.
    void prepare(double rate) noexcept;
    void setTuningManager(const TuningManager* tm) noexcept { tuningManager = tm; }
    // The oscillator's plane offsets (keys from the note); null means none, count is limited to 0..256.
    void setPlaneDeclarations(const int* offsets, int count) noexcept;
    void clearPlaneDeclarations() noexcept;
    // Keys from the note for the filter keytrack plane.
    void setFilterPlaneOffset(int keys) noexcept;
    // Parameter thread: cents the pitch envelope moves the pitch at its peak. A voice whose
    // envelope moves its pitch follows a new amount along a line across the host's block (see
    // setSettingLineSamples); a struck one, or one whose envelope stands at 0, takes it at once.
    void setPitchEnvelopeAmountCents(double cents) noexcept;
    // Audio thread, once per host block: the settings the host sent with this block of `samples`
    // samples (the pitch-envelope amount, the transposition) follow a line across it, so that a
    // ramp the host draws moves the pitch as a ramp and not in steps at the block rate.
    void setSettingLineSamples(int samples) noexcept { settingLineSamples = samples; }

    // Gives the voice a note; false (and nothing changed) when the tuning has no usable
    // frequency for it. `glide` marks a legato change of note, `freshDrift` an idle voice.
    bool start(int newNote, bool glide, bool freshDrift, const PitchBend& bend) noexcept;
    // After a tuning change: the note's frequency, bend, planes and filter plane again. A new
    // transposition is reached along a line across the host's block; any other change at once.
    void retune(const PitchBend& bend) noexcept;
    // After a bend change.
    void applyBend(const PitchBend& bend) noexcept;
    void rebuildPlanes() noexcept;
    void rebuildFilterPlane() noexcept;
    // Back to no note.
    void reset() noexcept;
    // Releases the pitch envelope.
    void stop() noexcept;
    // Once per rendered piece of n samples, before the oscillator renders: drift, glide and the
    // pitch envelope. With a scale buffer of at least n values, a running glide and a moving pitch
    // envelope write their per-sample ratios there (divided by their maximum, which the block
    // frequency carries) and set frequencyScaleCount; without one they move once per piece.
    void advance(int n, float* scale, int scaleCapacity) noexcept;
    void advance(int n) noexcept { advance(n, nullptr, 0); }
    // bentHz / noteHz, or 1 without a note frequency.
    double bendRatio() const noexcept;

    const TuningManager* tuningManager = nullptr;
    std::int32_t note = -1;
    double noteHz = 0.0;
    double bentHz = 0.0;
    std::array<std::int32_t, maxPlanes> planeOffsets{};
    std::int32_t declaredPlaneCount = 0;
    std::int32_t filterPlaneOffset = 0;
    std::array<double, maxPlanes> planeHz{};
    std::array<double, maxPlanes> bentPlaneHz{};
    std::int32_t planeCount = 0;
    double filterPlaneHz = 0.0;
    double bentFilterPlaneHz = 0.0;
    PitchDrift drift;
    PitchGlide glide;
    Envelope pitchEnvelope;
    std::atomic<double> pitchEnvelopeAmountCents{ 0.0 };
    double outputHz = 0.0;
    double outputFilterHz = 0.0;
    std::array<double, maxPlanes> outputPlaneHz{};
    std::int32_t outputPlaneCount = 0;
    std::uint32_t planeChangeCounter = 0; // moves whenever plane or bend frequencies may have changed
    std::int32_t frequencyScaleCount = 0; // per-sample scale values written for the current piece
    double lastBlockRatio = 0.0;

private:
    double ratioOrOne() const noexcept { return noteHz > 0.0 ? bentHz / noteHz : 1.0; }
    // Glide, transposition line and pitch envelope (held unless envelopeMoves) per sample into
    // scale; returns the largest ratio.
    double writeMotion(int n, float* scale, bool envelopeMoves) noexcept;
    // The pitch envelope and the transposition line stepped over n samples without a scale
    // buffer; returns the largest ratio.
    double stepWithoutScale(int n, bool envelopeMoves) noexcept;
    // A new amount from the parameter thread sets out along its line (or is taken at once).
    void followEnvelopeAmount() noexcept;
    // The transposition a start or retune built the frequencies with.
    double transposeRatioOfTuning() const noexcept;

    // The pitch-envelope amount in cents as the voice applies it.
    SettingLine amountLine;
    // Cents from the transposed frequencies to where the pitch is on its way from the last
    // transposition; 0 when no line runs.
    SettingLine transposeLine;
    double transposeRatioInUse = 1.0;
    int settingLineSamples = 0;
};

} // namespace tormeldrizzek
