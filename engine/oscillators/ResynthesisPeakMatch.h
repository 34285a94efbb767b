#pragma once

namespace tormeldrizzek
{

// A read-only view of one analysis frame's peaks, sorted by ascending frequency. The stride
// lets the same code read plain arrays (1) and the analyser's interleaved peak records (4).
struct ResynthesisPeakView
{
    const float* frequencies = nullptr; // frequency or ratio of the first peak; null when none
    const float* amplitudes = nullptr;  // may be null: matching then runs without a shift estimate
    int count = 0;
    int stride = 1; // floats between one peak and the next, in both arrays
};

// The pairing of one peak with a peak of the other frame.
struct ResynthesisPeakMatch
{
    int partner = -1;      // index in the other frame, -1 for none
    bool coherent = false; // the pair moves with the frames' overall pitch shift
};

// Estimated pitch shift from the first frame to the second.
struct ResynthesisPeakShift
{
    bool valid = false;
    double octaves = 0.0;
};

// Pairs the peaks of two consecutive frames one to one, each with its nearest candidate within
// a third of an octave. `matchesA` holds a.count entries and `matchesB` b.count; both are
// filled completely. Works on frequency ratios only, so any common unit will do. Linear in
// the peak counts, never allocates or locks: safe on the audio thread.
ResynthesisPeakShift matchResynthesisPeaks(const ResynthesisPeakView& a, const ResynthesisPeakView& b,
                                           ResynthesisPeakMatch* matchesA, ResynthesisPeakMatch* matchesB) noexcept;

} // namespace tormeldrizzek
