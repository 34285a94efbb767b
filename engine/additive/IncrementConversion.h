#pragma once

#include <cstdint>

namespace tormeldrizzek
{

// Eight-lane forms of the partial bank's conversions from Hz to phase increments, for
// processors with AVX-512: the same quotients, products and conversions, so the same bits, with
// divisions that run several times faster than two at a time there. Audio thread, no allocation.
namespace IncrementConversion
{
// True where the eight-lane forms may run.
bool wideAvailable() noexcept;

// out[i] = (float) (pending[i] / span * 2^32 / rate) for i < n.
void motionWide(const double* pending, float* out, int n, double span, double rate) noexcept;

// out[i] = scalar(hz[i] / rate) for i < n, where scalar takes a cycle count to a 32-bit increment
// and equals the truncated cycles * 2^32 for 0 <= cycles < 0.5 (which the lanes work out
// themselves).
void frequenciesWide(const double* hz, std::uint32_t* out, int n, double rate,
                     std::uint32_t (*scalar)(double cycles) noexcept) noexcept;
} // namespace IncrementConversion

} // namespace tormeldrizzek
