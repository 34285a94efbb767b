// Full-load benchmark of the additive renderer: 24 Classic sawtooth voices on a low note, so
// that all 512 partials sound, at 48 kHz in blocks of 256: still, with the stretch envelope
// moving every block, with the conform envelope moving, and with a per-sample frequency scale
// (what the pitch envelope and the glide hand the model). Prints, for each sine generator and
// instruction-set level, the real-time factor on one core (processor time / audio time), the
// partial-samples per second, and the ratio to a speed-limit kernel timed in the same run: the
// plainest renderer of this shape (32-bit phases, an odd polynomial sine, eight samples per AVX2
// vector, a per-sample amplitude ramp, sums in partial order), which sets what this machine allows.
// The "voice" rows include the series rebuild that a moving envelope costs every block; the
// "render" rows time the renderer alone on the same load, with stretch, conform or both moving.
//
// Usage: td_bench_additive [seconds of audio per run, default 2] [generator] [level] [path] [motion]
// The optional names (e.g. "polynomial avx2 render stretch", or "-" for any) keep only the
// matching cases, so that one case can be profiled on its own.

#include "engine/additive/AdditiveEngine.h"
#include "engine/additive/SineGeneratorChoice.h"
#include "engine/oscillators/ClassicOscillator.h"

#include <ctime>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TD_BENCH_HAS_LIMIT 1
#endif

using namespace tormeldrizzek;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int voices = 24;
constexpr int partials = 512;

// Processor time of this thread: on a shared machine the wall clock also counts the time the
// thread waits for a core, which is not what a figure for one core should hold.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

enum class Motion
{
    still,
    stretch,
    conform,
    both,
    scale,
};

const char* motionName(Motion m)
{
    switch (m)
    {
        case Motion::stretch:
            return "stretch";
        case Motion::conform:
            return "conform";
        case Motion::both:
            return "both";
        case Motion::scale:
            return "scale";
        default:
            return "still";
    }
}

struct Result
{
    double realTimeFactor;
    double partialSamplesPerSecond;
    float checksum;
};

// A level as the benchmark names it: the AVX2 level runs in two forms, with its AVX-512 loops
// ("avx512": the table's blended fetch, sixteen polynomial lanes) and without them ("avx2").
struct BenchLevel
{
    SineGeneratorChoice::Level level;
    bool avx512;
    const char* name;
};

void useLevel(const BenchLevel& level)
{
    SineGeneratorChoice::overrideLevel(level.level);
    SineGeneratorChoice::allowAvx512(level.avx512);
}

Result run(bool table, const BenchLevel& level, Motion motion, double seconds)
{
    SineGeneratorChoice::sineImpl.store(table ? SineGenerator::table : SineGenerator::polynomial);
    useLevel(level);

    std::vector<std::unique_ptr<ClassicOscillator>> osc;
    for (int v = 0; v < voices; ++v)
    {
        auto o = std::make_unique<ClassicOscillator>();
        o->prepare(sampleRate, blockSize);
        o->setParameter(0, static_cast<float>(ClassicOscillator::sawtooth) / 13.0f);
        o->setParameter(1, 1.0f); // 512 partials
        if (motion == Motion::stretch)
        {
            o->setParameter(65, 0.5f + 0.02f); // a little stretch envelope
            o->setParameter(66, 1.0f);         // 10 s attack: moves in every block of the run
        }
        if (motion == Motion::conform)
        {
            o->setParameter(71, 0.5f + 0.02f); // a little conform envelope
            o->setParameter(72, 1.0f);
        }
        o->setFrequencyHz(27.5 + 0.1 * v); // A0: 512 partials stay below 24 kHz
        o->start(1.0f, true);
        osc.push_back(std::move(o));
    }

    const int blocks = static_cast<int>(seconds * sampleRate / blockSize);
    std::vector<float> out(blockSize);
    std::vector<float> scale(blockSize);
    float checksum = 0.0f;
    long long partialSamples = 0;
    const double begin = cpuSeconds();
    for (int b = 0; b < blocks; ++b)
    {
        for (float& x : out)
            x = 0.0f;
        if (motion == Motion::scale)
            for (int t = 0; t < blockSize; ++t) // a slow bend downwards, as a pitch envelope gives
                scale[static_cast<std::size_t>(t)] = 1.0f - 1e-6f * static_cast<float>(b * blockSize + t) / blockSize;
        for (auto& o : osc)
        {
            if (motion == Motion::scale)
                o->setFrequencyScale(scale.data(), blockSize);
            o->renderNextBlock(out.data(), blockSize);
            partialSamples += static_cast<long long>(o->getEngine().getCount()) * blockSize;
        }
        checksum += out[static_cast<std::size_t>(b % blockSize)];
    }
    const double elapsed = cpuSeconds() - begin;
    useLevel({ SineGeneratorChoice::Level::automatic, true, "auto" });
    const double audio = static_cast<double>(blocks) * blockSize / sampleRate;
    return { elapsed / audio, static_cast<double>(partialSamples) / elapsed, checksum };
}

// The renderer alone, without the series rebuild that a moving envelope costs a voice every
// block: 24 engines of 512 sawtooth partials at A0, each handed its motion or frequency scale
// directly. Shows how far the per-sample kernel itself is from the limit.
Result runRenderer(bool table, const BenchLevel& level, Motion motion, double seconds)
{
    SineGeneratorChoice::sineImpl.store(table ? SineGenerator::table : SineGenerator::polynomial);
    useLevel(level);

    std::vector<std::unique_ptr<AdditiveEngine>> engines;
    for (int v = 0; v < voices; ++v)
    {
        auto e = std::make_unique<AdditiveEngine>();
        e->setSampleRate(sampleRate);
        e->setFrequencyHz(27.5 + 0.1 * v);
        e->beginBuild(AdditiveEngine::Rebuild::fresh, true, false);
        for (int k = 1; k <= partials; ++k)
        {
            // Stretch moves the upper partials most, conform pulls every partial a little.
            const double stretchSlope = 0.02 * k * std::log(static_cast<double>(k));
            e->addPartial(k, 1.0 / k, 0.0, 0.0, stretchSlope, 0.01 * k);
        }
        e->finishBuild(1.0, 0);
        engines.push_back(std::move(e));
    }

    const int blocks = static_cast<int>(seconds * sampleRate / blockSize);
    std::vector<float> out(blockSize), stretch(blockSize), conform(blockSize), scale(blockSize);
    float checksum = 0.0f;
    long long partialSamples = 0;
    const bool moves = motion == Motion::stretch || motion == Motion::conform || motion == Motion::both;
    const double begin = cpuSeconds();
    for (int b = 0; b < blocks; ++b)
    {
        for (float& x : out)
            x = 0.0f;
        for (int t = 0; t < blockSize; ++t)
        {
            const float x = static_cast<float>(b * blockSize + t) / static_cast<float>(blockSize);
            const auto ti = static_cast<std::size_t>(t);
            stretch[ti] = 1e-4f * x;
            conform[ti] = -1e-4f * x;
            scale[ti] = 1.0f - 1e-6f * x;
        }
        const float* sm = motion == Motion::stretch || motion == Motion::both ? stretch.data() : nullptr;
        const float* cm = motion == Motion::conform || motion == Motion::both ? conform.data() : nullptr;
        for (auto& e : engines)
        {
            e->setMotion(sm, cm, moves ? blockSize : 0);
            e->setFrequencyScale(motion == Motion::scale ? scale.data() : nullptr, blockSize);
            e->renderNextBlock(out.data(), blockSize, 0.0625f);
            partialSamples += static_cast<long long>(e->getCount()) * blockSize;
        }
        checksum += out[static_cast<std::size_t>(b % blockSize)];
    }
    const double elapsed = cpuSeconds() - begin;
    useLevel({ SineGeneratorChoice::Level::automatic, true, "auto" });
    const double audio = static_cast<double>(blocks) * blockSize / sampleRate;
    return { elapsed / audio, static_cast<double>(partialSamples) / elapsed, checksum };
}

#if TD_BENCH_HAS_LIMIT
// The speed limit: the same load with nothing but what such a renderer cannot do without.
__attribute__((target("avx2,fma"))) Result runLimit(double seconds)
{
    struct Bank
    {
        std::vector<std::uint32_t> phase, increment;
        std::vector<float> amplitude, ramp;
    };
    std::vector<Bank> banks(voices);
    for (int v = 0; v < voices; ++v)
        for (int k = 0; k < partials; ++k)
        {
            const double hz = (27.5 + 0.1 * v) * (k + 1);
            banks[static_cast<std::size_t>(v)].phase.push_back(0u);
            banks[static_cast<std::size_t>(v)].increment.push_back(AdditiveEngine::toIncrement(hz / sampleRate));
            banks[static_cast<std::size_t>(v)].amplitude.push_back(1.0f / static_cast<float>(k + 1));
            banks[static_cast<std::size_t>(v)].ramp.push_back(-1e-9f);
        }

    // sin(pi/2 x) on [-1, 1] by an odd polynomial; the phase read as signed quarter turns folds onto it.
    const __m256 c1 = _mm256_set1_ps(1.5707963f), c3 = _mm256_set1_ps(-0.64596371f), c5 = _mm256_set1_ps(0.07968968f),
                 c7 = _mm256_set1_ps(-0.00467377f);
    const __m256 quarter = _mm256_set1_ps(0x1p-30f), two = _mm256_set1_ps(2.0f), sign = _mm256_set1_ps(-0.0f);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 laneF = _mm256_cvtepi32_ps(lane);

    const int blocks = static_cast<int>(seconds * sampleRate / blockSize);
    alignas(32) float out[blockSize];
    float checksum = 0.0f;
    const double begin = cpuSeconds();
    for (int b = 0; b < blocks; ++b)
    {
        for (float& x : out)
            x = 0.0f;
        for (Bank& bank : banks)
            for (int k = 0; k < partials; ++k)
            {
                const auto kk = static_cast<std::size_t>(k);
                const auto inc = static_cast<int>(bank.increment[kk]);
                __m256i ph = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(bank.phase[kk])),
                                              _mm256_mullo_epi32(lane, _mm256_set1_epi32(inc)));
                const __m256i step = _mm256_set1_epi32(static_cast<int>(static_cast<unsigned>(inc) * 8u));
                __m256 a = _mm256_add_ps(_mm256_set1_ps(bank.amplitude[kk]),
                                         _mm256_mul_ps(laneF, _mm256_set1_ps(bank.ramp[kk])));
                const __m256 da = _mm256_set1_ps(bank.ramp[kk] * 8.0f);
                for (int n = 0; n < blockSize; n += 8)
                {
                    const __m256 q = _mm256_mul_ps(_mm256_cvtepi32_ps(ph), quarter);
                    const __m256 mag = _mm256_andnot_ps(sign, q);
                    const __m256 x = _mm256_or_ps(_mm256_min_ps(mag, _mm256_sub_ps(two, mag)), _mm256_and_ps(sign, q));
                    const __m256 x2 = _mm256_mul_ps(x, x);
                    __m256 p = _mm256_add_ps(_mm256_mul_ps(c7, x2), c5);
                    p = _mm256_add_ps(_mm256_mul_ps(p, x2), c3);
                    p = _mm256_add_ps(_mm256_mul_ps(p, x2), c1);
                    const __m256 s = _mm256_mul_ps(p, x);
                    _mm256_store_ps(out + n, _mm256_add_ps(_mm256_load_ps(out + n), _mm256_mul_ps(a, s)));
                    ph = _mm256_add_epi32(ph, step);
                    a = _mm256_add_ps(a, da);
                }
                bank.phase[kk] += static_cast<std::uint32_t>(blockSize) * bank.increment[kk];
                bank.amplitude[kk] += bank.ramp[kk] * blockSize;
            }
        checksum += out[b % blockSize];
    }
    const double elapsed = cpuSeconds() - begin;
    const double audio = static_cast<double>(blocks) * blockSize / sampleRate;
    const double partialSamples = static_cast<double>(blocks) * blockSize * voices * partials;
    return { elapsed / audio, partialSamples / elapsed, checksum };
}
#endif

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    if (!(seconds > 0.0))
    {
        std::fprintf(stderr, "The seconds of audio per run must be a positive number.\n");
        return 1;
    }
    // A missing name or "-" matches every case.
    auto matches = [argc, argv](int index, const char* name) {
        return argc <= index || std::strcmp(argv[index], "-") == 0 || std::strcmp(argv[index], name) == 0;
    };
    // Each case and the limit kernel are timed in turn, three times each, and the fastest of
    // each is kept: on a shared machine the fastest run is the one least disturbed by others.
    constexpr int repeats = 3;
    std::printf("24 voices x 512 partials, %.0f Hz, block %d, %.1f s of audio per run, best of %d, one core\n",
                sampleRate, blockSize, seconds, repeats);
#if TD_BENCH_HAS_LIMIT
    const bool limitRuns = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    const bool limitRuns = false;
#endif
    if (!limitRuns)
        std::printf("limit kernel: not run (needs an x86-64 processor with AVX2 and FMA)\n");

    std::vector<BenchLevel> levels = { { SineGeneratorChoice::Level::baseline, false, "baseline" },
                                       { SineGeneratorChoice::Level::fma, false, "fma" },
                                       { SineGeneratorChoice::Level::avx2, false, "avx2" } };
    SineGeneratorChoice::allowAvx512(true);
    if (SineGeneratorChoice::runsAvx512())
        levels.push_back({ SineGeneratorChoice::Level::avx2, true, "avx512" });
    else
        std::printf("avx512: not run (the processor lacks AVX-512 F and VL)\n");

    std::printf("%-11s %-9s %-8s %-8s %16s %22s %10s %12s\n", "generator", "level", "path", "motion",
                "real-time factor", "partial-samples / s", "x limit", "checksum");
    double bestLimitOverall = 0.0;
    int printed = 0;
    // "voice": through 24 sawtooth voices, series rebuilds included; "render": the renderer alone.
    for (bool alone : { false, true })
        for (bool table : { true, false })
            for (const BenchLevel& level : levels)
                for (Motion motion : { Motion::still, Motion::stretch, Motion::conform, Motion::both, Motion::scale })
                {
                    if ((motion == Motion::both && !alone) || !matches(2, table ? "table" : "polynomial")
                        || !matches(3, level.name) || !matches(4, alone ? "render" : "voice")
                        || !matches(5, motionName(motion)))
                        continue;
                    Result best{ 0.0, 0.0, 0.0f };
                    double limit = 0.0;
                    for (int r = 0; r < repeats; ++r)
                    {
#if TD_BENCH_HAS_LIMIT
                        if (limitRuns)
                        {
                            const double l = runLimit(seconds).realTimeFactor;
                            limit = limit > 0.0 && limit < l ? limit : l;
                        }
#endif
                        const Result x =
                            alone ? runRenderer(table, level, motion, seconds) : run(table, level, motion, seconds);
                        if (best.realTimeFactor <= 0.0 || x.realTimeFactor < best.realTimeFactor)
                            best = x;
                    }
                    bestLimitOverall = bestLimitOverall > 0.0 && bestLimitOverall < limit ? bestLimitOverall : limit;
                    std::printf("%-11s %-9s %-8s %-8s %16.4f %22.3e %10.2f %12.6g\n", table ? "table" : "polynomial",
                                level.name, alone ? "render" : "voice", motionName(motion), best.realTimeFactor,
                                best.partialSamplesPerSecond, limit > 0.0 ? best.realTimeFactor / limit : 0.0,
                                static_cast<double>(best.checksum));
                    std::fflush(stdout);
                    ++printed;
                }
    if (printed == 0)
    {
        std::fprintf(stderr, "No case matches those names: the generators are table and polynomial, the levels "
                             "baseline, fma, avx2 and avx512 (where the processor has it), the paths voice and render, "
                             "the motions still, stretch, "
                             "conform, both (render only) and scale, and - matches any.\n");
        return 1;
    }
    if (limitRuns)
        std::printf("%-11s %-9s %-8s %-8s %16.4f   (fastest of all its runs; each row's ratio uses the limit timed "
                    "beside it)\n",
                    "limit", "avx2", "-", "ramp", bestLimitOverall);
    return 0;
}
