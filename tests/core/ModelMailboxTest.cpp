// The hand-over of heap-built models to the audio thread: every item offered is freed exactly
// once, by a builder, whether the audio thread took it, retired it, or never saw it.
#include "core/ModelMailbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace tormeldrizzek;

namespace
{
struct Counted
{
    explicit Counted(int& liveCount) : live(liveCount) { ++live; }
    ~Counted() { --live; }
    int& live;
};
} // namespace

TEST(ModelMailbox, EveryItemIsFreedOnceByABuilder)
{
    int live = 0;
    {
        ModelMailbox<Counted> box;
        box.offer(std::make_unique<Counted>(live));
        box.offer(std::make_unique<Counted>(live)); // replaces (and frees) the one not taken
        EXPECT_EQ(live, 1);

        Counted* taken = box.take();
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(box.take(), nullptr); // nothing more offered
        EXPECT_TRUE(box.retire(taken));
        EXPECT_EQ(live, 1); // retired, not yet freed
        box.collect();
        EXPECT_EQ(live, 0);

        // A retired item is freed by the next offer; the offer itself waits.
        box.offer(std::make_unique<Counted>(live));
        ASSERT_TRUE(box.retire(box.take()));
        box.offer(std::make_unique<Counted>(live));
        EXPECT_EQ(live, 1);
        EXPECT_TRUE(box.hasOffer());
    }
    EXPECT_EQ(live, 0); // the destructor frees what was offered and never taken
}

TEST(ModelMailbox, NothingIsHandedOutWhileNoRetiredSlotIsFree)
{
    int live = 0;
    ModelMailbox<Counted> box;
    auto offered = std::make_unique<Counted>(live);
    Counted* item = offered.get();
    box.offer(std::move(offered));
    // Retired items pile up while no builder runs; once every slot is full, take refuses, so
    // the audio thread never holds an item it could not hand back.
    ASSERT_TRUE(box.retire(new Counted(live)));
    ASSERT_TRUE(box.retire(new Counted(live)));
    EXPECT_EQ(box.take(), nullptr);
    EXPECT_TRUE(box.hasOffer());
    box.collect();
    EXPECT_EQ(live, 1);
    EXPECT_EQ(box.take(), item);
    EXPECT_TRUE(box.retire(item));
    box.clear();
    EXPECT_EQ(live, 0);
}

// One builder offering and collecting while another thread takes and retires as fast as it can:
// at the end nothing is left alive and nothing was freed twice.
TEST(ModelMailbox, ConcurrentOffersAndTakesLoseNothing)
{
    std::atomic<int> liveAtomic{ 0 };
    struct Item
    {
        explicit Item(std::atomic<int>& c) : count(c) { count.fetch_add(1); }
        ~Item() { count.fetch_sub(1); }
        std::atomic<int>& count;
    };
    {
        ModelMailbox<Item> box;
        std::atomic<bool> done{ false };
        std::thread audio([&] {
            Item* held = nullptr;
            while (!done.load())
            {
                if (held == nullptr)
                    held = box.take();
                if (held != nullptr && box.retire(held))
                    held = nullptr;
            }
            if (held != nullptr)
                box.retire(held);
        });
        for (int i = 0; i < 20000; ++i)
            box.offer(std::make_unique<Item>(liveAtomic));
        done.store(true);
        audio.join();
    }
    EXPECT_EQ(liveAtomic.load(), 0);
}
