// The pitch settings a host automates once per block (transposition, pitch-envelope amount) move
// a held tone along the line the host draws, not in steps at the block rate; a single jump still
// glides without a click, and a note struck after a change starts at the new setting at once.
#include "support/ProcessorTestSupport.h"

#include "support/ClickMeasure.h"
#include "support/Measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace tormeldrizzek;
using namespace tormeldrizzek::testsupport;

namespace
{
constexpr double rate = 48000.0;
constexpr int hostBlock = 512;
constexpr int note = 81; // A5, 880 Hz
constexpr double noteHz = 880.0;

struct Player
{
    explicit Player(int blockSize) : blockSize(blockSize)
    {
        p.setClassicWaveform(0); // a sine: one partial to follow
        p.setFilterType(1);      // bypass
        p.prepareToPlay(rate, blockSize);
        set("drift", 0.0f);
        set("attack", 0.0f);
        set("sustain", 1.0f);
        // A pitch envelope that stands at its peak: the amount is the pitch offset.
        set("pitchEnvAttack", 0.0f);
        set("pitchEnvSustain", 1.0f);
    }

    void set(const char* id, float value) { setParameterValue(p, id, value); }

    std::vector<float> play(int blocks, bool noteOn = false)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer(2, blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            if (noteOn && b == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), 0);
            p.processBlock(buffer, midi);
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
        }
        return out;
    }

    int blockSize;
    IsolatedSettings settings;
    TormelDrizzekProcessor p;
};

// The held note under a setting (in cents) that the host moves from `from` to `to` along a
// straight line over 1.5 s, read once per block of blockSize samples, after 0.5 s at `from`.
// Also returns the tone's frequency along the host's line, sample by sample.
struct LinePlay
{
    std::vector<float> out;
    std::vector<double> expectedHz;
};

LinePlay playAutomatedLine(int blockSize, const char* id, float from, float to)
{
    Player player(blockSize);
    if (std::string(id) != "pitchEnvAmount")
        player.set("pitchEnvAmount", 0.0f);
    player.set(id, from);
    const int rest = (int) (0.5 * rate) / blockSize, moving = (int) (1.5 * rate) / blockSize;
    LinePlay line;
    line.out = player.play(rest, true);
    line.expectedHz.assign(line.out.size(), noteHz * std::exp2(from / 1200.0));
    for (int b = 0; b < moving; ++b)
    {
        const float cents = from + (to - from) * (float) b / (float) moving;
        player.set(id, cents);
        const auto piece = player.play(1);
        line.out.insert(line.out.end(), piece.begin(), piece.end());
        for (int i = 0; i < blockSize; ++i)
        {
            const double t = (b * blockSize + i) / (double) (moving * blockSize);
            line.expectedHz.push_back(noteHz * std::exp2((from + (to - from) * t) / 1200.0));
        }
    }
    return line;
}

// The strongest frequency-modulation sideband at the first three multiples of the block rate,
// relative to the tone, over 1 s from 0.25 s into the line (dB). The tone's frequency is followed
// against the host's line; a deviation of D Hz at a rate of m Hz puts sidebands of D / 2m beside
// the tone.
double blockRateSidebands(const LinePlay& line, int blockSize)
{
    const double blockRate = rate / blockSize;
    const int window = (int) std::lround(rate / noteHz); // nulls the tone's image
    const auto offset = measure::partialOffsetHz(line.out.data(), line.out.size(), rate, line.expectedHz, window, 2);
    const auto from = (std::size_t)(0.75 * rate), count = (std::size_t) rate;
    std::vector<float> deviation(offset.begin() + (long) from, offset.begin() + (long) (from + count));
    double strongest = 0.0;
    for (int k = 1; k <= 3; ++k)
    {
        // The four moving averages of the follower soften the deviation at this rate.
        const double x = M_PI * k * blockRate * window / rate;
        const double softened = std::pow(std::sin(x) / x, 4.0);
        const double hz = measure::amplitudeAt(deviation.data(), count, rate, k * blockRate) / softened;
        strongest = std::max(strongest, hz / (2.0 * k * blockRate));
    }
    return measure::toDb(strongest);
}

TEST(PitchAutomation, AHostLineReadOncePerBlockMovesThePitchAsALine)
{
    // Each setting climbs an octave along the same line, read once per 512-sample block and
    // once per 8 samples; the block-rate sidebands of the first stay at or under -60 dB.
    struct Case
    {
        const char* id;
        float from, to;
    };
    const Case cases[] = { { "transpose", 0.0f, 1200.0f },
                           { "transpose", 1200.0f, 0.0f },
                           { "pitchEnvAmount", 0.0f, 1200.0f },
                           { "pitchEnvAmount", 1200.0f, 0.0f } };
    for (const auto& c : cases)
    {
        const double line = blockRateSidebands(playAutomatedLine(hostBlock, c.id, c.from, c.to), hostBlock);
        const double reference = blockRateSidebands(playAutomatedLine(8, c.id, c.from, c.to), hostBlock);
        EXPECT_LE(line, -60.0) << c.id << " " << c.from << " -> " << c.to << ": reference fed every 8 samples "
                               << reference << " dB";
    }
}

TEST(PitchAutomation, AJumpGlidesWithoutAClick)
{
    // A held sine's steps never grow past what the higher tone takes on its own, and the pitch
    // passes between the two instead of landing on the new one at the block's first sample.
    struct Case
    {
        const char* id;
        float from, to;
    };
    const Case cases[] = { { "transpose", 0.0f, 1200.0f }, { "pitchEnvAmount", 1200.0f, -1200.0f } };
    for (const auto& c : cases)
    {
        Player player(hostBlock);
        if (std::string(c.id) != "pitchEnvAmount")
            player.set("pitchEnvAmount", 0.0f);
        player.set(c.id, c.from);
        player.play(40, true);
        const auto held = player.play(4);
        const double before = measure::largestStep(held.data(), held.size());
        player.set(c.id, c.to);
        const auto across = player.play(4);
        player.play(20);
        const auto settled = player.play(4);
        const double after = measure::largestStep(settled.data(), settled.size());
        EXPECT_LE(measure::largestStep(across.data(), across.size()), 1.05 * std::max(before, after)) << c.id;
        // Over 1 to 5 ms into the jump the tone is still on its way: between the two pitches.
        const auto* early = across.data() + (std::size_t)(0.001 * rate);
        const double low = noteHz * std::exp2(std::min(c.from, c.to) / 1200.0);
        const double high = noteHz * std::exp2(std::max(c.from, c.to) / 1200.0);
        const double startHz = measure::peakFrequency(early, (std::size_t)(0.004 * rate), rate, low / 2, high * 2);
        EXPECT_GT(startHz, low * std::exp2(100.0 / 1200.0)) << c.id;
        EXPECT_LT(startHz, high * std::exp2(-100.0 / 1200.0)) << c.id;
    }
}

TEST(PitchAutomation, ANoteStruckAfterAChangeStartsAtTheNewSettingAtOnce)
{
    // The pitch envelope's own attack is as sharp as ever: a note struck in the block that moves
    // the amount (from a voice at rest, and restruck while it sounds) starts two octaves up from
    // its first millisecond, as the envelope says, not on the way there.
    for (const bool restruck : { false, true })
    {
        Player player(hostBlock);
        player.set("pitchEnvSustain", 0.0f);
        player.set("pitchEnvDecay", 2.0f);
        player.set("pitchEnvAmount", 0.0f);
        if (restruck)
            player.play(20, true);
        player.set("pitchEnvAmount", 2400.0f);
        const auto out = player.play(2, true);
        const auto* first = out.data() + (std::size_t)(0.0015 * rate);
        const double hz = measure::peakFrequency(first, (std::size_t)(0.004 * rate), rate, noteHz, noteHz * 8);
        EXPECT_NEAR(measure::cents(hz, noteHz * 4), 0.0, 60.0) << (restruck ? "restruck" : "from rest");
    }
}
} // namespace
