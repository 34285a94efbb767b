/*
 * Tests how ResynthesisOscillator tracks analysed peaks across frames in its track table. The
 * table is checked both directly, through clearTrackTable, birthSlot and allocateSlot, and through
 * Player, which publishes a list of frames to a provider and renders up to the middle of a chosen
 * frame. The tests cover slot order, serials, hashed start phases, holding and freeing peaks that
 * go missing, delaying the birth of quiet peaks, the quality cap, one-shot end handling and
 * restarting on a new note.
 */
#include "engine/oscillators/ResynthesisOscillator.h"
#include "resynthesis/ResynthesisProvider.h"
#include "support/ResynthesisTestAnalysis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

using namespace tormeldrizzek;
using namespace tormeldrizzek::testanalysis;
using Table = ResynthesisOscillator::TrackTable;

namespace
{
constexpr double rate = 48000.0;
// playTo turns a frame index into a sample position with this value.
constexpr int samplesPerFrame = 480; // hop 10 ms at 48 kHz, speed 1

// The provider is declared before the oscillator, so it is destroyed after it; the oscillator
// keeps the provider's address for its whole life.
struct Player
{
    explicit Player(const std::vector<Frame>& frames, bool loop = false, float quality = 1.0f)
    {
        publish(provider, makeAnalysis(frames, 220.0, 0.01), 220.0);
        oscillator = std::make_unique<ResynthesisOscillator>(&provider);
        oscillator->prepare(rate, 512);
        oscillator->setParameter(1, quality);
        // Parameter 2 is 0 for looping playback and 1 for one-shot playback.
        oscillator->setParameter(2, loop ? 0.0f : 1.0f);
        oscillator->setFrequencyHz(110.0);
        oscillator->start(1.0f, true);
    }

    // Renders into the middle of the given frame, where it is the current one.
    const Table& playTo(int frame)
    {
        // Aims at the middle of the frame, so the frame is current and not at a boundary; frame 2
        // gives 2 * 480 + 240 = 1200 samples.
        const int target = frame * samplesPerFrame + samplesPerFrame / 2;
        while (rendered < target)
        {
            // Renders in blocks of at most 240 samples; for frame 1 (target 720) that is three
            // blocks of 240.
            const int n = std::min(240, target - rendered);
            std::vector<float> out(static_cast<std::size_t>(n));
            oscillator->renderNextBlock(out.data(), n);
            rendered += n;
        }
        return oscillator->getCurrentTable();
    }

    // The active slot of the current table whose ratio is `ratio`, or null.
    const ResynthesisOscillator::TrackSlot* slotAt(float ratio) const
    {
        // Walks only the order list, so inactive slots are never returned; ratios are compared
        // exactly, and the first match wins.
        const auto& t = oscillator->getCurrentTable();
        for (int j = 0; j < t.orderCount; ++j)
            if (t.slots[t.order[j]].ratio == ratio)
                return &t.slots[t.order[j]];
        return nullptr;
    }

    ResynthesisProvider provider;
    std::unique_ptr<ResynthesisOscillator> oscillator;
    // Samples rendered so far; playTo only moves forward, so asking for an earlier frame renders
    // nothing.
    int rendered = 0;
};

const Frame abc{ { 1.0f, 0.5f }, { 2.0f, 0.25f }, { 3.0f, 0.125f } };
// Same as abc without the ratio 2 peak, so that partial goes missing in any frame built from ac.
const Frame ac{ { 1.0f, 0.5f }, { 3.0f, 0.125f } };

// The phase hash, written out from its definition.
float hashedPhase(std::uint32_t serial)
{
    std::uint32_t x = serial * 2654435761u - 1640531527u;
    x ^= x >> 16;
    x *= 2146121005u;
    x ^= x >> 15;
    x *= 2221713035u;
    x ^= x >> 16;
    // Keeps the low 24 bits and divides by 2^24, so the largest value is 16777215 / 16777216, just
    // below 1.
    return static_cast<float>((x & 0xFFFFFFu) / 16777216.0);
}
} // namespace

// Births into a cleared table take the free slots in index order, and each birth takes the next
// serial.
TEST(ResynthesisTracking, AClearedTableHandsOutSlotZeroFirst)
{
    ResynthesisOscillator o(nullptr);
    o.prepare(rate, 512);
    Table table;
    ResynthesisOscillator::clearTrackTable(table);
    EXPECT_EQ(table.freeCount, 512);
    EXPECT_EQ(table.frame, -1);
    EXPECT_EQ(table.orderCount, 0);
    EXPECT_EQ(table.nextSerial, 0);

    for (int i = 0; i < 3; ++i)
        o.birthSlot(table, 1.0 + i, 0.5);
    ASSERT_EQ(table.orderCount, 3);
    for (int i = 0; i < 3; ++i)
    {
        const auto& slot = table.slots[i];
        EXPECT_EQ(table.order[i], i);
        EXPECT_EQ(slot.serial, i);
        EXPECT_TRUE(slot.active);
        EXPECT_EQ(slot.fadeRemaining, 240); // 5 ms at 48 kHz
        EXPECT_EQ(slot.phase, hashedPhase(static_cast<std::uint32_t>(i)));
    }
    EXPECT_EQ(table.nextSerial, 3);
}

TEST(ResynthesisTracking, InitialPhasesAreAFixedHashInTheUnitInterval)
{
    // -1 is converted to 4294967295, so the hash must also match after unsigned wraparound.
    for (int serial : { 0, 1, 2, 511, 100000, -1 })
    {
        const float p = ResynthesisOscillator::initialPhaseFor(serial);
        EXPECT_EQ(p, hashedPhase(static_cast<std::uint32_t>(serial))) << serial;
        EXPECT_GE(p, 0.0f);
        EXPECT_LT(p, 1.0f);
    }
    EXPECT_NE(ResynthesisOscillator::initialPhaseFor(0), ResynthesisOscillator::initialPhaseFor(1));
}

// Only slots with missedFrames above zero can be stolen, and among those the quietest is taken
// first.
TEST(ResynthesisTracking, AFullTableStealsOnlyTheQuietestMissingSlot)
{
    ResynthesisOscillator o(nullptr);
    o.prepare(rate, 512);
    Table table;
    ResynthesisOscillator::clearTrackTable(table);
    for (int i = 0; i < 512; ++i)
        o.birthSlot(table, 1.0 + i, 0.5);
    EXPECT_EQ(o.allocateSlot(table), -1) << "nothing is missing, nothing can be stolen";
    o.birthSlot(table, 600.0, 0.5);
    EXPECT_EQ(table.orderCount, 512) << "a birth without a slot is dropped";

    table.slots[5].missedFrames = 1;
    table.slots[5].amplitude = 0.2f;
    table.slots[7].missedFrames = 2;
    table.slots[7].amplitude = 0.1f;
    // Slot 9 is quieter than both candidates, but it is not missing, so it is never chosen.
    table.slots[9].amplitude = 0.01f; // quieter, but not missing
    // Slot 7 (0.1) is quieter than slot 5 (0.2), so it goes first and is left inactive for the
    // caller to fill.
    EXPECT_EQ(o.allocateSlot(table), 7);
    EXPECT_FALSE(table.slots[7].active);
    EXPECT_EQ(o.allocateSlot(table), 5);
    // After slots 7 and 5 are taken, no missing slot is left, so allocation fails again.
    EXPECT_EQ(o.allocateSlot(table), -1);
}

TEST(ResynthesisTracking, ASteadyAnalysisKeepsItsSlots)
{
    Player p(steadyFrames(abc, 8));
    const auto& first = p.playTo(0);
    ASSERT_EQ(first.orderCount, 3);
    // Serials are recorded by position in the order list; a steady analysis must keep both the
    // position and the serial.
    int serials[3];
    for (int j = 0; j < 3; ++j)
        serials[j] = first.slots[first.order[j]].serial;
    for (int f = 1; f < 8; ++f)
    {
        const auto& t = p.playTo(f);
        EXPECT_EQ(t.frame, f);
        ASSERT_EQ(t.orderCount, 3);
        EXPECT_EQ(t.nextSerial, 3) << "no births after the first frame";
        for (int j = 0; j < 3; ++j)
        {
            EXPECT_EQ(t.slots[t.order[j]].serial, serials[j]);
            EXPECT_EQ(t.slots[t.order[j]].fadeRemaining, 0);
            EXPECT_EQ(t.slots[t.order[j]].missedFrames, 0);
        }
    }
}

TEST(ResynthesisTracking, APeakMissingForOneFrameIsHeldAndContinues)
{
    // The ratio 2 peak is absent only in frame 1.
    Player p({ abc, ac, abc, abc });
    p.playTo(0);
    const int serial = p.slotAt(2.0f)->serial;

    p.playTo(1);
    const auto* held = p.slotAt(2.0f);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->serial, serial);
    EXPECT_EQ(held->missedFrames, 1);
    // In the first missed frame the partial keeps its last amplitude, 0.25.
    EXPECT_FLOAT_EQ(held->amplitude, 0.25f);

    p.playTo(2);
    const auto* back = p.slotAt(2.0f);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->serial, serial) << "the same partial, no new fade-in";
    EXPECT_EQ(back->missedFrames, 0);
    EXPECT_EQ(back->fadeRemaining, 0);
    // nextSerial is still 3, so the returning peak continued its old slot and nothing new was
    // born.
    EXPECT_EQ(p.oscillator->getCurrentTable().nextSerial, 3);
}

TEST(ResynthesisTracking, APeakMissingForLongerIsSilencedThenFreed)
{
    Player p({ abc, ac, ac, ac, ac });
    p.playTo(0);
    p.playTo(1);
    EXPECT_FLOAT_EQ(p.slotAt(2.0f)->amplitude, 0.25f);
    const auto& second = p.playTo(2);
    ASSERT_NE(p.slotAt(2.0f), nullptr);
    // In the second missed frame the slot stays in the order list but is silenced.
    EXPECT_EQ(p.slotAt(2.0f)->missedFrames, 2);
    EXPECT_EQ(p.slotAt(2.0f)->amplitude, 0.0f);
    EXPECT_EQ(second.orderCount, 3);
    const auto& third = p.playTo(3);
    EXPECT_EQ(p.slotAt(2.0f), nullptr);
    // In the third missed frame the slot is freed: the order list holds 2 entries and 512 - 2 =
    // 510 slots are free.
    EXPECT_EQ(third.orderCount, 2);
    EXPECT_EQ(third.freeCount, 510);
}

// A peak below 1 % of the frame's strongest is born only in the second frame that holds it
// (within a third of an octave).
TEST(ResynthesisTracking, AQuietPeakWaitsOneFrame)
{
    // 0.0025 / 0.5 is 0.5 % of the strongest peak, so this peak counts as quiet; 2.6 / 2.5 = 1.04
    // lies within a third of an octave.
    const Frame quiet0{ { 1.0f, 0.5f }, { 2.5f, 0.0025f } };
    const Frame quiet1{ { 1.0f, 0.5f }, { 2.6f, 0.0025f } };
    Player p({ quiet0, quiet1, quiet1 });
    const auto& first = p.playTo(0);
    EXPECT_EQ(first.orderCount, 1);
    ASSERT_EQ(first.candidateCount, 1);
    EXPECT_EQ(first.candidates[0].frames, 1);
    const auto& second = p.playTo(1);
    ASSERT_EQ(second.orderCount, 2);
    EXPECT_NE(p.slotAt(2.6f), nullptr);
    // The loud peak took serial 0 in frame 0, so the late birth gets serial 1.
    EXPECT_EQ(p.slotAt(2.6f)->serial, 1);

    // A quiet peak that is there only once is never born.
    Player once({ quiet0, { { 1.0f, 0.5f } }, { { 1.0f, 0.5f } } });
    once.playTo(2);
    EXPECT_EQ(once.oscillator->getCurrentTable().orderCount, 1);
}

TEST(ResynthesisTracking, TheProjectionAdmitsAtLeast128PeaksAtLowQuality)
{
    Frame many;
    for (int i = 0; i < 200; ++i)
        many.push_back({ 1.0f + static_cast<float>(i), 0.5f });
    // 200 peaks at the lowest quality: at least 128 are tracked, while the engine plays no more
    // than 64.
    Player p(steadyFrames(many, 4), false, 0.0f); // 64 partials
    const auto& t = p.playTo(1);
    EXPECT_EQ(t.orderCount, 128);
    EXPECT_LE(p.oscillator->getEngine().getCount(), 64);
}

TEST(ResynthesisTracking, RaisingTheQualityReprojectsTheCurrentFrame)
{
    Frame many;
    for (int i = 0; i < 400; ++i)
        many.push_back({ 1.0f + static_cast<float>(i), 0.5f });
    // A single frame is held, so later renders keep re-reading frame 0.
    Player p(steadyFrames(many, 1), false, 0.5f); // 256 partials, one frame held
    const auto& before = p.playTo(0);
    ASSERT_EQ(before.orderCount, 256);
    const int serialOfFirst = before.slots[before.order[0]].serial;
    p.oscillator->setParameter(1, 1.0f);
    const auto& after = p.playTo(1);
    EXPECT_EQ(after.orderCount, 400);
    // The peak first in order keeps its serial, so raising the quality only adds new peaks.
    EXPECT_EQ(after.slots[after.order[0]].serial, serialOfFirst) << "the admitted peaks go on";

    // Lowering it does not re-project.
    p.oscillator->setParameter(1, 0.0f);
    // The 400 tracked peaks remain after the quality is lowered.
    EXPECT_EQ(p.playTo(2).orderCount, 400);
}

TEST(ResynthesisTracking, OneShotAtTheEndDropsTheLookahead)
{
    Player p(steadyFrames(abc, 3), false);
    p.playTo(1);
    EXPECT_TRUE(p.oscillator->isLookaheadValid());
    EXPECT_EQ(p.oscillator->getLookaheadTable().frame, 2);
    // Frame 5 lies past the last of the 3 frames, so one-shot playback stops on frame 2 with no
    // lookahead.
    p.playTo(5);
    EXPECT_EQ(p.oscillator->getCurrentTable().frame, 2);
    EXPECT_FALSE(p.oscillator->isLookaheadValid());
    EXPECT_DOUBLE_EQ(p.oscillator->getPosition(), 2.0);
}

// When every slot is taken, a new loud peak takes the place of the quietest partial that lost
// its peak.
TEST(ResynthesisTracking, BirthsStealTheQuietestMissingSlotWhenTheTableIsFull)
{
    Frame full, next;
    for (int i = 0; i < 512; ++i)
    {
        const float ratio = 1.0f + static_cast<float>(i);
        // Ratios 11 and 12 are the only peaks quieter than 0.5, and both vanish in the next frame.
        const float amplitude = ratio == 11.0f ? 0.3f : (ratio == 12.0f ? 0.2f : 0.5f);
        full.push_back({ ratio, amplitude });
        if (ratio != 11.0f && ratio != 12.0f)
            next.push_back({ ratio, amplitude });
    }
    next.push_back({ 1000.0f, 0.5f });
    next.push_back({ 1001.0f, 0.5f });
    Player p({ full, next, next });
    p.playTo(0);
    const int slot11 = [&] {
        const auto& t = p.oscillator->getCurrentTable();
        for (int s = 0; s < 512; ++s)
            if (t.slots[s].ratio == 11.0f)
                return s;
        return -1;
    }();
    // In a fresh table births fill consecutive slots in peak order, so ratio 12 sits in the slot
    // after ratio 11.
    const int slot12 = slot11 + 1;
    const auto& t = p.playTo(1);
    EXPECT_EQ(t.orderCount, 512);
    // Ratio 12 (0.2) is quieter than ratio 11 (0.3), so its slot goes to the first new peak, which
    // takes serial 512.
    EXPECT_EQ(t.slots[slot12].ratio, 1000.0f) << "the quieter missing slot goes first";
    EXPECT_EQ(t.slots[slot12].serial, 512);
    EXPECT_EQ(t.slots[slot11].ratio, 1001.0f);
    EXPECT_EQ(t.slots[slot11].serial, 513);
    // The last birth is appended at the end of the order list, at index 511.
    EXPECT_EQ(t.slots[t.order[511]].ratio, 1001.0f);
}

// A new note jumps back to the first frame: nothing continues, every peak is born again.
TEST(ResynthesisTracking, ANewNoteStartsTheTablesAfresh)
{
    Player p(steadyFrames(abc, 40), true);
    p.playTo(3);
    // The restart takes effect on the next render; 16 samples are rendered so the new first frame
    // can be read.
    p.oscillator->start(1.0f, false);
    std::vector<float> out(16);
    p.oscillator->renderNextBlock(out.data(), 16);
    const auto& t = p.oscillator->getCurrentTable();
    EXPECT_EQ(t.frame, 0);
    EXPECT_EQ(t.nextSerial, 3);
    // Serials start again from 0, up to 3, and the fade-in has run 16 of its 240 samples.
    EXPECT_EQ(t.slots[t.order[0]].fadeRemaining, 240 - 16);
}
