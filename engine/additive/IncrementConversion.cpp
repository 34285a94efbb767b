#include "engine/additive/IncrementConversion.h"

namespace tormeldrizzek
{

namespace
{
// Read when the module is loaded (a function-local static would take a guard on the audio thread).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
bool processorHasWideConversion() noexcept
{
    __builtin_cpu_init(); // this may run before the runtime's own initialiser
    return __builtin_cpu_supports("avx512f") != 0;
}
const bool hasWideConversion = processorHasWideConversion();
#else
const bool hasWideConversion = false;
#endif
} // namespace

bool IncrementConversion::wideAvailable() noexcept
{
    return hasWideConversion;
}

#if !(defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)))
void IncrementConversion::motionWide(const double* pending, float* out, int n, double span, double rate) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<float>(pending[i] / span * 4294967296.0 / rate);
}

void IncrementConversion::frequenciesWide(const double* hz, std::uint32_t* out, int n, double rate,
                                          std::uint32_t (*scalar)(double cycles) noexcept) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = scalar(hz[i] / rate);
}
#endif

} // namespace tormeldrizzek
