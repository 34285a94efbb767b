#pragma once

#include "resynthesis/ResynthesisAnalyser.h"
#include "resynthesis/ResynthesisFirstPass.h"

#include <atomic>

namespace tormeldrizzek
{

// Worker thread: the second STFT pass on the first pass's frame grid. Picks up to 512 peaks
// per frame, links them to the neighbouring frames' peaks, smooths each linked peak over at
// most two frames on either side and fills `out` (ratios to f0Hz, linear amplitudes). Reads
// `cancel` every 32 frames in each stage; `out` is emptied on cancellation and failure.
ResynthesisStepResult runSecondStftPass(const float* samples, int count, double sampleRate,
                                        const ResynthesisStftSummary& summary, ResynthesisWindow window, double f0Hz,
                                        ResynthesisAnalysis& out, std::atomic<bool>& cancel,
                                        std::atomic<float>* progress, float progressFrom, float progressTo);

// Scales every amplitude so that the loudest frame's sum of squared amplitudes becomes 1 (its
// RMS that of a unit sine). Leaves an analysis without a sounding frame alone.
void normaliseAnalysis(ResynthesisAnalysis& analysis);

// A stored analysis comes from outside: one whose loudest frame holds more energy than the
// normalisation above leaves (1, plus the stored form's rounding of every amplitude by up to
// 0.19 dB) is normalised as the analyser would have done. Returns whether it was.
bool limitAnalysisLevel(ResynthesisAnalysis& analysis);

// The median of up to five values (sorts them in place); 0 for none, the mean of the middle
// two for an even count.
double medianOfSmall(double* values, int count);

} // namespace tormeldrizzek
