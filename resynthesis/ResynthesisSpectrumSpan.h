#pragma once

namespace tormeldrizzek
{

// Worker thread: the largest squared magnitude of the bins within [lowHz, highHz] of a magnitude
// spectrum (bin k at k x binHz, bins 1..lastBin looked at), or of the bin nearest its middle when
// the span holds none: where a partial should lie, how strong the strongest thing there is.
double strongestPowerIn(const float* magnitudes, int lastBin, double binHz, double lowHz, double highHz);

} // namespace tormeldrizzek
