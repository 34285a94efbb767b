#pragma once
// Measurement helpers for audio tests: levels and frequencies taken from rendered signals,
// so tests compare against formulas instead of printed outputs.
#include <cmath>
#include <cstddef>
#include <vector>

namespace tormeldrizzek::measure
{
// Amplitude of the sinusoid at `frequencyHz`, from a Hann-windowed single-bin DFT normalised
// so that a pure sine of amplitude A reads A. Accurate to a few hundredths of a dB when other
// components lie at least four bins (sampleRate / count) away.
double amplitudeAt (const float* x, std::size_t count, double sampleRate, double frequencyHz);

// Frequency of the strongest component between loHz and hiHz: a coarse scan, then a golden
// section search on the windowed DFT magnitude. Resolution well below a cent for a second of
// signal.
double peakFrequency (const float* x, std::size_t count, double sampleRate, double loHz, double hiHz);

// Root mean square and largest absolute value.
double rms (const float* x, std::size_t count);
double peak (const float* x, std::size_t count);

inline double toDb (double gain) { return 20.0 * std::log10 (gain); }

// True when every sample is finite.
bool allFinite (const float* x, std::size_t count);
} // namespace tormeldrizzek::measure
