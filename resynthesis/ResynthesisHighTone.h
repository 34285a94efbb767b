#pragma once

#include <vector>

namespace tormeldrizzek
{

// Spectra here are a first pass's average magnitude spectrum: fftSize / 2 + 1 bins, bin k at
// k x sampleRate / fftSize Hz. Worker thread.

// The strongest bin within lowHz..highHz (the first on ties), refined on a log-parabola through
// it and its neighbours, in Hz; 0 when that span holds no energy.
double strongestSpectralPeakHz(const std::vector<float>& spectrum, double sampleRate, int fftSize, double lowHz,
                               double highHz);

// The fundamental for a tone whose own pitch (roughly `roughHz`, from its frames) lies above
// 2000 Hz: that pitch made exact on the spectrum (the mean frequency of the strongest peak within
// a semitone of it), divided by the smallest whole number that brings it within 2000 Hz, so that
// the root's octaves and twelfths play the tone in tune.
double subharmonicOfHighTone(double roughHz, const std::vector<float>& spectrum, double sampleRate, int fftSize);

} // namespace tormeldrizzek
