#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <vector>

namespace tormeldrizzek
{

// A speaking voice's partials are weighed over a frame's length at 44.1 kHz (its Hann window
// resolves harmonics 45 Hz apart and intonation hardly moves the lower ones within it), up to
// 3 kHz (above it they are weak and smeared by the voice's jitter).
constexpr double resynthesisVoiceCombSeconds = 2048.0 / 44100.0;
constexpr double resynthesisVoiceCombHighestHz = 3000.0;

// The widest spacing of harmonics expected of a voice near `hz`: more than its harmonics lie apart
// (a little more where it glides), at least that of a high voice.
inline double resynthesisWidestSpacingHz(double hz)
{
    return std::max(300.0, 1.5 * hz);
}

struct ResynthesisCombFit
{
    double hz = 0.0;
    double misfit = 2.0;
};

// The partials of one stretch of a signal, against which pitches are weighed as combs: a pitch
// fits where its harmonics hold the stretch's partials and every one of its harmonics holds one.
// A voice without its lowest partials still shows its spacing in those that remain, which the
// period of a formant's ringing (a multiple of the pitch) cannot explain. Worker thread; one
// instance per analysis (it keeps its transform and buffers).
class ResynthesisPartialComb
{
public:
    // Stretches of `seconds` at `sampleRate`, partials up to `highestHz` (and 0.45 x sampleRate).
    ResynthesisPartialComb(double sampleRate, double seconds, double highestHz);

    // Takes the stretch centred on sample `centre` of `samples` (silence beyond its ends).
    void analyse(const float* samples, int count, int centre);

    // The pitch within `reachShare` of `hz` that explains the stretch best, and how badly (see
    // misfitAt; 2 when the stretch holds no partial). A period read from a formant's ringing lies
    // near a multiple of the voice's, not on it. `spacingHz`: the widest spacing of harmonics
    // expected (a harmonic is looked for between partials at most twice that apart).
    ResynthesisCombFit fit(double hz, double spacingHz, double reachShare) const;

private:
    // `hz` refitted on the partials near its harmonics.
    double refit(double hz) const;
    // How badly `pitch` explains the stretch, 0 (every partial on a harmonic, every harmonic with a
    // partial as strong as those beside it) to 2: the share of the partials' level off its
    // harmonics plus the share of its harmonics' level missing (1 where none lies among them).
    double misfitAt(double pitch, double spacingHz) const;

    struct Partial
    {
        double hz;
        double level;
    };

    int size;
    int fftSize;
    double binHz;
    int lastBin;
    juce::dsp::FFT fft;
    std::vector<float> window;
    std::vector<float> work;
    std::vector<Partial> partials;
};

} // namespace tormeldrizzek
