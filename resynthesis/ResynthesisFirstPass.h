#pragma once

#include "resynthesis/ResynthesisAnalyser.h"

#include <atomic>
#include <vector>

namespace tormeldrizzek
{

// What the first STFT pass measures: the frame grid that the second pass follows, the global
// levels and the average magnitude spectrum.
struct ResynthesisStftSummary
{
    int fftSize = 0;
    int hop = 0;           // N / 4 when N >= 2048, otherwise 512
    int frameCount = 0;    // ceil(samples / hop), at most 4096
    int loudestFrame = -1; // frame holding the largest bin magnitude, -1 when none
    double hopSeconds = 0.0;
    float windowSum = 0.0f;
    float loudestMagnitude = 0.0f;      // over bins 1 .. N/2-1 of every frame
    std::vector<float> averageSpectrum; // N/2 + 1 mean bin magnitudes; bins 0 and N/2 are 0
};

struct ResynthesisWindowTable
{
    std::vector<float> values;
    float sum = 0.0f;
};

// The analysis window's `size` values (computed in double, stored as float) and their sum.
ResynthesisWindowTable buildWindowTable(ResynthesisWindow window, int size);

// Samples under each frame's window: the FFT size, or the whole signal when it is shorter (the
// window then spans the signal and the transform is zero-padded beyond it).
int resynthesisWindowLength(int fftSize, int sampleCount) noexcept;

// Where frame `frame`'s window starts: frame x hop, moved back where the window would run past
// the end so that it lies inside the signal. A window that ran into zero padding would measure
// its peaks quieter and, being lopsided, off pitch, which the last frames would then play.
int resynthesisFrameStart(int frame, int hop, int sampleCount, int windowLength) noexcept;

// Worker thread: the first pass over `samples`. Reads `cancel` every 32 frames and writes
// `progress` (when given) from progressFrom to progressTo. Fails on an FFT size outside
// ResynthesisFft::sizes, a rate that is not positive or a negative count.
ResynthesisStepResult runFirstStftPass(const float* samples, int count, double sampleRate, int fftSize,
                                       ResynthesisWindow window, std::atomic<bool>& cancel,
                                       std::atomic<float>* progress, float progressFrom, float progressTo,
                                       ResynthesisStftSummary& summary);

// Shared by both passes: the frame grid for an FFT size.
int resynthesisHopFor(int fftSize) noexcept;
int resynthesisFrameCountFor(int sampleCount, int hop) noexcept;

} // namespace tormeldrizzek
