#pragma once

#include <vector>

namespace tormeldrizzek
{

// Spectra here are a first pass's average magnitude spectrum: fftSize / 2 + 1 bins, bin k at
// k x sampleRate / fftSize Hz. Worker thread.

struct ResynthesisHarmonicFit
{
    double hz = 0.0;       // within 20..2000 Hz, 0 when the spectrum holds no energy
    bool harmonic = false; // the spectrum really is a harmonic series of `hz`
};

// The fundamental whose harmonics explain the spectrum best (subharmonic summation: each
// candidate's harmonics summed in decibels above a floor, the higher ones weighing less), made
// exact on its strongest partial. A voice's strongest partial is a formant's; the common spacing
// of the partials is its pitch. `harmonic` is false where peaks and the valleys between them
// hardly differ (noise, a whisper, a room's response).
ResynthesisHarmonicFit harmonicSumFundamental(const std::vector<float>& spectrum, double sampleRate, int fftSize);

// `hz`, or an octave above it (or two, ...) where the spectrum holds nothing at `hz` (40 dB or
// more under its strongest partial) while that octave is a strong partial (20 dB or less under
// it) and nothing on the way up, neither the octaves between nor the odd multiples of `hz` that
// only a lower pitch could explain, carries energy: a root is never a frequency the sound does
// not contain. (The way down is decided by the candidates' own partials and odd harmonics, see
// validateFundamentalAgainstSpectrum.) Stays within 2000 Hz.
double confirmOctaveAgainstSpectrum(double hz, const std::vector<float>& spectrum, double sampleRate, int fftSize);

// The level of the partial near `hz`: the largest bin within 2 % of it (at least a bin and a half
// either side), where a wavering or gliding partial spreads; 0 outside the spectrum.
double partialLevelNear(double hz, const std::vector<float>& spectrum, double sampleRate, int fftSize);

// Whether the spectrum holds `hz` as a pitch: a partial at it (40 dB or less under the strongest,
// levels weighed as heard), or, for a missing fundamental, strong partials (20 dB or less under
// it) at two or more of its harmonics 2..8. A bell's or a bar's inharmonic partials line up with no common period; the
// time-domain period they give a compromise between them holds neither.
bool spectrumHoldsPitch(double hz, const std::vector<float>& spectrum, double sampleRate, int fftSize);

// A steady tone's pitch made exact on its first partials: each of the first eight within 20 dB of
// the strongest of them gives its peak (refined on a log-parabola) over its number, weighed by
// its level and number (a higher partial pins the pitch finer). `hz` when none is found.
double pitchOnPartials(double hz, const std::vector<float>& spectrum, double sampleRate, int fftSize);

} // namespace tormeldrizzek
