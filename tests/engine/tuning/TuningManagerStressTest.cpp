// Publishes tunings in a loop while other threads read frequencies, as the message thread and
// the audio thread do. Meant to run under ThreadSanitizer and AddressSanitizer too: a reader
// must only ever see a whole published tuning (or the twelve-equal fallback), never freed memory.
#include "engine/tuning/TuningManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <sstream>
#include <thread>

using tormeldrizzek::TuningManager;

namespace
{
std::shared_ptr<const Tunings::Tuning> makeTuning(const std::string& scl, const std::string& kbm)
{
    std::istringstream s(scl);
    std::istringstream k(kbm);
    return std::make_shared<const Tunings::Tuning>(Tunings::readSCLStream(s), Tunings::readKBMStream(k), false);
}
} // namespace

TEST(TuningManagerStressTest, ReadersSeeOnlyWholeTuningsWhilePublicationsRun)
{
    TuningManager tm;
    const auto twelve = makeTuning(TuningManager::builtInScaleText, TuningManager::builtInMappingText);
    // Nineteen equal divisions with key 61 (and every twelfth key from it) left out.
    std::ostringstream scl;
    scl << "19\n19\n";
    scl.precision(12);
    for (int i = 1; i < 19; ++i)
        scl << std::fixed << 1200.0 * i / 19.0 << "\n";
    scl << "2/1\n";
    const auto nineteen =
        makeTuning(scl.str(), "12\n0\n127\n60\n60\n261.6255653005986\n12\n0\nx\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n");

    const double twelve62 = 440.0 * std::exp2((62 - 69) / 12.0);
    const double nineteen62 = 261.6255653005986 * std::exp2(2.0 / 19.0);

    constexpr int publications = 40000;
    std::atomic<bool> done{ false };
    std::atomic<long> readsOfTwelve{ 0 };
    std::atomic<long> readsOfNineteen{ 0 };
    std::atomic<long> wrongReads{ 0 };

    // The publications start once both readers run, and a reader reads at least once, so the
    // reads overlap the publications however the machine schedules the threads.
    std::atomic<int> readersRunning{ 0 };
    auto reader = [&] {
        long twelveCount = 0;
        long nineteenCount = 0;
        long wrong = 0;
        readersRunning.fetch_add(1);
        do
        {
            const double hz = tm.frequencyForNote(62);
            if (std::abs(hz - twelve62) < 1e-9)
                ++twelveCount;
            else if (std::abs(hz - nineteen62) < 1e-9)
                ++nineteenCount;
            else
                ++wrong;
            // The other audio-thread readers must stay within what either tuning allows.
            const double ratio = tm.stepRatioForNote(60, 2);
            if (!(ratio > 0.0 && ratio <= std::exp2(2.0 / 12.0) + 1e-12))
                ++wrong;
            tm.shouldFilterNote(61);
            if (!(tm.frequencyForSteps(60, 3) > 0.0))
                ++wrong;
        } while (!done.load());
        readsOfTwelve += twelveCount;
        readsOfNineteen += nineteenCount;
        wrongReads += wrong;
    };

    std::thread audio(reader);
    std::thread secondReader(reader);
    std::thread transposer([&] {
        while (!done.load())
        {
            tm.setTransposeCents(0.0);
            std::this_thread::yield();
        }
    });

    while (readersRunning.load() < 2)
        std::this_thread::yield();
    for (int i = 0; i < publications; ++i)
        tm.publish((i % 2 == 0) ? nineteen : twelve);
    // Let the readers see the last tuning for a moment before stopping them.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    done.store(true);
    audio.join();
    secondReader.join();
    transposer.join();

    EXPECT_EQ(wrongReads.load(), 0);
    EXPECT_GT(readsOfTwelve.load() + readsOfNineteen.load(), 0);
    EXPECT_GE(tm.getGeneration(), 1 + publications);
    // The last publication (twelve) is the one in force. A reader may have held a snapshot as
    // it was replaced; one more publication with the readers gone frees every retired one, after
    // which each shared tuning is held only by this test and, for the current one, the manager.
    EXPECT_NEAR(tm.frequencyForNote(62), twelve62, 1e-9);
    tm.publish(twelve);
    EXPECT_EQ(nineteen.use_count(), 1);
    EXPECT_EQ(twelve.use_count(), 2);
}
