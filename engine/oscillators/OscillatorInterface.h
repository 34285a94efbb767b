#pragma once

namespace tormeldrizzek
{

// What a voice needs from an oscillator model. Every operation runs on the audio thread except
// where the owner says otherwise; only prepare may allocate. The declaration order is part of the
// contract (the catalogue and the voice rely on it), so new operations go at the end.
class OscillatorInterface
{
public:
    virtual ~OscillatorInterface() = default;

    // Display name of the model; a static string that outlives the oscillator.
    virtual const char* getName() const = 0;

    // Sizes buffers and resets for a sample rate; the only call that may allocate.
    virtual void prepare(double sampleRate, int maximumBlockSize) = 0;

    // Silences the model and clears all running state.
    virtual void reset() noexcept = 0;

    // Note-on; freshVoice is false when a sounding voice is retriggered.
    virtual void start(float velocity, bool freshVoice) noexcept = 0;

    // Note-off (release); the voice's amplitude envelope ends the note.
    virtual void stop() noexcept = 0;

    // The voice's current base frequency in Hz.
    virtual void setFrequencyHz(double hz) noexcept = 0;

    // Writes the key offsets (relative to the played key) whose tuning frequencies the model wants
    // as pitch planes; returns how many were written. Models without planes keep this default.
    virtual int getPitchPlaneOffsets(int* offsets, int capacity) noexcept
    {
        (void) offsets;
        (void) capacity;
        return 0;
    }

    // Frequencies of the declared planes, in declaration order.
    virtual void setPitchPlanes(const double* hz, int count) noexcept
    {
        (void) hz;
        (void) count;
    }

    // The same with the voice pitch's change counter, so a model can skip unchanged planes. The
    // default forwards to the two-argument form, which does nothing unless a model overrides it.
    virtual void setPitchPlanes(const double* hz, int count, unsigned changeCounter) noexcept
    {
        (void) changeCounter;
        setPitchPlanes(hz, count);
    }

    // Per-sample frequency multipliers for the coming block (pitch movement inside the block);
    // the pointer stays owned by the caller and valid until that block is rendered.
    virtual void setFrequencyScale(const float* perSample, int count) noexcept
    {
        (void) perSample;
        (void) count;
    }

    // Audio thread, at the start of every host block of `samples` samples: controls that arrive
    // with the block and would step audibly at block rate follow a line across it.
    virtual void setSettingLineSamples(int samples) noexcept { (void) samples; }

    // Renders numSamples samples and ADDS them to out.
    virtual void renderNextBlock(float* out, int numSamples) noexcept = 0;

    // Number of the model's own module controls.
    virtual int getNumParameters() const noexcept { return 0; }

    // Module parameter index set to a normalised value (0..1); the model maps it itself.
    virtual void setParameter(int index, float value) noexcept
    {
        (void) index;
        (void) value;
    }

    // Normalised value of the module parameter of that index.
    virtual float getParameter(int index) const noexcept = 0;
};

} // namespace tormeldrizzek
