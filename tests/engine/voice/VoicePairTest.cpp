// Two voices rendered side by side come out exactly as each rendered alone, whether their
// filters pair (two ladders) or not (a ladder beside another kind, or a voice without a filter),
// through cutoff envelopes, keytracking, resonance glides and a blown-up block.
#include "engine/filters/RKLadderFilter.h"
#include "engine/filters/TeeBeeFilter.h"
#include "engine/voice/Voice.h"
#include "support/SineStubOscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace tormeldrizzek;

namespace
{
// At this rate the forty blocks of the test make 3840 samples, or 80 ms.
constexpr double rate = 48000.0;
constexpr int block = 96;

enum class Kind
{
    ladder,
    teeBee,
    none
};

// One voice with its own oscillator and filter.
struct Rig
{
    // Each rig starts its note as soon as it is built, so no voice needs a separate note-on.
    // Kind::none leaves the filter null, which skips the sample rate and resonance set-up and
    // hands the voice a null filter.
    Rig(Kind kind, double step, double cutoff, double resonance, bool keytrack) : oscillator(step, 0.8)
    {
        if (kind == Kind::ladder)
            filter = std::make_unique<RKLadderFilter>();
        else if (kind == Kind::teeBee)
            filter = std::make_unique<TeeBeeFilter>();
        if (filter != nullptr)
        {
            filter->setSampleRate(rate);
            filter->setResonance(resonance);
        }
        voice.prepare(rate);
        voice.oscillator = &oscillator;
        voice.filter = filter.get();
        voice.baseCutoffHz = cutoff;
        voice.keytrackEnabled = keytrack;
        voice.filterEnvAmountCents = 2400.0;
        voice.active = true;
        voice.velocity = 0.9f;
        voice.ampEnvelope.noteOn();
        voice.filterEnvelope.noteOn();
    }

    SineStubOscillator oscillator;
    // Held through the filter interface so one rig type can own a ladder, a tee-bee filter or
    // nothing.
    std::unique_ptr<FilterInterface> filter;
    Voice voice;
    // Each rig keeps its own output buffer, and a buffer of ones that goes in as the render's
    // scale argument, so the lone and paired renders never share memory.
    std::vector<float> out = std::vector<float>(block), scale = std::vector<float>(block, 1.0f);
};

struct Case
{
    const char* name;
    Kind a, b;
};
} // namespace

TEST(VoicePair, TwoVoicesSideBySideComeOutAsEachAlone)
{
    // The mixed kinds are listed in both orders, so a non-ladder filter is tried in each position
    // of the pair.
    const Case cases[] = { { "two ladders", Kind::ladder, Kind::ladder },
                           { "ladder and tee-bee", Kind::ladder, Kind::teeBee },
                           { "tee-bee and ladder", Kind::teeBee, Kind::ladder },
                           { "ladder and no filter", Kind::ladder, Kind::none } };
    for (const auto& c : cases)
    {
        // Lone and paired rigs are built with identical arguments, so their outputs must match bit
        // for bit. A and B differ in every setting, so no mix-up between the two voices can go
        // unnoticed.
        Rig aloneA(c.a, 0.031, 900.0, 80.0, false), aloneB(c.b, 0.047, 2500.0, 20.0, true);
        Rig pairA(c.a, 0.031, 900.0, 80.0, false), pairB(c.b, 0.047, 2500.0, 20.0, true);
        for (int b = 0; b < 40; ++b)
        {
            // The loudness change applies to both B rigs, including the one without a filter.
            if (b == 10)
            {
                // A resonance glide on one voice, a louder input driving the other past the knee.
                for (Rig* r : { &aloneA, &pairA })
                    if (r->filter != nullptr)
                        r->filter->setResonance(10.0);
                for (Rig* r : { &aloneB, &pairB })
                    r->oscillator.level = 12.0;
            }
            // From block 20 on, A's oscillator carries a NaN, so A blows up while B keeps
            // rendering.
            if (b == 20)
                for (Rig* r : { &aloneA, &pairA })
                    r->oscillator.badValue = std::numeric_limits<float>::quiet_NaN();
            // A new note on A at block 25 checks that the pair restarts the dropped voice just as
            // a lone voice restarts.
            if (b == 25)
                for (Rig* r : { &aloneA, &pairA })
                {
                    r->voice.active = true;
                    r->voice.velocity = 0.5f;
                    r->voice.ampEnvelope.noteOn();
                    r->voice.filterEnvelope.noteOn();
                }
            aloneA.voice.render(aloneA.out.data(), block, aloneA.scale.data(), block);
            aloneB.voice.render(aloneB.out.data(), block, aloneB.scale.data(), block);
            Voice::renderPair(pairA.voice, pairA.out.data(), pairA.scale.data(), pairB.voice, pairB.out.data(),
                              pairB.scale.data(), block, block);
            // The vectors are compared exactly, not within a tolerance.
            ASSERT_EQ(pairA.out, aloneA.out) << c.name << ", block " << b;
            ASSERT_EQ(pairB.out, aloneB.out) << c.name << ", block " << b;
            ASSERT_EQ(pairA.voice.active, aloneA.voice.active) << c.name << ", block " << b;
        }
        // This keeps the test from passing on two silent outputs.
        EXPECT_GT(std::abs(pairA.out[block - 1]) + std::abs(pairB.out[block - 1]), 0.0f) << c.name;
    }
}
