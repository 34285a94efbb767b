#pragma once

namespace tormeldrizzek
{

// Every fundamental the analysis finds and every root the manager, the stored form and the
// editor's root control accept lies within this range.
constexpr double resynthesisLowestRootHz = 20.0;
constexpr double resynthesisHighestRootHz = 2000.0;

// The fundamental of a sample without a clear pitch: middle C, where it then plays as recorded.
constexpr double resynthesisDefaultRootHz = 261.6255653005986;

// Samples per frame of the time-domain fundamental estimate (half that at low sample rates).
constexpr int resynthesisPitchFrameSize = 2048;

} // namespace tormeldrizzek
