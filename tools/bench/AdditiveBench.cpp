// Full-load benchmark of the additive renderer: 24 Classic sawtooth voices on a low note, so
// that all 512 partials sound, at 48 kHz in blocks of 256, once still and once with the stretch
// envelope moving every block. Prints, for each sine generator and instruction-set level, the
// real-time factor on one core (render time / audio time) and the partial-samples per second.
//
// Usage: td_bench_additive [seconds of audio per run, default 4]

#include "engine/additive/AdditiveEngine.h"
#include "engine/oscillators/ClassicOscillator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace tormeldrizzek;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int voices = 24;

struct Result
{
    double realTimeFactor;
    double partialSamplesPerSecond;
    float checksum;
};

Result run(bool table, AdditiveEngine::Level level, bool moving, double seconds)
{
    AdditiveEngine::sineImpl.store(table ? 1 : 0);
    AdditiveEngine::overrideLevel(level);

    std::vector<std::unique_ptr<ClassicOscillator>> osc;
    for (int v = 0; v < voices; ++v)
    {
        auto o = std::make_unique<ClassicOscillator>();
        o->prepare(sampleRate, blockSize);
        o->setParameter(0, static_cast<float>(ClassicOscillator::sawtooth) / 13.0f);
        o->setParameter(1, 1.0f); // 512 partials
        if (moving)
        {
            o->setParameter(65, 0.5f + 0.02f); // a little stretch envelope
            o->setParameter(66, 1.0f);         // 10 s attack: moves in every block of the run
        }
        o->setFrequencyHz(27.5 + 0.1 * v); // A0: 512 partials stay below 24 kHz
        o->start(1.0f, true);
        osc.push_back(std::move(o));
    }

    const int blocks = static_cast<int>(seconds * sampleRate / blockSize);
    std::vector<float> out(blockSize);
    float checksum = 0.0f;
    long long partialSamples = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b)
    {
        for (float& x : out)
            x = 0.0f;
        for (auto& o : osc)
        {
            o->renderNextBlock(out.data(), blockSize);
            partialSamples += static_cast<long long>(o->getEngine().getCount()) * blockSize;
        }
        checksum += out[static_cast<std::size_t>(b % blockSize)];
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    AdditiveEngine::overrideLevel(AdditiveEngine::Level::automatic);
    const double audio = static_cast<double>(blocks) * blockSize / sampleRate;
    return { elapsed / audio, static_cast<double>(partialSamples) / elapsed, checksum };
}

const char* levelName(AdditiveEngine::Level level)
{
    switch (level)
    {
        case AdditiveEngine::Level::baseline: return "baseline";
        case AdditiveEngine::Level::fma: return "fma";
        case AdditiveEngine::Level::avx2: return "avx2";
        default: return "auto";
    }
}
} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 4.0;
    std::printf("24 voices x 512 partials, %.0f Hz, block %d, %.1f s of audio per run, one core\n", sampleRate,
                blockSize, seconds);
    std::printf("%-11s %-9s %-7s %16s %22s %12s\n", "generator", "level", "stretch", "real-time factor",
                "partial-samples / s", "checksum");
    for (bool table : { true, false })
        for (AdditiveEngine::Level level :
             { AdditiveEngine::Level::baseline, AdditiveEngine::Level::fma, AdditiveEngine::Level::avx2 })
            for (bool moving : { false, true })
            {
                const Result r = run(table, level, moving, seconds);
                std::printf("%-11s %-9s %-7s %16.4f %22.3e %12.6g\n", table ? "table" : "polynomial", levelName(level),
                            moving ? "moving" : "still", r.realTimeFactor, r.partialSamplesPerSecond,
                            static_cast<double>(r.checksum));
            }
    return 0;
}
