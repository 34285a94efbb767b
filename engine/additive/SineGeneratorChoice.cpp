/*
 * Chooses the additive renderers' sine generator and the instruction-set level of its polynomial
 * form. Environment variables and processor features are read once, when the module loads. The
 * setting, a forced level and the AVX-512 permission live in relaxed atomics that any thread may
 * write. applySinePath turns a setting into a generator and a requested level. resolveLevelFor
 * turns a request into a level this processor can run, and resolveLevel and levelForRender choose
 * which inputs it gets, so a forced level outranks TD_SINE_ISA, which outranks the request.
 */
#include "engine/additive/SineGeneratorChoice.h"

#include <cstdlib>
#include <cstring>
#include <optional>

namespace tormeldrizzek
{

namespace
{

bool cpuHasAvx2() noexcept
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

bool cpuHasFma() noexcept
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    return __builtin_cpu_supports("fma") != 0;
#else
    return false;
#endif
}

// AVX-512 F and VL, with the operating system saving the wider registers (the check includes it).
bool cpuHasAvx512() noexcept
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512vl") != 0;
#else
    return false;
#endif
}

// Null or unknown text gives 0, so an unknown TD_SINE_ISA falls back to the request instead of to
// a fixed level.
int levelFromText(const char* text) noexcept
{
    if (text == nullptr)
        return 0;
    if (std::strcmp(text, "baseline") == 0)
        return 1;
    if (std::strcmp(text, "fma") == 0)
        return 2;
    if (std::strcmp(text, "avx2") == 0)
        return 3;
    return 0;
}

// Read when the module is loaded, before any instance exists; never written afterwards.
const bool sineVariableSet = std::getenv("TD_SINE") != nullptr;
const char* const isaVariable = std::getenv("TD_SINE_ISA");
const bool hasAvx2 = cpuHasAvx2();
const bool hasFma = cpuHasFma();
const bool hasAvx512 = cpuHasAvx512();

std::atomic<int> requestedLevel{ 0 };
std::atomic<int> forcedLevel{ 0 };
std::atomic<bool> avx512Allowed{ true };
} // namespace

// An unset TD_SINE, or any value other than polynomial, starts on the table.
std::atomic<SineGenerator> SineGeneratorChoice::sineImpl{ SineGeneratorChoice::sineImplFor(std::getenv("TD_SINE")) };

SineGenerator SineGeneratorChoice::sineImplFor(const char* sineVariable) noexcept
{
    return sineVariable != nullptr && std::strcmp(sineVariable, "polynomial") == 0 ? SineGenerator::polynomial
                                                                                   : SineGenerator::table;
}

void SineGeneratorChoice::setSinePath(std::string_view value) noexcept
{
    applySinePath(value, sineVariableSet);
}

void SineGeneratorChoice::applySinePath(std::string_view value, bool sineVariableIsSet) noexcept
{
    // A TD_SINE in the environment outranks the setting, so neither the generator nor the
    // requested level changes.
    if (sineVariableIsSet)
        return;
    std::optional<SineGenerator> impl;
    Level level = Level::automatic;
    if (value == "auto" || value == "table")
        impl = SineGenerator::table;
    else if (value == "polynomial")
        impl = SineGenerator::polynomial;
    else if (value == "baseline")
        impl = SineGenerator::polynomial, level = Level::baseline;
    else if (value == "fma")
        impl = SineGenerator::polynomial, level = Level::fma;
    else if (value == "avx2")
        impl = SineGenerator::polynomial, level = Level::avx2;
    // An unknown value leaves the generator and the request as they were.
    if (!impl)
        return;
    // Both stores are relaxed, so another thread may see the new generator before the new level.
    sineImpl.store(*impl, std::memory_order_relaxed);
    setRequestedLevel(level);
}

SineGeneratorChoice::Level SineGeneratorChoice::getRequestedLevel() noexcept
{
    return static_cast<Level>(requestedLevel.load(std::memory_order_relaxed));
}

void SineGeneratorChoice::setRequestedLevel(Level level) noexcept
{
    requestedLevel.store(static_cast<int>(level), std::memory_order_relaxed);
}

void SineGeneratorChoice::overrideLevel(Level level) noexcept
{
    forcedLevel.store(static_cast<int>(level), std::memory_order_relaxed);
}

void SineGeneratorChoice::allowAvx512(bool allowed) noexcept
{
    avx512Allowed.store(allowed, std::memory_order_relaxed);
}

bool SineGeneratorChoice::runsAvx512() noexcept
{
    // Needs both the processor's AVX-512 and the current permission.
    return hasAvx512 && avx512Allowed.load(std::memory_order_relaxed);
}

SineGeneratorChoice::Level SineGeneratorChoice::resolveLevelFor(Level requested, const char* isaText, bool avx2,
                                                                bool fma) noexcept
{
    int want = levelFromText(isaText);
    if (want == 0)
        want = static_cast<int>(requested);
    if (want == 1)
        return Level::baseline;
    if (want == 2)
        return fma ? Level::fma : Level::baseline;
    // Automatic and avx2 both arrive here, and each step down needs only the features it names.
    // For example, avx2 requested on a processor with FMA but no AVX2 gives fma.
    if (avx2 && fma)
        return Level::avx2;
    return fma ? Level::fma : Level::baseline;
}

SineGeneratorChoice::Level SineGeneratorChoice::resolveLevel() noexcept
{
    const int forced = forcedLevel.load(std::memory_order_relaxed);
    // A forced level passes null text, so TD_SINE_ISA is ignored, but the level still falls back
    // to what the processor has.
    if (forced != 0)
        return resolveLevelFor(static_cast<Level>(forced), nullptr, hasAvx2, hasFma);
    return resolveLevelFor(getRequestedLevel(), isaVariable, hasAvx2, hasFma);
}

SineGeneratorChoice::Level SineGeneratorChoice::levelForRender(bool table) noexcept
{
    // Unless a level is forced, the table ignores both the request and TD_SINE_ISA and takes the
    // fastest supported level.
    if (table && forcedLevel.load(std::memory_order_relaxed) == 0)
        return resolveLevelFor(Level::automatic, nullptr, hasAvx2, hasFma);
    return resolveLevel();
}

} // namespace tormeldrizzek
