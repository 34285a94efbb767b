// A jump of the cutoff parameter glides under a sounding filter while the voice's own cutoff keeps
// taking effect at once on top of it; the glide must end exactly where the voice's cutoff is.
#include "engine/filters/FilterFactory.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tormeldrizzek
{
namespace
{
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
} // namespace
} // namespace tormeldrizzek
