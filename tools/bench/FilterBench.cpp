// Cost of the voice filters at full polyphony: 24 voices, each a sawtooth through its own filter
// sample by sample through the filter interface, as the voice renderer drives them, with the
// cutoff pushed every 32 samples (a moving filter envelope), which each filter follows along a line
// between the pushes, at resonance 60. Prints the share of
// one core (render time / audio time) per filter at 48 and 96 kHz. The four-pole ladder also runs
// as it was first written (scalar stages, a division in every saturation), kept here only as the
// reference for the ratio.
//
// Each figure is the best of three runs, since other work on the machine only ever adds time.
//
// Usage: td_bench_filters [seconds of audio per run, default 2]

#include "engine/filters/FilterFactory.h"
#include "engine/filters/FilterMath.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace tormeldrizzek;

namespace
{
constexpr int voices = 24;
constexpr int blockSize = 512;
constexpr int cutoffPushInterval = 32;
constexpr double resonance = 60.0;

const char* filterNames[filterTypeCount] = { "3-pole Diode LPF", "Bypass",  "4-Pole BPF", "4-pole Ladder LPF",
                                             "2-pole HPF",       "Formant", "Notch",      "Comb" };

} // namespace

// The ladder as first written: four scalar stages, saturation through v / 3, two RK4 steps. In the
// shipped library (position-independent code) none of its member calls was inlined; the bench is
// an executable where they would be, so they are kept out of line here to cost what they cost.
#if defined(__GNUC__)
#define TD_OUT_OF_LINE __attribute__((noinline))
#else
#define TD_OUT_OF_LINE
#endif
namespace filterbench
{
class ReferenceLadder final : public FilterInterface
{
public:
    void setSampleRate(double rate) override;
    void setCutoff(double hz) noexcept override;
    double getCutoff() const noexcept override { return cutoff; }
    void setResonance(double r) noexcept override;
    double getSample(double x) noexcept override;
    void reset() noexcept override { s = { { 0.0, 0.0, 0.0, 0.0 } }; }
    double getOutputTrim() const noexcept override { return 2.66; }

private:
    struct State
    {
        double s[4];
    };
    TD_OUT_OF_LINE static double saturate(double v) noexcept;
    TD_OUT_OF_LINE State derivatives(double x, const State& state) const noexcept;
    TD_OUT_OF_LINE void step(double x) noexcept;
    double maximumCutoff() const noexcept;

    State s{ { 0.0, 0.0, 0.0, 0.0 } };
    double cutoff = 1000.0, wc = 6283.185307179586, k = 1.0, stepSize = 1.0 / 88200.0, sampleRate = 44100.0;
};

void ReferenceLadder::setSampleRate(double rate)
{
    if (rate > 0.0)
    {
        sampleRate = rate;
        stepSize = 1.0 / (2.0 * rate);
    }
    cutoff = std::clamp(cutoff, 20.0, maximumCutoff());
    wc = 2.0 * 3.141592653589793 * cutoff;
}

void ReferenceLadder::setCutoff(double hz) noexcept
{
    const double c = hz > 20.0 ? std::min(hz, maximumCutoff()) : 20.0;
    if (c == cutoff)
        return;
    cutoff = c;
    wc = 2.0 * 3.141592653589793 * cutoff;
}

void ReferenceLadder::setResonance(double r) noexcept
{
    k = 3.5 * resonanceAmount(r);
    setSampleRate(0.0);
}

double ReferenceLadder::getSample(double x) noexcept
{
    step(x);
    step(x);
    for (double& v : s.s)
        if (std::abs(v) < 1.0e-20)
            v = 0.0;
    return s.s[3];
}

double ReferenceLadder::saturate(double v) noexcept
{
    const double u = v / 3.0;
    if (u < -1.0)
        return -2.0;
    if (u > 1.0)
        return 2.0;
    return 3.0 * u - u * u * u;
}

ReferenceLadder::State ReferenceLadder::derivatives(double x, const State& state) const noexcept
{
    const double t0 = saturate(state.s[0]), t1 = saturate(state.s[1]);
    const double t2 = saturate(state.s[2]), t3 = saturate(state.s[3]);
    return { { wc * (saturate(x - k * state.s[3]) - t0), wc * (t0 - t1), wc * (t1 - t2), wc * (t2 - t3) } };
}

void ReferenceLadder::step(double x) noexcept
{
    const double h = stepSize;
    const State& st = s;
    State p{};
    const State k1 = derivatives(x, st);
    for (int i = 0; i < 4; ++i)
        p.s[i] = st.s[i] + 0.5 * h * k1.s[i];
    const State k2 = derivatives(x, p);
    for (int i = 0; i < 4; ++i)
        p.s[i] = st.s[i] + 0.5 * h * k2.s[i];
    const State k3 = derivatives(x, p);
    for (int i = 0; i < 4; ++i)
        p.s[i] = st.s[i] + h * k3.s[i];
    const State k4 = derivatives(x, p);
    for (int i = 0; i < 4; ++i)
        s.s[i] += h / 6.0 * (k1.s[i] + 2.0 * k2.s[i] + 2.0 * k3.s[i] + k4.s[i]);
}

double ReferenceLadder::maximumCutoff() const noexcept
{
    const double b = std::sqrt(1.0 + 1.4142135623730951 * std::pow(k, 0.25) + std::sqrt(k));
    return std::min(5.5 * sampleRate / (2.0 * 3.141592653589793 * b), 20000.0);
}
} // namespace filterbench

namespace
{
struct Result
{
    double share;
    double checksum;
};

// One filter per voice; each voice plays its own saw, and its cutoff sweeps 300 Hz..6 kHz.
Result runOnce(std::vector<std::unique_ptr<FilterInterface>>& filters, double rate, double seconds)
{
    for (auto& f : filters)
    {
        f->setSampleRate(rate);
        f->setResonance(resonance);
        f->setCutoff(1000.0);
    }
    std::vector<double> phase(voices, 0.0), increment(voices);
    for (int v = 0; v < voices; ++v)
        increment[(std::size_t) v] = 55.0 * std::pow(2.0, v / 12.0) / rate;

    std::vector<float> buffer(blockSize), pairBuffer(blockSize);
    const int blocks = (int) (seconds * rate / blockSize);
    double checksum = 0.0;
    // The voices go in pairs, as the voice renderer runs them: filters of one paired kind take
    // both voices' samples in one call.
    auto pushCutoff = [&](FilterInterface& filter, int b, int i, int v) {
        if (i % cutoffPushInterval == 0)
        {
            const double t = (b * blockSize + i + 997 * v) / rate;
            filter.followCutoff(300.0 * std::pow(20.0, 0.5 + 0.5 * std::sin(2.0 * t)), cutoffPushInterval);
        }
    };
    auto saw = [&](int v) {
        double& ph = phase[(std::size_t) v];
        ph += increment[(std::size_t) v];
        if (ph >= 1.0)
            ph -= 1.0;
        return 0.25 * (2.0 * ph - 1.0);
    };
    const auto begin = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b)
        for (int v = 0; v < voices; v += 2)
        {
            auto& filter = *filters[(std::size_t) v];
            auto& other = *filters[(std::size_t) v + 1];
            const bool paired = filter.pairedKind() != 0 && filter.pairedKind() == other.pairedKind();
            for (int i = 0; i < blockSize; ++i)
            {
                pushCutoff(filter, b, i, v);
                pushCutoff(other, b, i, v + 1);
                const double x = saw(v), y = saw(v + 1);
                double out = 0.0, otherOut = 0.0;
                if (paired)
                    filter.getSamplePair(other, x, y, out, otherOut);
                else
                    out = filter.getSample(x), otherOut = other.getSample(y);
                buffer[(std::size_t) i] = (float) (out * filter.getOutputTrim());
                pairBuffer[(std::size_t) i] = (float) (otherOut * other.getOutputTrim());
            }
            checksum += buffer[(std::size_t)(b % blockSize)] + pairBuffer[(std::size_t)(b % blockSize)];
        }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return { elapsed / (blocks * blockSize / rate), checksum };
}
template <typename Make>
Result run(Make make, double rate, double seconds)
{
    Result best{ 1.0e300, 0.0 };
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        std::vector<std::unique_ptr<FilterInterface>> filters;
        for (int v = 0; v < voices; ++v)
            filters.push_back(make());
        const Result result = runOnce(filters, rate, seconds);
        if (result.share < best.share)
            best = result;
    }
    return best;
}
} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(0.1, std::atof(argv[1])) : 2.0;
    std::printf("24 voices through each filter, resonance %.0f, cutoff moving, %.1f s of audio per run, one core\n",
                resonance, seconds);
    std::printf("%-26s %14s %14s %12s\n", "filter", "48 kHz", "96 kHz", "checksum");

    double ladder[2] = {}, reference[2] = {};
    const double rates[2] = { 48000.0, 96000.0 };
    for (FilterType type = 0; type < filterTypeCount; ++type)
    {
        double share[2] = {}, checksum = 0.0;
        for (int r = 0; r < 2; ++r)
        {
            const Result result = run([type] { return createFilterOfType(type); }, rates[r], seconds);
            share[r] = result.share;
            checksum += result.checksum;
        }
        if (type == 3)
            std::copy(share, share + 2, ladder);
        std::printf("%-26s %14.4f %14.4f %12.6g\n", filterNames[type], share[0], share[1], checksum);
    }
    double checksum = 0.0;
    for (int r = 0; r < 2; ++r)
    {
        const Result result =
            run([] { return std::unique_ptr<FilterInterface>(new filterbench::ReferenceLadder()); }, rates[r], seconds);
        reference[r] = result.share;
        checksum += result.checksum;
    }
    std::printf("%-26s %14.4f %14.4f %12.6g\n", "ladder as first written", reference[0], reference[1], checksum);
    std::printf("%-26s %14.3f %14.3f\n", "ladder / first written", ladder[0] / reference[0], ladder[1] / reference[1]);
    return 0;
}
