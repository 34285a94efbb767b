/*
 * Tests for ResynthesisProvider, which hands sources from a publishing thread to a reading thread.
 * Each publish gives the new source the next stamp, starting at 1, and retires the one it
 * replaces. acquire returns the current source, or null when there is none. pruneRetired frees
 * only retired sources whose stamp is below the stamp the reader last acquired. releaseRetired and
 * shutdown free without regard to the reader.
 */
#include "resynthesis/ResynthesisProvider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tormeldrizzek;

namespace
{
// A source whose analysis lets the test see when the source is freed: the provider holds the
// only other reference.
struct Tracked
{
    std::unique_ptr<ResynthesisSource> source;
    std::weak_ptr<const ResynthesisAnalysis> alive;
};

Tracked makeSource(double rootHz)
{
    // f0Hz matches rootHz here, so a reader that finds them unequal has seen a source that was not
    // fully built.
    auto analysis = std::make_shared<ResynthesisAnalysis>();
    analysis->f0Hz = rootHz;
    Tracked t;
    t.source = std::make_unique<ResynthesisSource>();
    t.source->analysis = analysis;
    t.source->rootHz = rootHz;
    t.source->f0OverRoot = 1.0;
    t.source->name = "sample";
    // A weak pointer does not keep the analysis alive, so it expires exactly when the source
    // holding the last strong reference is destroyed.
    t.alive = analysis;
    return t;
}

bool freed(const Tracked& t)
{
    return t.alive.expired();
}
} // namespace

TEST(ResynthesisProvider, StartsEmptyAndStampsFromOne)
{
    ResynthesisProvider provider;
    EXPECT_EQ(provider.acquire(), nullptr);

    auto s1 = makeSource(100.0);
    auto* raw = s1.source.get();
    provider.publish(std::move(s1.source));
    const ResynthesisSource* seen = provider.acquire();
    ASSERT_EQ(seen, raw);
    EXPECT_EQ(seen->stamp, 1u);
    EXPECT_EQ(seen->rootHz, 100.0);
}

// No acquire has happened yet, so no stamp marks the reader as having moved past anything, and
// pruning must keep all three.
TEST(ResynthesisProvider, WithoutAReaderNothingRetiredIsFreed)
{
    ResynthesisProvider provider;
    auto s1 = makeSource(100.0), s2 = makeSource(200.0), s3 = makeSource(300.0);
    provider.publish(std::move(s1.source));
    provider.publish(std::move(s2.source));
    provider.publish(std::move(s3.source));
    provider.pruneRetired();
    EXPECT_FALSE(freed(s1));
    EXPECT_FALSE(freed(s2));
    EXPECT_FALSE(freed(s3));
}

TEST(ResynthesisProvider, RetiredSourcesAreFreedOnlyOnceTheReaderMovedPastThem)
{
    ResynthesisProvider provider;
    auto s1 = makeSource(100.0), s2 = makeSource(200.0), s3 = makeSource(300.0);
    provider.publish(std::move(s1.source));
    ASSERT_EQ(provider.acquire()->stamp, 1u); // a voice renders a block with S1

    provider.publish(std::move(s2.source));
    provider.publish(std::move(s3.source));
    EXPECT_FALSE(freed(s1)) << "stamp 1 is not below the reader's stamp 1";
    EXPECT_FALSE(freed(s2));

    // The reader now holds stamp 3. Stamps 1 and 2 are below it and get freed, while S3 is current
    // and stays.
    ASSERT_EQ(provider.acquire()->stamp, 3u); // a voice renders a block with S3
    provider.pruneRetired();
    EXPECT_TRUE(freed(s1));
    EXPECT_TRUE(freed(s2));
    EXPECT_FALSE(freed(s3));
}

TEST(ResynthesisProvider, ClearingRetiresWithoutFreeingAndTheReaderFindsNothing)
{
    ResynthesisProvider provider;
    auto s1 = makeSource(100.0);
    provider.publish(std::move(s1.source));
    ASSERT_NE(provider.acquire(), nullptr);
    // Publishing null retires S1 without freeing it, because the reader may still be using the
    // block it acquired with stamp 1.
    provider.publish(nullptr);
    EXPECT_FALSE(freed(s1));
    EXPECT_EQ(provider.acquire(), nullptr);
    provider.pruneRetired();
    EXPECT_FALSE(freed(s1)) << "the reader's stamp stays 1 while it finds nothing";

    provider.publish(nullptr); // clearing an empty provider changes nothing
    EXPECT_EQ(provider.acquire(), nullptr);

    // The next source continues the stamps.
    auto s2 = makeSource(200.0);
    // S2 takes stamp 2, since clearing used up no stamp. Once the reader acquires it, S1's stamp 1
    // is below 2 and pruning frees it.
    provider.publish(std::move(s2.source));
    EXPECT_EQ(provider.acquire()->stamp, 2u);
    provider.pruneRetired();
    EXPECT_TRUE(freed(s1));
}

TEST(ResynthesisProvider, ReleaseRetiredFreesEveryRetiredSourceAndKeepsTheCurrentOne)
{
    ResynthesisProvider provider;
    auto s1 = makeSource(100.0), s2 = makeSource(200.0);
    provider.publish(std::move(s1.source));
    provider.publish(std::move(s2.source));
    // This frees S1 even though the reader has never acquired anything, unlike pruneRetired.
    provider.releaseRetired();
    EXPECT_TRUE(freed(s1));
    EXPECT_FALSE(freed(s2));
    EXPECT_EQ(provider.acquire()->stamp, 2u);
}

TEST(ResynthesisProvider, ShutdownLeavesTheProviderEmpty)
{
    ResynthesisProvider provider;
    auto s1 = makeSource(100.0), s2 = makeSource(200.0);
    provider.publish(std::move(s1.source));
    provider.publish(std::move(s2.source));
    provider.shutdown();
    EXPECT_TRUE(freed(s1));
    EXPECT_TRUE(freed(s2));
    EXPECT_EQ(provider.acquire(), nullptr);
}

TEST(ResynthesisProvider, AReaderThreadAlwaysSeesAFullyBuiltLiveSource)
{
    // The writer publishes while the reader acquires; every source the reader sees must be
    // complete and still alive while it is used. Run under the sanitizers to catch a free.
    ResynthesisProvider provider;
    std::atomic<bool> stop{ false };
    std::atomic<int> bad{ 0 };
    std::thread reader([&] {
        while (!stop.load())
            if (const auto* s = provider.acquire())
                if (s->analysis == nullptr || s->analysis->f0Hz != s->rootHz || s->stamp == 0)
                    bad.fetch_add(1);
    });
    for (int k = 1; k <= 20000; ++k)
    {
        // The root varies from 20 to 1019 Hz, so successive sources differ and a mix of two of
        // them fails the f0Hz check.
        auto s = makeSource(20.0 + k % 1000);
        provider.publish(std::move(s.source));
        // Pruning every hundredth publish frees memory while the reader is running, so a freed
        // source that is still in use would show up under the sanitizers.
        if (k % 100 == 0)
            provider.pruneRetired();
    }
    stop.store(true);
    reader.join();
    EXPECT_EQ(bad.load(), 0);
}
