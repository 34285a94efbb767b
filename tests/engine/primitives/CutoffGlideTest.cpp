// A jump of the cutoff parameter glides under a sounding filter while the voice's own cutoff keeps
// taking effect at once on top of it; the glide must end exactly where the voice's cutoff is. A
// followed cutoff moves only at its strides, takes any change on the next sample, and ends
// exactly on the push once the motion stops.
#include "engine/filters/FilterFactory.h"
#include "engine/primitives/CutoffGlide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tormeldrizzek
{
namespace
{
// Drives a glide as a filter does: each sample asks whether the cutoff moves and takes it if so.
// Returns the samples on which it moved and the cutoff taken there.
struct Moves
{
    std::vector<int> samples;
    std::vector<double> cutoffs;
};

Moves run(CutoffGlide& glide, int count)
{
    Moves m;
    for (int n = 0; n < count; ++n)
        if (glide.moves())
        {
            m.samples.push_back(n);
            m.cutoffs.push_back(glide.next());
        }
    return m;
}

TEST(CutoffGlide, AFollowedLineMovesOnlyAtItsStridesAndEndsOnThePushOnceTheLastHasPassed)
{
    // 40 samples from 1000 Hz to 1100 Hz at 48 kHz: strides of 16, 16 and 8 samples, each taking
    // the place on the line where it ends; the line ends on the sample after its last stride.
    CutoffGlide glide;
    glide.setSampleRate(48000.0);
    glide.set(1000.0);
    EXPECT_FALSE(glide.follow(1100.0, 40));
    const Moves line = run(glide, 40);
    EXPECT_EQ(line.samples, (std::vector<int>{ 0, 16, 32 }));
    EXPECT_EQ(line.cutoffs, (std::vector<double>{ 1040.0, 1080.0, 1100.0 }));
    EXPECT_TRUE(glide.isGliding());

    // The voice pushes on at once: the strides run on into the next line without a stop.
    CutoffGlide pushedOn = glide;
    pushedOn.follow(1200.0, 32);
    const Moves next = run(pushedOn, 32);
    EXPECT_EQ(next.samples, (std::vector<int>{ 0, 16 }));
    EXPECT_EQ(next.cutoffs, (std::vector<double>{ 1150.0, 1200.0 }));

    // No push: one more move, on the push, and the glide is over for good.
    const Moves end = run(glide, 100000);
    EXPECT_EQ(end.samples, (std::vector<int>{ 0 }));
    EXPECT_EQ(end.cutoffs, (std::vector<double>{ 1100.0 }));
    EXPECT_FALSE(glide.isGliding());
    EXPECT_EQ(glide.getCurrent(), 1100.0);
}

TEST(CutoffGlide, AChangeInTheMiddleOfAStrideTakesEffectOnTheNextSample)
{
    // Five samples into a stride of a followed line, the voice or the parameter changes the cutoff.
    struct Case
    {
        const char* change;
        int movesFrom; // the first sample after the change on which the cutoff moves, -1: none
        double end;    // where the cutoff in effect ends
    };
    const Case cases[] = { { "set", -1, 900.0 }, { "follow", 0, 1300.0 }, { "jump", 0, 2000.0 } };
    for (const auto& c : cases)
    {
        CutoffGlide glide;
        glide.setSampleRate(48000.0);
        glide.set(1000.0);
        glide.follow(1100.0, 400);
        run(glide, 5);
        const std::string change = c.change;
        if (change == "set")
            EXPECT_TRUE(glide.set(900.0));
        else if (change == "follow")
            glide.follow(1300.0, 64);
        else
            glide.jump(2000.0, true);
        const Moves after = run(glide, 48000);
        if (c.movesFrom < 0)
            EXPECT_TRUE(after.samples.empty()) << c.change;
        else
            EXPECT_EQ(after.samples.front(), c.movesFrom) << c.change;
        EXPECT_FALSE(glide.isGliding()) << c.change;
        EXPECT_EQ(glide.getCurrent(), c.end) << c.change;
    }
}

TEST(CutoffGlide, AJumpEndsExactlyOnTheVoicesCutoffPushedWhileItGlides)
{
    // After the jump the voice pushes its own cutoff twice; once everything has settled the
    // filter answers exactly as one that was set to the last push, at the lowest rate the
    // voices meet and at a common one, in both directions.
    struct Case
    {
        double rate, from, jump, push;
    };
    const Case cases[] = { { 8000.0, 20.0, 3600.0, 2000.0 },
                           { 8000.0, 3600.0, 20.0, 300.0 },
                           { 44100.0, 300.0, 7200.0, 5000.0 },
                           { 44100.0, 7200.0, 300.0, 450.0 } };
    for (const auto& c : cases)
        for (FilterType type = 0; type < filterTypeCount; ++type)
        {
            auto used = createFilterOfType(type);
            auto fresh = createFilterOfType(type);
            for (auto* f : { used.get(), fresh.get() })
            {
                f->setSampleRate(c.rate);
                f->setResonance(50.0);
            }
            used->setCutoff(c.from);
            fresh->setCutoff(c.push);
            int n = 0;
            for (; n < 200; ++n)
                used->getSample(std::sin(0.05 * n));
            used->glideCutoff(c.jump);
            for (; n < 210; ++n)
                used->getSample(std::sin(0.05 * n));
            used->setCutoff(0.9 * c.push);
            for (; n < 230; ++n)
                used->getSample(std::sin(0.05 * n));
            used->setCutoff(c.push);
            for (; n < (int) (0.1 * c.rate); ++n)
                used->getSample(std::sin(0.05 * n));
            EXPECT_EQ(used->getCutoff(), fresh->getCutoff()) << "type " << type << " at " << c.rate;

            used->reset();
            for (int i = 0; i < 500; ++i)
            {
                const double x = std::sin(0.07 * i) + (i == 0 ? 1.0 : 0.0);
                ASSERT_EQ(used->getSample(x), fresh->getSample(x)) << "type " << type << " at " << c.rate << ", jump "
                                                                   << c.from << " to " << c.jump << ", sample " << i;
            }
        }
}
TEST(CutoffGlide, AFollowedCutoffMovesAlongTheLineAndEndsExactlyOnThePush)
{
    // The voice pushes its moving cutoff in steps; a sounding filter follows each over the samples
    // the voice took for it. Halfway along a long step the filter sounds as one set to the middle
    // of the line (within 1 dB); after it, exactly as one set to the push.
    for (FilterType type : { 0, 2, 3, 4, 5, 6 })
    {
        const double rate = 48000.0, from = 400.0, to = 1600.0;
        const int samples = 4800;
        auto followed = createFilterOfType(type);
        auto atMiddle = createFilterOfType(type);
        auto atPush = createFilterOfType(type);
        for (auto* f : { followed.get(), atMiddle.get(), atPush.get() })
        {
            f->setSampleRate(rate);
            f->setResonance(50.0);
            f->setCutoff(from);
        }
        auto energy = [](FilterInterface& f, int from, int count) {
            double sum = 0.0;
            for (int n = from; n < from + count; ++n)
            {
                const double y = f.getSample(std::sin(2.0 * 3.141592653589793 * 800.0 * n / 48000.0));
                sum += y * y;
            }
            return sum;
        };
        for (auto* f : { followed.get(), atMiddle.get(), atPush.get() })
            energy(*f, 0, 2400);
        followed->followCutoff(to, samples);
        atMiddle->setCutoff(0.5 * (from + to));
        atPush->setCutoff(to);
        EXPECT_EQ(followed->getCutoff(), atPush->getCutoff()) << "type " << type;
        energy(*followed, 2400, samples / 2 - 200);
        energy(*atMiddle, 2400, samples / 2 - 200);
        const double middle = energy(*followed, 2200 + samples / 2, 400);
        const double expected = energy(*atMiddle, 2200 + samples / 2, 400);
        EXPECT_NEAR(10.0 * std::log10(middle / expected), 0.0, 1.0) << "type " << type;

        energy(*followed, 2600 + samples / 2, samples);
        followed->reset();
        atPush->reset();
        for (int i = 0; i < 500; ++i)
        {
            const double x = std::sin(0.07 * i) + (i == 0 ? 1.0 : 0.0);
            ASSERT_EQ(followed->getSample(x), atPush->getSample(x)) << "type " << type << ", sample " << i;
        }
    }
}
} // namespace
} // namespace tormeldrizzek
