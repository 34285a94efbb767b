#pragma once

#include "resynthesis/ResynthesisOctaveEvidence.h"

#include <atomic>
#include <vector>

namespace tormeldrizzek
{

// Fundamental detection for the analysis (worker thread). Every result lies within 20..2000 Hz,
// or is 0 when nothing was found. Spectra are a first pass's average magnitude spectrum:
// fftSize / 2 + 1 bins, bin k at k x sampleRate / fftSize Hz.

// Time-domain estimate, a spectral probe pass, then a spectral decision between the estimate,
// half of it (only where the frames show the lower octave) and twice it (only where the
// estimate's own partial, wherever it spreads, is not there), whose octave the spectrum must
// confirm both ways; inharmonic partials with no common period give the spectrum's own series,
// and a held tone is made exact on its partials. A tone whose frames lie above the range gets its
// highest exact subharmonic within it. Without voiced frames, the common spacing of the spectrum's
// partials (harmonic sum), never merely its strongest partial. 0 when the signal has no clear
// pitch (neither voiced frames nor a harmonic series) or `cancel` was set. Only the probe pass
// reports progress, from progressFrom to progressTo.
double detectFundamental(const float* samples, int count, double sampleRate, std::atomic<bool>& cancel,
                         std::atomic<float>* progress, float progressFrom, float progressTo);

// Median over the voiced frames (2048 samples at 44.1 kHz, as long in time at every rate, every
// quarter frame; frames long enough for the lowest root where a period lies beyond them) of a
// cumulative-mean-normalised difference function with an octave check, a rough voice's frames
// read by their best dip where a neighbour agrees; frames more than 35 dB under the loudest as
// heard are left out, and a voice without its lowest band is read from its positive half, its frames
// at the octave that keeps their contour smooth and its rough frames allowed shallower dips. 0 when
// too few frames give a value within range.
double estimateFundamental(const float* samples, int count, double sampleRate);

// The voiced frames that estimate is the median of, in the order of the signal (for surveys that
// compare a detector's contour with a reference tracker's).
std::vector<ResynthesisFramePitch> fundamentalFrames(const float* samples, int count, double sampleRate);

// The probe pass's FFT size: at most about 4 Hz per bin, as far as the accepted sizes allow.
int fundamentalProbeFftSize(double sampleRate);

// f0, f0 / 2 or 2 x f0: the lowest candidate that explains the spectral peaks best and has a
// peak near its own frequency; f0 itself when none does.
double validateFundamentalAgainstSpectrum(double f0, const std::vector<float>& spectrum, double sampleRate,
                                          int fftSize);

// The strongest spectral peak within 20..2000 Hz, refined on a log-parabola; 0 when none.
double estimateFromAverageSpectrum(const std::vector<float>& spectrum, double sampleRate, int fftSize);

} // namespace tormeldrizzek
