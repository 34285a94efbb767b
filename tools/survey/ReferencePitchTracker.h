#pragma once

#include <vector>

namespace tormeldrizzek
{

// A plain pitch tracker to measure the resynthesis detector against: the cumulative mean
// normalised difference (YIN) on short frames fixed in time, so that every frame speaks for the
// same stretch of sound whatever the file's rate. It is slow and simple on purpose; it is never
// shipped.
class ReferencePitchTracker
{
public:
    struct Settings
    {
        double windowSeconds = 0.040; // short enough to follow a spoken glide
        // Frames every 10 ms left a phrase's median hanging on where that grid happened to fall:
        // the same recording a few milliseconds later moved it by up to several semitones. A quarter
        // of that keeps it within a few cents.
        double hopSeconds = 0.0025;
        double minHz = 20.0;
        double maxHz = 2500.0;
        double dipThreshold = 0.15;    // the first lag under it is the period (YIN's absolute threshold)
        double voicingThreshold = 0.4; // a frame whose best dip stays above it has no pitch
        double silenceDb = -35.0;      // frames this far under the loudest are not heard as voiced
        // A frame further than this from the median of the voiced frames around it (within
        // `slipSeconds` either side) is a slip to another period, not a move of the voice.
        double slipCents = 600.0;
        double slipSeconds = 0.05;
    };

    struct Frame
    {
        double seconds = 0.0; // the frame's centre
        double hz = 0.0;      // 0 when unvoiced
        double dip = 1.0;     // the normalised difference at the period (0 = periodic)
    };

    struct Summary
    {
        double medianHz = 0.0;    // the time-weighted median of the voiced frames (0: no clear pitch)
        double spreadCents = 0.0; // their interquartile range
        double voicedSeconds = 0.0;
    };

    explicit ReferencePitchTracker(Settings settings) : settings_(settings) {}
    ReferencePitchTracker() : ReferencePitchTracker(Settings{}) {}

    // One frame per hop, from the first whole window to the last.
    std::vector<Frame> track(const float* samples, int numSamples, double sampleRate) const;

    // Voiced frames are equally spaced, so their plain median is the median over time. A file
    // voiced for less than `minVoicedSeconds` reads as no clear pitch.
    Summary summarise(const std::vector<Frame>& frames, double minVoicedSeconds = 0.1) const;

private:
    double refinePeriod(const float* frame, int window, double lag) const;
    void dropSlips(std::vector<Frame>& frames) const;

    Settings settings_;
};

} // namespace tormeldrizzek
