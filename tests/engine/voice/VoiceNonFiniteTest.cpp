// A voice whose model or filter produces a NaN or infinity is dropped for that block and starts
// clean: nothing non-finite leaves it, and the next note plays as from a fresh voice.
#include "engine/filters/TeeBeeFilter.h"
#include "engine/voice/Voice.h"
#include "support/Measure.h"
#include "support/SineStubOscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace tormeldrizzek;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

struct Rig
{
    Rig()
    {
        filter.setSampleRate(rate);
        filter.setResonance(100.0);
        voice.prepare(rate);
        voice.oscillator = &oscillator;
        voice.filter = &filter;
        voice.baseCutoffHz = 1500.0;
    }
    void noteOn()
    {
        voice.active = true;
        voice.velocity = 1.0f;
        voice.ampEnvelope.noteOn();
        voice.filterEnvelope.noteOn();
    }
    std::vector<float> render()
    {
        std::vector<float> out(block), scale(block, 1.0f);
        voice.render(out.data(), block, scale.data(), block);
        return out;
    }

    SineStubOscillator oscillator;
    TeeBeeFilter filter;
    Voice voice;
};
} // namespace

TEST(VoiceNonFiniteTest, ABlownUpVoiceIsSilencedResetAndPlaysCleanAfterwards)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for (float value : bad)
    {
        Rig faulty, clean;
        faulty.noteOn();
        clean.noteOn();
        for (int b = 0; b < 4; ++b)
            ASSERT_EQ(faulty.render(), clean.render());

        faulty.oscillator.badValue = value;
        const auto dropped = faulty.render();
        EXPECT_TRUE(measure::allFinite(dropped.data(), dropped.size())) << value;
        EXPECT_EQ(measure::peak(dropped.data(), dropped.size()), 0.0) << value;
        EXPECT_FALSE(faulty.voice.active) << value;
        EXPECT_EQ(faulty.oscillator.resets, 1) << value;

        // The next note sounds exactly as on a voice that never saw the bad value: the filter
        // (whose feedback held the NaN) and the oscillator were cleared.
        Rig fresh;
        faulty.noteOn();
        fresh.noteOn();
        fresh.oscillator.reset();
        for (int b = 0; b < 8; ++b)
        {
            const auto a = faulty.render();
            ASSERT_EQ(a, fresh.render()) << value << ", block " << b;
            ASSERT_TRUE(measure::allFinite(a.data(), a.size()));
            if (b == 7)
            {
                EXPECT_GT(measure::peak(a.data(), a.size()), 0.01) << value; // the note does sound
            }
        }
    }
}
