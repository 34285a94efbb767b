/*
 * Checks the spectrum tap's shared ring. write folds at most eight channels of a block into one
 * averaged sample per frame and adds the frames to writeCount. readLatest copies the newest
 * samples oldest first. A read of the whole ring is refused, and a read that the writer overlapped
 * must never be returned.
 */
#include "core/SpectrumTap.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace tormeldrizzek;

TEST(SpectrumTap, AveragesAtMostEightChannels)
{
    // With ten channels only the values 1 to 8 are averaged, so the result is 36/8 = 4.5.
    struct Case
    {
        int channels;
        float expected;
    };
    // Channel c holds the value c + 1.
    for (auto c : { Case{ 1, 1.0f }, Case{ 2, 1.5f }, Case{ 3, (1.0f + 2.0f + 3.0f) * (1.0f / 3.0f) },
                    Case{ 10, (36.0f) * (1.0f / 8.0f) } })
    {
        std::vector<std::vector<float>> data((size_t) c.channels, std::vector<float>(4));
        std::vector<const float*> ptrs;
        for (int ch = 0; ch < c.channels; ++ch)
        {
            std::fill(data[(size_t) ch].begin(), data[(size_t) ch].end(), (float) (ch + 1));
            ptrs.push_back(data[(size_t) ch].data());
        }
        SpectrumTap tap;
        tap.write(ptrs.data(), c.channels, 4);
        EXPECT_EQ(tap.writeCount.load(), 4);
        EXPECT_EQ(tap.samples[3], c.expected) << c.channels << " channels";
    }
}

TEST(SpectrumTap, WrapsAtItsLengthAndReadsNewestFirstInOrder)
{
    SpectrumTap tap;
    std::vector<float> block(1000);
    float next = 0.0f;
    for (int b = 0; b < 20; ++b)
    {
        for (auto& s : block)
            s = next++;
        const float* ptr = block.data();
        tap.write(&ptr, 1, (int) block.size());
    }
    EXPECT_EQ(tap.writeCount.load(), 20000);
    // Value i lands in slot i % size, so every one of the last size values written must be in
    // place.
    for (int k = 0; k < SpectrumTap::size; ++k)
        EXPECT_EQ(tap.samples[(size_t) ((20000 - SpectrumTap::size + k) % SpectrumTap::size)],
                  (float) (20000 - SpectrumTap::size + k));
    std::vector<float> out(8192);
    ASSERT_TRUE(tap.readLatest(out.data(), 8192));
    EXPECT_EQ(out.front(), 20000.0f - 8192.0f);
    EXPECT_EQ(out.back(), 19999.0f);
    EXPECT_FALSE(tap.readLatest(out.data(), SpectrumTap::size));
}

TEST(SpectrumTap, ConcurrentReaderNeverSeesATornWindow)
{
    // The writer writes a ramp; any accepted read must be consecutive values.
    SpectrumTap tap;
    std::atomic<bool> stop{ false };
    std::thread writer([&] {
        std::vector<float> block(256);
        float next = 0.0f;
        // 4000 blocks of 256 make 1,024,000 values, which is under 2^24, so each float step of the
        // ramp is exactly 1.
        for (int b = 0; b < 4000; ++b)
        {
            for (auto& s : block)
                s = next++;
            const float* ptr = block.data();
            tap.write(&ptr, 1, 256);
        }
        stop = true;
    });
    std::vector<float> out(2048);
    int accepted = 0;
    while (!stop)
        if (tap.readLatest(out.data(), 2048))
        {
            ++accepted;
            for (int i = 1; i < 2048; ++i)
                ASSERT_EQ(out[(size_t) i], out[(size_t) i - 1] + 1.0f);
        }
    writer.join();
    // Once the writer has stopped, nothing can overlap the copy, so this read must succeed.
    EXPECT_TRUE(tap.readLatest(out.data(), 2048));
}
