#include "engine/additive/AdditiveFX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tormeldrizzek;

namespace
{
AdditiveFX prepared()
{
    AdditiveFX fx;
    fx.prepare(48000.0, 512);
    return fx;
}
} // namespace

TEST(AdditiveFX, NeutralSettingsLeaveRowsAlone)
{
    AdditiveFX fx = prepared();
    for (int k = 0; k < 20; ++k)
    {
        const auto m = fx.processRowMotion({ k, k + 1.5 }, 100.0, nullptr, 0);
        EXPECT_EQ(m.frequencyHz, (k + 1.5) * 100.0);
        EXPECT_EQ(m.perStretch, 0.0);
        EXPECT_EQ(m.perConform, 0.0);
    }
}

TEST(AdditiveFX, ParameterMappingsAndInverses)
{
    AdditiveFX fx = prepared();
    struct Case { int index; float v; float back; };
    const Case cases[] = { { 64, 0.5f, 0.5f }, { 65, 0.25f, 0.25f }, { 66, 0.3f, 0.3f }, { 70, 0.7f, 0.7f },
                           { 76, 0.5f, 255.0f / 510.0f }, { 77, 0.75f, 0.75f }, { 77, 2.0f, 1.0f }, { 64, -1.0f, 0.0f } };
    for (const Case& c : cases)
    {
        fx.setParameter(c.index, c.v);
        EXPECT_NEAR(fx.getParameter(c.index), c.back, 1e-6) << c.index;
    }
    fx.setParameter(76, 0.5f);
    EXPECT_EQ(fx.getConformCeiling(), 256);
    fx.setParameter(77, 0.75f);
    EXPECT_DOUBLE_EQ(fx.getOffsetHz(), 50.0);
    fx.setParameter(64, 1.0f);
    EXPECT_NEAR(fx.getStretch(), 10.0, 1e-12);
    EXPECT_EQ(fx.getParameter(3), 0.0f);
}

TEST(AdditiveFX, ConformPullsToTheNearestPlane)
{
    AdditiveFX fx = prepared();
    fx.setParameter(70, 1.0f);
    const std::vector<double> planes = { 100.0, 200.0, 400.0, 800.0 };
    // 290 Hz: 200 x 400 = 80000 < 290^2, so the upper plane; 270 Hz: 72900 < 80000, the lower.
    EXPECT_DOUBLE_EQ(fx.processRow({ 2, 2.9 }, 100.0, planes.data(), 4), 400.0);
    EXPECT_DOUBLE_EQ(fx.processRow({ 2, 2.7 }, 100.0, planes.data(), 4), 200.0);
    // Outside the planes' span nothing moves; without planes the target is the fundamental.
    EXPECT_DOUBLE_EQ(fx.processRow({ 9, 9.0 }, 100.0, planes.data(), 4), 900.0);
    EXPECT_DOUBLE_EQ(fx.processRow({ 2, 2.7 }, 100.0, nullptr, 0), 100.0);
    // Half weight: the geometric middle.
    EXPECT_NEAR(fx.processRowAt({ 2, 2.7 }, 100.0, planes.data(), 4, 1.0, 0.5), std::sqrt(270.0 * 200.0), 1e-9);
    // At or past the ceiling rows are left alone.
    fx.setParameter(76, 0.0f);
    EXPECT_DOUBLE_EQ(fx.processRow({ 2, 2.7 }, 100.0, planes.data(), 4), 270.0);
}

TEST(AdditiveFX, EnvelopeMotionFillsTheBuffers)
{
    AdditiveFX fx = prepared();
    fx.setParameter(65, 1.0f);  // amount +1
    fx.setParameter(66, 0.01f); // 0.1 s attack
    fx.noteOn();
    fx.beginRenderBlock(256);
    EXPECT_TRUE(fx.isStretchMotionActive());
    EXPECT_FALSE(fx.isConformMotionActive());
    EXPECT_EQ(fx.getStretchMotion()[0], 0.0f);
    const double perSample = 1.0 / 4800.0;
    EXPECT_NEAR(fx.getStretchMotion()[100], 100 * perSample, 1e-6);
    EXPECT_NEAR(fx.getStretchEnd() - fx.getStretch(), 256 * perSample, 1e-6);
    const auto m = fx.processRowMotion({ 2, 3.0 }, 100.0, nullptr, 0);
    const double expected = (100.0 * std::pow(3.0, fx.getStretchEnd()) - 300.0) / (fx.getStretchEnd() - 1.0);
    EXPECT_NEAR(m.perStretch, expected, 1e-9);

    AdditiveFX still = prepared();
    still.beginRenderBlock(256);
    EXPECT_FALSE(still.isMotionActive());
}
