#pragma once

namespace tormeldrizzek
{

// The split string's geometry and losses as far as they set its pitch.
struct SplitStringLoop
{
    double split1 = 0.5, split2 = 0.5;         // shares of the string's length
    double resonance = 3.14159265358979323846; // lowest root of the lossless two-segment string
    double junction = 0.0;                     // reflection k of the junction
    double brightness = 0.5;                   // loss filter b + (1 - b)(1 + z^-1)/2 at segment 2's far end
    double decay = 0.996;                      // loss gain at segment 2's far end
};

struct SplitStringDelays
{
    double segment1 = 0.0, segment2 = 0.0; // nominal read delays in samples
};

// Read delays that put the string's lowest mode on w radians per sample (0 < w < pi). The pitch
// is set by phase, not by the nominal delays: the loss filter and the linear interpolation of
// every read add their own frequency-dependent delay, and with tension the loss filter belongs
// to segment 2 alone. A segment that would be shorter than 2 samples is held at 2 and the other
// one takes the whole correction. For short periods, where the losses of the loop also pull the
// mode, the design is refined on the mode of the discrete loop itself: `designRatio` (1 at first)
// carries the design frequency over w from one call to the next, so a pitch that only drifts
// settles in one check.
SplitStringDelays designSplitStringDelays(const SplitStringLoop& loop, double w, double& designRatio) noexcept;

// Phase delay in samples of the loss filter at w: 1/2 - atan(b tan(w/2)) / w, that is (1 - b)/2
// at low pitches and exactly 1/2 at b = 0.
double splitStringLossDelay(double brightness, double w) noexcept;

// The nominal delay d = m + mu whose linearly interpolated read, (1 - mu) x[n - m] + mu x[n - m - 1],
// has a phase delay of `phaseDelay` samples at w; below 1 sample (or for w that is not in (0, pi))
// the nominal delay is the phase delay itself.
double splitStringReadDelay(double phaseDelay, double w) noexcept;

// Angle in radians per sample of the discrete loop's mode nearest e^(jw), for nominal read delays
// d1 and d2; w itself when the search does not settle.
double splitStringModeAngle(const SplitStringLoop& loop, double d1, double d2, double w) noexcept;

} // namespace tormeldrizzek
