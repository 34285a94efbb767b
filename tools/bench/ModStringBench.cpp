// Full-load benchmark of the two directly computed models: 24 Modulation voices (per algorithm,
// with both feedbacks on) and 24 Split String voices (per tension, segments sized by two planes,
// every voice re-plucked twice a second) at 48 kHz in blocks of 256, once with a steady pitch and
// once with a per-sample frequency scale in every block (a moving pitch envelope). Prints the
// real-time factor on one core (render time / audio time).
//
// Usage: td_bench_modstring [seconds of audio per run, default 4]

#include "engine/oscillators/ModOscillator.h"
#include "engine/oscillators/SplitStringOscillator.h"

#include <chrono>
#include <cmath>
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
    float checksum;
};

double noteHz(int voice)
{
    return 440.0 * std::pow(2.0, (36 + 2 * voice - 69) / 12.0); // C2 upwards in whole tones
}

// A falling scale within each block, as the voice pitch hands over while its envelope moves.
std::vector<float> makeScale()
{
    std::vector<float> scale(blockSize);
    for (int i = 0; i < blockSize; ++i)
        scale[static_cast<std::size_t>(i)] = 1.0f - 0.01f * static_cast<float>(i) / blockSize;
    return scale;
}

template <typename Prepare, typename EveryBlock>
Result run(std::vector<std::unique_ptr<OscillatorInterface>>& osc, Prepare prepare, EveryBlock everyBlock, bool moving,
           double seconds)
{
    for (int v = 0; v < voices; ++v)
        prepare(*osc[static_cast<std::size_t>(v)], v);

    const auto scale = makeScale();
    const int blocks = static_cast<int>(seconds * sampleRate / blockSize);
    std::vector<float> out(blockSize);
    float checksum = 0.0f;
    const auto begin = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b)
    {
        for (float& x : out)
            x = 0.0f;
        for (int v = 0; v < voices; ++v)
        {
            auto& o = *osc[static_cast<std::size_t>(v)];
            everyBlock(o, v, b);
            if (moving)
                o.setFrequencyScale(scale.data(), blockSize);
            o.renderNextBlock(out.data(), blockSize);
        }
        checksum += out[static_cast<std::size_t>(b % blockSize)];
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double audio = static_cast<double>(blocks) * blockSize / sampleRate;
    return { elapsed / audio, checksum };
}

Result runModulation(int algorithm, bool moving, double seconds)
{
    std::vector<std::unique_ptr<OscillatorInterface>> osc;
    for (int v = 0; v < voices; ++v)
        osc.push_back(std::make_unique<ModOscillator>());
    const auto prepare = [algorithm](OscillatorInterface& o, int v) {
        o.prepare(sampleRate, blockSize);
        o.setParameter(0, static_cast<float>(algorithm) / 3.0f);
        o.setParameter(6, 0.5f);  // sustain: the depth envelope keeps stepping
        o.setParameter(9, 0.3f);  // carrier feedback
        o.setParameter(10, 0.3f); // modulator feedback
        const double planes[] = { noteHz(v), noteHz(v) * 1.5 };
        o.setPitchPlanes(planes, 2);
        o.start(1.0f, true);
    };
    return run(
        osc, prepare, [](OscillatorInterface&, int, int) {}, moving, seconds);
}

Result runSplitString(float tension, bool moving, double seconds)
{
    std::vector<std::unique_ptr<OscillatorInterface>> osc;
    for (int v = 0; v < voices; ++v)
        osc.push_back(std::make_unique<SplitStringOscillator>(static_cast<std::int64_t>(v + 1)));
    const auto prepare = [tension](OscillatorInterface& o, int v) {
        o.prepare(sampleRate, blockSize);
        o.setParameter(0, 1.0f); // longest decay
        o.setParameter(5, tension);
        o.setParameter(3, (128.0f + 7.0f) / 256.0f); // segment 1 a fifth up
        o.setFrequencyHz(noteHz(v));
        const double planes[] = { noteHz(v) * std::pow(2.0, 7.0 / 12.0), noteHz(v) };
        o.setPitchPlanes(planes, 2);
        o.start(1.0f, true);
    };
    // Twice a second per voice, staggered, a new note-on plucks again.
    const int repluckBlocks = static_cast<int>(0.5 * sampleRate / blockSize);
    const auto everyBlock = [repluckBlocks](OscillatorInterface& o, int v, int b) {
        if ((b + v * 7) % repluckBlocks == 0)
            o.start(1.0f, false);
    };
    return run(osc, prepare, everyBlock, moving, seconds);
}
} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 4.0;
    std::printf("24 voices, %.0f Hz, block %d, %.1f s of audio per run, one core\n", sampleRate, blockSize, seconds);
    std::printf("%-13s %-13s %-7s %16s %12s\n", "model", "setting", "pitch", "real-time factor", "checksum");

    const char* algorithms[] = { "FM", "PM", "RM", "AM" };
    for (int algorithm = 0; algorithm < 4; ++algorithm)
        for (bool moving : { false, true })
        {
            const Result r = runModulation(algorithm, moving, seconds);
            std::printf("%-13s %-13s %-7s %16.4f %12.6g\n", "Modulation", algorithms[algorithm],
                        moving ? "moving" : "steady", r.realTimeFactor, static_cast<double>(r.checksum));
        }
    for (float tension : { 0.0f, 1.0f })
        for (bool moving : { false, true })
        {
            const Result r = runSplitString(tension, moving, seconds);
            char setting[32];
            std::snprintf(setting, sizeof setting, "tension %.0f", static_cast<double>(tension));
            std::printf("%-13s %-13s %-7s %16.4f %12.6g\n", "Split String", setting, moving ? "moving" : "steady",
                        r.realTimeFactor, static_cast<double>(r.checksum));
        }
    return 0;
}
