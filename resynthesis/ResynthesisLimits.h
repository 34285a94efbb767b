#pragma once

namespace tormeldrizzek
{

// Every fundamental the analysis finds and every root the manager, the stored form and the
// editor's root control accept lies within this range.
constexpr double resynthesisLowestRootHz = 20.0;
constexpr double resynthesisHighestRootHz = 2000.0;

// The fundamental of a sample without a clear pitch: middle C, where it then plays as recorded.
constexpr double resynthesisDefaultRootHz = 261.6255653005986;

// The loudest peak that is still silence: two steps of 16-bit audio (about -84 dBFS), the level
// of the dither that editors write into "silence". A file that never rises above it is refused
// as silent; a whisper at -40 dBFS or a pianissimo note at -60 dBFS lies far above it.
constexpr float resynthesisSilentPeak = 2.0f / 32768.0f;

// A file no longer than this is analysed whole before it may replace a patch: a sound this short
// (a click, a few periods) may be too short for the analysis, and analysing it costs little.
constexpr double resynthesisShortFileSeconds = 1.0;

// Samples per frame of the time-domain fundamental estimate (half that at low sample rates).
constexpr int resynthesisPitchFrameSize = 2048;

} // namespace tormeldrizzek
