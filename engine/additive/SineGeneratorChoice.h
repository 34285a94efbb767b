#pragma once

#include <atomic>
#include <string_view>

namespace tormeldrizzek
{

// The additive renderers' sine generator; the numbers are those of the "sinePath" rows.
enum class SineGenerator : int
{
    polynomial = 0,
    table = 1,
};

// The process-wide choice of the additive renderers' sine generator and of the instruction-set
// level the polynomial generator runs at. The partial bank (AdditiveEngine) reads them for every
// block it renders; the "sinePath" setting and the benchmarks set them here.
class SineGeneratorChoice
{
public:
    // Which sine generator the renderers use. Process-wide; another instance may be rendering
    // while a new one is being constructed, hence atomic.
    static std::atomic<SineGenerator> sineImpl;

    // Instruction-set levels of the polynomial generator. They change no output, only speed.
    enum class Level : int
    {
        automatic = 0,
        baseline = 1,
        fma = 2,
        avx2 = 3,
    };

    // Applies the "sinePath" setting unless TD_SINE is set at all (any thread, at construction).
    static void setSinePath(std::string_view value) noexcept;
    // The same rule with the presence of TD_SINE given, so that every row can be checked.
    static void applySinePath(std::string_view value, bool sineVariableIsSet) noexcept;
    // The level that "sinePath" asked for (automatic unless it named one).
    static Level getRequestedLevel() noexcept;
    static void setRequestedLevel(Level level) noexcept;
    // The level a polynomial render uses now: TD_SINE_ISA, else the request, resolved against
    // what this processor supports.
    static Level resolveLevel() noexcept;
    // The same resolution for a given request and TD_SINE_ISA text (null for unset) and
    // processor features; kept separate so that every row of the selection can be checked.
    static Level resolveLevelFor(Level requested, const char* isaVariable, bool hasAvx2, bool hasFma) noexcept;
    // The generator chosen by a TD_SINE value (null for unset).
    static SineGenerator sineImplFor(const char* sineVariable) noexcept;
    // Forces the level used by polynomial renders, whatever the environment and request say;
    // automatic removes the override. For tests and the benchmark, which compare the levels.
    static void overrideLevel(Level level) noexcept;
    // Where the processor has AVX-512 (F and VL), the AVX2 level runs forms of its loops that use
    // it (the table's moving fetch, sixteen polynomial lanes); the output is the same. Allowed
    // unless a test or the benchmark turns it off to compare the forms.
    static void allowAvx512(bool allowed) noexcept;
    // Whether the AVX2 level takes that form now.
    static bool runsAvx512() noexcept;
    // Audio thread: the level a render with the given generator runs at. The level changes no
    // output, so the table takes the fastest one unless a level is forced.
    static Level levelForRender(bool table) noexcept;
};

} // namespace tormeldrizzek
