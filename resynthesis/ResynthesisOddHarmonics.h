#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace tormeldrizzek
{

// Worker thread: how loud, at one moment of a voice, the pitch an octave below a reading sounds.
// Halfway between the harmonics of the reading lie the odd harmonics of half of it. With the
// voice's lowest band gone, a reading of its second harmonic leaves those as the one trace of its
// pitch that a single frame holds: its difference function cannot tell (a doubled period always
// dips about as deep), while its spectrum shows them about as loud as the harmonics beside them,
// where between the harmonics of a voice that is at the reading there is only their skirts.
// Buffers are made once.
class ResynthesisOddHarmonics
{
public:
    explicit ResynthesisOddHarmonics(double sampleRate);

    // The mean, in dB, of each odd harmonic of half `hz` (from lowestHz up to 3 kHz) against the
    // two harmonics of `hz` beside it, where those are there, in the stretch centred on sample
    // `centre` of `samples` (count long). About 0 where the voice is at half `hz`, far below where
    // it is at `hz`; `nothingHeard` where no odd harmonic lies in the band between two that are.
    double lowerOctaveLevel(const float* samples, int count, int centre, double hz, double lowestHz);

    // The same in two steps, for weighing several readings of one stretch on one transform: the
    // stretch, then the level for each reading (`nothingHeard` where no stretch was analysed).
    void analyse(const float* samples, int count, int centre);
    double lowerOctaveLevel(double hz, double lowestHz) const;

    static constexpr double nothingHeard = -100.0;

private:
    double sampleRate;
    int order;
    juce::dsp::FFT fft;
    std::vector<float> window;
    std::vector<float> work;
    bool analysed = false;
};

} // namespace tormeldrizzek
