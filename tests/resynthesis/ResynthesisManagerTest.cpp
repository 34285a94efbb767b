/*
 * Exercises the resynthesis manager, which takes a sample file, runs an analysis of it on a
 * worker, picks a root frequency, publishes the result through a provider that a voice reads, and
 * saves and restores all of it in a state tree. The fixture swaps in an analyser that records each
 * request, returns a result described by the test and can park each job until the test releases
 * it. Results reach the manager only when `deliver` runs its pending completion handler on the
 * test thread, and `tick` runs its timer the same way, so each test decides when those handlers
 * happen. The three thread tests instead use the real analyser and check that the manager holds up
 * with concurrent host, message and audio threads.
 */
#include "resynthesis/ResynthesisManager.h"

#include "base/PluginState.h"
#include "engine/oscillators/ResynthesisOscillator.h"
#include "resynthesis/ResynthesisCodec.h"

#include "ResynthesisAudioFixtures.h"
#include "support/Measure.h"
#include "support/ResynthesisTestAnalysis.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace tormeldrizzek;

namespace
{
using Clock = std::chrono::steady_clock;

// A stand-in for the analysis run: records every request, can hold each job until released,
// and returns the result the test describes.
struct FakeAnalyser
{
    // Describes the next result the analyser hands back; each job copies it under the mutex when
    // it starts, so the test may change it for later jobs.
    struct Outcome
    {
        double f0Hz = 220.0;
        int frames = 10;
        double hopSeconds = 0.01;
        // Size of the zero-filled encoded block; the state node's data length and the status
        // line's byte count come from it.
        std::size_t encodedBytes = 300;
        bool truncated = false;
        bool cancelled = false;
        bool fail = false;
        juce::String error;
        bool throws = false;
        // Written to the job's progress before it parks, so the status line can show a percentage
        // while the job waits.
        float progressWhileHeld = 0.0f;
        bool noClearPitch = false;
    };

    // Guards every field below; `changed` wakes both parked jobs and a test waiting in
    // `waitUntilParked`.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<ResynthesisAnalysisRequest> requests;
    // A counter, not a flag: releases given before a job parks are kept and used up by the next
    // jobs to arrive.
    int releases = 0; // jobs allowed to finish
    bool holding = false;
    int waiting = 0; // jobs parked at the gate
    Outcome outcome;

    // The returned callable captures `this`, so this object must outlive every job the manager
    // runs; the fixture declares `fake` before `manager` for that reason.
    ResynthesisManager::Analyser function()
    {
        // The cancel flag is not read here; a parked job runs on after a cancel until the test
        // releases it, which lets the tests check what the manager does with a stale delivery.
        return [this](const ResynthesisAnalysisRequest& request, std::atomic<bool>&, std::atomic<float>& progress) {
            Outcome o;
            {
                std::unique_lock<std::mutex> l(mutex);
                requests.push_back(request);
                // Copying the outcome before parking fixes what this job returns: in the
                // size-change test the first job keeps 263 Hz even though the test sets 264 Hz
                // before releasing it.
                o = outcome;
                if (holding)
                {
                    progress = o.progressWhileHeld;
                    ++waiting;
                    changed.notify_all();
                    // The predicate is checked before any wait, so with two releases banked the
                    // second job passes the gate at once instead of blocking.
                    changed.wait(l, [this] { return releases > 0; });
                    --releases;
                    --waiting;
                }
            }
            // The throw comes before the cancel and fail checks, so a throwing outcome wins even
            // when `fail` is also set.
            if (o.throws)
                throw std::runtime_error("analysis broke");
            ResynthesisAnalysisResult r;
            if (o.cancelled)
            {
                r.cancelled = true;
                return r;
            }
            if (o.fail)
            {
                r.error = o.error;
                return r;
            }
            // Every frame holds the same two partials, so the analysis is steady and only
            // `frames`, `f0Hz` and `hopSeconds` vary between tests.
            std::vector<testanalysis::Frame> frames(static_cast<std::size_t>(o.frames),
                                                    testanalysis::Frame{ { 1.0f, 0.5f }, { 2.0f, 0.25f } });
            auto a = testanalysis::makeAnalysis(frames, o.f0Hz, o.hopSeconds);
            r.analysis = std::make_unique<ResynthesisAnalysis>(*a);
            r.encoded.setSize(o.encodedBytes, true);
            r.truncated = o.truncated;
            r.noClearPitch = o.noClearPitch;
            return r;
        };
    }

    // Turning the gate off does not wake jobs already parked; they still need `release`.
    void hold(bool on)
    {
        std::lock_guard<std::mutex> l(mutex);
        holding = on;
    }

    void release(int jobs = 1)
    {
        std::lock_guard<std::mutex> l(mutex);
        releases += jobs;
        changed.notify_all();
    }

    // Returns false after 20 seconds if fewer than `jobs` jobs have reached the gate, so a stuck
    // test fails instead of hanging.
    bool waitUntilParked(int jobs)
    {
        std::unique_lock<std::mutex> l(mutex);
        return changed.wait_for(l, std::chrono::seconds(20), [&] { return waiting >= jobs; });
    }

    std::size_t requestCount()
    {
        std::lock_guard<std::mutex> l(mutex);
        return requests.size();
    }
};

// Runs the manager's completion handler once a job has delivered, as the message loop would.
bool deliver(ResynthesisManager& m, double seconds = 60.0)
{
    // Polls once a millisecond until the manager has flagged an update or the deadline passes,
    // then runs the handler on this thread; false means nothing was delivered in time.
    auto& updater = static_cast<juce::AsyncUpdater&>(m);
    const auto end = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (!updater.isUpdatePending())
    {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Runs the completion handler here, synchronously, so the status checks after it see the
    // installed result.
    updater.handleUpdateNowIfNeeded();
    return true;
}

// Runs the manager's timer callback directly; the tests use it to make the manager look at its
// source file again.
void tick(ResynthesisManager& m)
{
    static_cast<juce::Timer&>(m).timerCallback();
}

class ResynthesisManagerTest : public ::testing::Test
{
protected:
    ResynthesisManagerTest()
    {
        // Installed before any load, so every job in a fixture test goes through the recording
        // analyser.
        manager.setAnalyserForTesting(fake.function());
        manager.onStateChanged = [this] { ++notices; };
    }
    // No job may stay parked at the gate when the manager joins its worker.
    ~ResynthesisManagerTest() override { fake.release(1000); }

    // Writes a 0.1 s, 48 kHz tone at 220 Hz with two harmonics the first time a name is asked for
    // and reuses the file after that. `EXPECT_TRUE` is used because gtest's `ASSERT_*` macros can
    // only be used in functions that return void.
    juce::File sample(const juce::String& name)
    {
        const auto file = folder.file(name);
        if (!file.existsAsFile())
        {
            EXPECT_TRUE(
                fixtures::writeAudio(file, { fixtures::harmonicTone(220.0, { 0.5, 0.25 }, 0.1, 48000.0) }, 48000.0))
                << file.getFullPathName();
        }
        return file;
    }

    // Loads the sample with the gate closed and waits for its job to park there. A load that
    // started no job (the sample gone from under the test) fails at once with the manager's
    // sentence instead of waiting for a job that will never come.
    ::testing::AssertionResult loadAndPark(const juce::String& name)
    {
        const auto file = sample(name);
        manager.loadFile(file);
        const auto s = manager.getStatus();
        // The state is read right after `loadFile`, which works only because the manager switches
        // to analysing inside that call, before the worker runs.
        if (s.state != ResynthesisState::analysing)
            return ::testing::AssertionFailure()
                   << "no analysis started for " << file.getFullPathName() << ": " << s.text;
        if (!fake.waitUntilParked(1))
            return ::testing::AssertionFailure() << "the job never reached the gate";
        return ::testing::AssertionSuccess();
    }

    // Members are destroyed in reverse order, so the manager and its worker go first while `fake`
    // and `provider`, which the manager refers to, are still alive.
    juce::ScopedJuceInitialiser_GUI framework;
    fixtures::TempFolder folder;
    FakeAnalyser fake;
    ResynthesisProvider provider;
    ResynthesisManager manager{ provider };
    int notices = 0;
};

// Runs the real codec on a steady analysis, giving bytes a restore can decode; the analyser's
// zero-filled blocks are only right for size checks.
juce::MemoryBlock encodedSteadyAnalysis(double f0Hz, int frames, double hop)
{
    auto a = testanalysis::makeAnalysis(
        std::vector<testanalysis::Frame>(static_cast<std::size_t>(frames), { { 1.0f, 0.5f }, { 2.0f, 0.25f } }), f0Hz,
        hop);
    return encodeResynthesisAnalysis(*a);
}
} // namespace

TEST_F(ResynthesisManagerTest, StartsWithNoSample)
{
    const auto s = manager.getStatus();
    // The defaults shown before any load are a 2048-point FFT and the Hann window, with nothing
    // published.
    EXPECT_EQ(s.state, ResynthesisState::noSample);
    EXPECT_EQ(s.text, "No sample loaded.");
    EXPECT_EQ(s.fftSize, 2048);
    EXPECT_EQ(s.window, ResynthesisWindow::hann);
    EXPECT_FALSE(s.hasAnalysis);
    EXPECT_EQ(provider.acquire(), nullptr);
}

// The root: the detected fundamental, or the file name's note moved by whole octaves next to it
// when that lies within a semitone.
TEST_F(ResynthesisManagerTest, RootChoiceFromTheFundamentalAndTheFileName)
{
    // 440 Hz moved down nine semitones, about 261.63 Hz. Worked cases: 263 Hz is about 9 cents
    // above it and is replaced by the note; 140 Hz is about 118 cents above C3 (130.81 Hz), beyond
    // the one-semitone limit, so the detected value stays.
    const double c4 = 440.0 * std::pow(2.0, -9.0 / 12.0);
    struct Case
    {
        const char* name;
        double detected;
        double root;
        ResynthesisRootSource rootSource;
    };
    const Case cases[] = {
        { "Piano C4.wav", 263.0, c4, ResynthesisRootSource::fileName },       // 9 cents away
        { "Piano C4.wav", 135.0, c4 / 2.0, ResynthesisRootSource::fileName }, // an octave down, 55 cents away
        { "Piano C4.wav", 140.0, 140.0, ResynthesisRootSource::detected },    // 118 cents away
        { "bell.wav", 300.0, 300.0, ResynthesisRootSource::detected },        // no hint
        { "drone 110Hz.wav", 221.0, 220.0, ResynthesisRootSource::fileName }, // an Hz token, an octave up
        { "C4 E4.wav", 263.0, 263.0, ResynthesisRootSource::detected },       // disagreeing tokens give no hint
    };
    // The manager is reused across cases, so each load replaces the previous sample;
    // `fake.requests` keeps piling up and is checked as a whole after the loop.
    for (const auto& c : cases)
    {
        fake.outcome.f0Hz = c.detected;
        manager.loadFile(sample(c.name));
        ASSERT_TRUE(deliver(manager)) << c.name;
        const auto s = manager.getStatus();
        EXPECT_EQ(s.state, ResynthesisState::ready) << c.name;
        EXPECT_NEAR(s.rootHz, c.root, 1e-9) << c.name << " " << c.detected;
        EXPECT_EQ(s.rootSource, c.rootSource) << c.name << " " << c.detected;
        EXPECT_DOUBLE_EQ(s.f0Hz, c.detected);
        const auto* source = provider.acquire();
        ASSERT_NE(source, nullptr);
        EXPECT_NEAR(source->rootHz, c.root, 1e-9);
        // The ratio the voice uses to shift the played pitch, e.g. 263 / 261.63 ≈ 1.005 for the
        // first case.
        EXPECT_NEAR(source->f0OverRoot, c.detected / c.root, 1e-12);
        EXPECT_EQ(source->name, juce::String(c.name));
    }
    // Every analysis ran with detection, not with a hint.
    for (const auto& r : fake.requests)
        EXPECT_EQ(r.f0Hint, 0.0);
}

TEST_F(ResynthesisManagerTest, SetRootHzLimitsTheRootAndRepublishes)
{
    const struct
    {
        double hz, expected;
    } cases[] = { { 5.0, 20.0 }, { 5000.0, 2000.0 }, { 440.0, 440.0 } };
    for (const auto& c : cases)
    {
        manager.setRootHz(c.hz);
        EXPECT_EQ(manager.getStatus().rootHz, c.expected);
        EXPECT_EQ(manager.getStatus().rootSource, ResynthesisRootSource::user);
        EXPECT_EQ(provider.acquire(), nullptr) << "nothing to publish without an analysis";
    }

    // Once an analysis exists, changing the root republishes the source with one notice: 300 Hz
    // detected over a 150 Hz root gives a ratio of exactly 2.
    fake.outcome.f0Hz = 300.0;
    manager.loadFile(sample("bell.wav"));
    ASSERT_TRUE(deliver(manager));
    const auto serial = provider.acquire()->analysisSerial;
    const int before = notices;
    manager.setRootHz(150.0);
    EXPECT_EQ(notices, before + 1);
    const auto* source = provider.acquire();
    EXPECT_DOUBLE_EQ(source->rootHz, 150.0);
    EXPECT_DOUBLE_EQ(source->f0OverRoot, 2.0);
    EXPECT_EQ(source->analysisSerial, serial) << "a new root is not a new analysis";
}

TEST_F(ResynthesisManagerTest, StatusTexts)
{
    struct Case
    {
        double hop;
        int frames;
        std::size_t encodedBytes;
        bool truncated;
        const char* text;
    };
    // The expected byte count is the encoded size rounded up to whole groups of four per three
    // bytes: 3600 gives 1200 groups, 4800 B, shown as 4.7 KB; 765 gives 1020 B but 766 gives 1024
    // B, the first value shown in KB; 1000000 gives 1333336 B, about 1.27 MB.
    const Case cases[] = {
        { 2.01 / 189.0, 189, 3600, false, "bell.wav - 2.01 s, 189 frames, 4.7 KB" },
        { 2.01 / 189.0, 189, 3600, true, "bell.wav - 2.01 s (truncated), 189 frames, 4.7 KB" },
        { 0.01, 50, 0, false, "bell.wav - 0.50 s, 50 frames, 0 B" },
        { 0.01, 50, 600, false, "bell.wav - 0.50 s, 50 frames, 800 B" },
        { 0.01, 50, 765, false, "bell.wav - 0.50 s, 50 frames, 1020 B" },
        { 0.01, 50, 766, false, "bell.wav - 0.50 s, 50 frames, 1.0 KB" },
        { 0.01, 50, 1000000, false, "bell.wav - 0.50 s, 50 frames, 1.27 MB" },
    };
    for (const auto& c : cases)
    {
        // The duration shown is frames times hop: 189 frames of 2.01/189 s give 2.01 s, and 50
        // frames of 0.01 s give 0.50 s.
        fake.outcome.hopSeconds = c.hop;
        fake.outcome.frames = c.frames;
        fake.outcome.encodedBytes = c.encodedBytes;
        fake.outcome.truncated = c.truncated;
        manager.loadFile(sample("bell.wav"));
        ASSERT_TRUE(deliver(manager));
        EXPECT_EQ(manager.getStatus().text, juce::String(c.text));
        EXPECT_EQ(manager.getStatus().encodedBytes, static_cast<std::int64_t>((c.encodedBytes + 2) / 3 * 4));
    }
}

TEST_F(ResynthesisManagerTest, AnalysingTextShowsTheProgressRoundedHalfToEven)
{
    fake.hold(true);
    // 0.125 is 12.5%, exactly between 12 and 13; rounding half to even gives the 12% expected
    // below.
    fake.outcome.progressWhileHeld = 0.125f;
    ASSERT_TRUE(loadAndPark("bell.wav"));
    EXPECT_EQ(manager.getStatus().state, ResynthesisState::analysing);
    EXPECT_EQ(manager.getStatus().text, "Analysing bell.wav... 12%");
    fake.release();
    ASSERT_TRUE(deliver(manager));
    EXPECT_EQ(manager.getStatus().state, ResynthesisState::ready);
}

TEST_F(ResynthesisManagerTest, FailuresShowTheirSentence)
{
    struct Case
    {
        bool throws;
        const char* error;
        const char* text;
    };
    // A job that throws is shown with the same generic sentence as a failure that brings no error
    // text of its own.
    const Case cases[] = {
        { false, "bell.wav could not be read.", "bell.wav could not be read." },
        { false, "", "Could not analyse the file." },
        { true, "", "Could not analyse the file." }, // an exception on the worker is a failure
    };
    for (const auto& c : cases)
    {
        fake.outcome.fail = true;
        fake.outcome.throws = c.throws;
        fake.outcome.error = c.error;
        manager.loadFile(sample("bell.wav"));
        ASSERT_TRUE(deliver(manager));
        EXPECT_EQ(manager.getStatus().state, ResynthesisState::failed);
        EXPECT_EQ(manager.getStatus().text, juce::String(c.text));
        EXPECT_FALSE(manager.getStatus().hasAnalysis);
    }
}

TEST_F(ResynthesisManagerTest, AMissingSourceIsUnavailable)
{
    // A missing file fails inside `loadFile` itself: no job is queued, and a later size change is
    // refused and not stored.
    manager.loadFile(folder.file("gone.wav"));
    EXPECT_EQ(manager.getStatus().state, ResynthesisState::failed);
    EXPECT_EQ(manager.getStatus().text, "Source unavailable.");
    EXPECT_EQ(fake.requestCount(), 0u);

    manager.setFftSize(4096);
    EXPECT_EQ(manager.getStatus().text, "Source unavailable.");
    EXPECT_EQ(manager.getStatus().fftSize, 2048) << "the new size is not stored";
}

TEST_F(ResynthesisManagerTest, DeletingTheSampleDropsTheNameAndRefusesReanalysis)
{
    fake.outcome.hopSeconds = 2.01 / 189.0;
    fake.outcome.frames = 189;
    fake.outcome.encodedBytes = 3600;
    const auto file = sample("bell.wav");
    manager.loadFile(file);
    ASSERT_TRUE(deliver(manager));
    const auto* held = provider.acquire();
    // Deleting the file between timer runs; the tick then notices the missing source without
    // raising a state-change notice.
    file.deleteFile();
    const int before = notices;
    tick(manager);
    EXPECT_EQ(notices, before) << "the timer sends no notice";
    EXPECT_FALSE(manager.getStatus().sourceAvailable);
    // With the source gone the name prefix is dropped from the line while the rest of the summary
    // stays.
    EXPECT_EQ(manager.getStatus().text, "2.01 s, 189 frames, 4.7 KB");

    manager.setFftSize(4096);
    EXPECT_EQ(manager.getStatus().state, ResynthesisState::failed);
    EXPECT_EQ(manager.getStatus().text, "Source unavailable.");
    EXPECT_EQ(manager.getStatus().fftSize, 2048);
    EXPECT_TRUE(manager.getStatus().hasAnalysis);
    // Refusing the re-analysis leaves the published source as it was, the same object as before.
    EXPECT_EQ(provider.acquire(), held);
}

TEST_F(ResynthesisManagerTest, SettingTheSameWindowOrSizeDoesNothing)
{
    manager.loadFile(sample("bell.wav"));
    ASSERT_TRUE(deliver(manager));
    const int before = notices;
    manager.setWindow(ResynthesisWindow::hann);
    manager.setFftSize(2048);
    // 3000 is not an accepted size and falls back to 2048, the current size, so no job starts and
    // no notice is raised.
    manager.setFftSize(3000); // not an accepted size: 2048
    EXPECT_EQ(notices, before);
    EXPECT_EQ(fake.requestCount(), 1u);

    // An out-of-range value falls back to Hann, the current window, so again nothing starts; only
    // the change to rectangular below queues a second request.
    manager.setWindow(static_cast<ResynthesisWindow>(7)); // out of range: hann
    EXPECT_EQ(fake.requestCount(), 1u);
    manager.setWindow(ResynthesisWindow::rectangular);
    ASSERT_TRUE(deliver(manager));
    ASSERT_EQ(fake.requestCount(), 2u);
    EXPECT_EQ(fake.requests[1].window, ResynthesisWindow::rectangular);
    EXPECT_EQ(manager.getStatus().window, ResynthesisWindow::rectangular);
}

// A new analysis does not interrupt the running one: the older runs to its end unseen, then the
// newer one's result is installed, with the root chosen afresh since no result had arrived.
TEST_F(ResynthesisManagerTest, ChangingTheSizeWhileAnalysingInstallsOnlyTheNewJob)
{
    // The first job parks with 263 Hz; the size change queues a second job that copies 264 Hz, and
    // `release(2)` lets both through, whichever order they arrive in.
    fake.hold(true);
    fake.outcome.f0Hz = 263.0;
    ASSERT_TRUE(loadAndPark("Piano C4.wav"));
    manager.setFftSize(4096);
    fake.outcome.f0Hz = 264.0;
    fake.release(2);
    ASSERT_TRUE(deliver(manager));
    // The first delivery may be the stale one; wait for the second job too.
    const auto end = Clock::now() + std::chrono::seconds(20);
    // Each poll waits only 50 ms and its result is ignored, because a poll may find nothing
    // pending while the second job is still running.
    while ((fake.requestCount() < 2 || manager.getStatus().state != ResynthesisState::ready) && Clock::now() < end)
        deliver(manager, 0.05);
    ASSERT_EQ(fake.requestCount(), 2u);
    EXPECT_EQ(fake.requests[0].fftSize, 2048);
    EXPECT_EQ(fake.requests[1].fftSize, 4096);
    EXPECT_EQ(fake.requests[1].f0Hint, 0.0) << "no result had arrived, so the fundamental is detected again";
    const auto s = manager.getStatus();
    EXPECT_EQ(s.state, ResynthesisState::ready);
    EXPECT_EQ(s.fftSize, 4096);
    EXPECT_DOUBLE_EQ(s.f0Hz, 264.0);
    // 264 Hz is about 15 cents above C4, so the name still decides the root after the newer result
    // is installed.
    EXPECT_EQ(s.rootSource, ResynthesisRootSource::fileName);
}

TEST_F(ResynthesisManagerTest, ReanalysisKeepsAChosenRootAndHintsTheFundamental)
{
    fake.outcome.f0Hz = 263.0;
    manager.loadFile(sample("Piano C4.wav"));
    ASSERT_TRUE(deliver(manager));
    manager.setRootHz(300.0);
    fake.outcome.f0Hz = 263.0;
    // Changing the window re-analyses with the last detected 263 Hz passed as a hint, and the root
    // the user set survives the new result.
    manager.setWindow(ResynthesisWindow::hamming);
    ASSERT_TRUE(deliver(manager));
    ASSERT_EQ(fake.requestCount(), 2u);
    EXPECT_EQ(fake.requests[1].f0Hint, 263.0);
    EXPECT_EQ(manager.getStatus().rootHz, 300.0);
    EXPECT_EQ(manager.getStatus().rootSource, ResynthesisRootSource::user);
    EXPECT_DOUBLE_EQ(provider.acquire()->f0OverRoot, 263.0 / 300.0);
}

// Whatever a job delivers after a cancel, clear, restore or newer start is discarded by its
// number and never touches the held analysis.
TEST_F(ResynthesisManagerTest, StaleAndCancelledJobsNeverChangeTheHeldAnalysis)
{
    fake.outcome.f0Hz = 300.0;
    manager.loadFile(sample("bell.wav"));
    ASSERT_TRUE(deliver(manager));
    const auto* held = provider.acquire();
    const auto heldSerial = held->analysisSerial;

    // Cancelled by the user while running.
    fake.hold(true);
    fake.outcome.f0Hz = 400.0;
    ASSERT_TRUE(loadAndPark("other.wav"));
    manager.cancelAnalysis();
    EXPECT_EQ(manager.getStatus().state, ResynthesisState::ready);
    fake.release();
    ASSERT_TRUE(deliver(manager));
    // The pointer comparison shows that the late delivery of the cancelled job published nothing
    // new.
    EXPECT_EQ(provider.acquire(), held);
    EXPECT_EQ(manager.getStatus().f0Hz, 300.0);
    EXPECT_EQ(manager.getStatus().state, ResynthesisState::ready);

    // A current job reporting cancellation, and one failing: the analysis stays held.
    fake.hold(false);
    // A job that reports cancellation on its own leaves the state ready, and one that fails turns
    // the state to failed while the held analysis and its serial stay published.
    fake.outcome.cancelled = true;
    manager.loadFile(sample("other.wav"));
    ASSERT_TRUE(deliver(manager));
    EXPECT_EQ(manager.getStatus().state, ResynthesisState::ready);
    EXPECT_EQ(manager.getStatus().text.startsWith("other.wav - "), true);
    fake.outcome.cancelled = false;
    fake.outcome.fail = true;
    manager.loadFile(sample("other.wav"));
    ASSERT_TRUE(deliver(manager));
    EXPECT_EQ(manager.getStatus().state, ResynthesisState::failed);
    EXPECT_TRUE(manager.getStatus().hasAnalysis);
    EXPECT_EQ(provider.acquire(), held);
    EXPECT_EQ(provider.acquire()->analysisSerial, heldSerial);
    fake.outcome.fail = false;

    // Restored while running: the restored analysis stays.
    fake.hold(true);
    ASSERT_TRUE(loadAndPark("other.wav"));
    juce::ValueTree node(resynthesisStateId);
    // Four steady frames at 500 Hz; after the stale job delivers, the status still reports 500 Hz
    // from this restore.
    node.setProperty(analysisDataPropertyId, juce::var(encodedSteadyAnalysis(500.0, 4, 0.01)), nullptr);
    juce::String error;
    ASSERT_TRUE(manager.restoreStateNode(node, error)) << error;
    const auto* restored = provider.acquire();
    fake.release();
    ASSERT_TRUE(deliver(manager));
    EXPECT_EQ(provider.acquire(), restored);
    EXPECT_EQ(manager.getStatus().f0Hz, 500.0);

    // Cleared while running: nothing comes back.
    ASSERT_TRUE(loadAndPark("other.wav"));
    // Clearing while the job is parked; its later delivery must not bring back a source or an
    // analysis.
    manager.clear();
    fake.release();
    ASSERT_TRUE(deliver(manager));
    EXPECT_EQ(provider.acquire(), nullptr);
    EXPECT_EQ(manager.getStatus().state, ResynthesisState::noSample);
    EXPECT_FALSE(manager.getStatus().hasAnalysis);
}

TEST_F(ResynthesisManagerTest, ClearForgetsEverythingButTheSettings)
{
    manager.loadFile(sample("bell.wav"));
    ASSERT_TRUE(deliver(manager));
    // The window change starts a second analysis that is delivered before the clear, so the node
    // below shows the changed setting.
    manager.setWindow(ResynthesisWindow::hamming);
    ASSERT_TRUE(deliver(manager));
    manager.clear();
    const auto s = manager.getStatus();
    EXPECT_EQ(s.state, ResynthesisState::noSample);
    EXPECT_EQ(s.text, "No sample loaded.");
    EXPECT_EQ(s.sourceName, "");
    EXPECT_EQ(s.rootHz, 0.0);
    EXPECT_EQ(provider.acquire(), nullptr);
    // The settings members stay; the node shows them.
    EXPECT_EQ(manager.buildStateNode(true)[windowIdPropertyId].toString(), "hamming");
}

TEST_F(ResynthesisManagerTest, StateNodeHoldsTheAnalysisInOrder)
{
    fake.outcome.f0Hz = 300.0;
    fake.outcome.frames = 12;
    fake.outcome.hopSeconds = 0.02;
    const auto file = sample("bell.wav");
    manager.loadFile(file);
    ASSERT_TRUE(deliver(manager));

    // Passing true includes the source name and path; the order of the nine properties is checked
    // because the saved state is written in that order.
    const auto node = manager.buildStateNode(true);
    EXPECT_EQ(node.getType(), resynthesisStateId);
    const juce::Identifier order[] = { sourceNamePropertyId, fftSizePropertyId,    windowIdPropertyId,
                                       rootHzPropertyId,     frameCountPropertyId, hopSecondsPropertyId,
                                       f0HzPropertyId,       sourcePathPropertyId, analysisDataPropertyId };
    ASSERT_EQ(node.getNumProperties(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(node.getPropertyName(i), order[i]) << i;
    EXPECT_EQ(node[sourceNamePropertyId].toString(), "bell.wav");
    EXPECT_EQ(static_cast<int>(node[fftSizePropertyId]), 2048);
    EXPECT_EQ(node[windowIdPropertyId].toString(), "hann");
    EXPECT_EQ(static_cast<double>(node[rootHzPropertyId]), 300.0);
    EXPECT_EQ(static_cast<int>(node[frameCountPropertyId]), 12);
    EXPECT_EQ(static_cast<double>(node[hopSecondsPropertyId]), 0.02);
    EXPECT_EQ(static_cast<double>(node[f0HzPropertyId]), 300.0);
    EXPECT_EQ(node[sourcePathPropertyId].toString(), file.getFullPathName());
    ASSERT_NE(node[analysisDataPropertyId].getBinaryData(), nullptr);
    // 300 is the analyser's default `encodedBytes`, so the stored data is the job's encoded block
    // as it came back.
    EXPECT_EQ(node[analysisDataPropertyId].getBinaryData()->getSize(), 300u);

    // Without the identity the name and path are left out, leaving seven properties.
    const auto anonymous = manager.buildStateNode(false);
    EXPECT_FALSE(anonymous.hasProperty(sourceNamePropertyId));
    EXPECT_FALSE(anonymous.hasProperty(sourcePathPropertyId));
    EXPECT_EQ(anonymous.getNumProperties(), 7);

    juce::ValueTree oscillator(oscillatorStateId);
    oscillator.appendChild(node.createCopy(), nullptr);
    // Stripping works on a parent tree and removes the identity from its resynthesis child, giving
    // the same tree as an anonymous save; a parent with no child stays empty.
    ResynthesisManager::stripSourceIdentity(oscillator);
    EXPECT_TRUE(oscillator.getChild(0).isEquivalentTo(anonymous));
    juce::ValueTree empty(oscillatorStateId);
    ResynthesisManager::stripSourceIdentity(empty);
    EXPECT_EQ(empty.getNumChildren(), 0);

    // Without an analysis: no data, zero counts.
    manager.clear();
    // After a clear there is no data and no path, and the frame count and hop are written as zero.
    const auto bare = manager.buildStateNode(true);
    EXPECT_FALSE(bare.hasProperty(analysisDataPropertyId));
    EXPECT_FALSE(bare.hasProperty(sourcePathPropertyId));
    EXPECT_EQ(static_cast<int>(bare[frameCountPropertyId]), 0);
    EXPECT_EQ(static_cast<double>(bare[hopSecondsPropertyId]), 0.0);
}

// A restore decodes the stored analysis and plays it; it never starts an analysis, even when
// the sample file is there.
TEST_F(ResynthesisManagerTest, RestoreDecodesWithoutAnalysing)
{
    const auto file = sample("bell.wav");
    juce::ValueTree node(resynthesisStateId);
    node.setProperty(sourceNamePropertyId, "bell.wav", nullptr);
    node.setProperty(fftSizePropertyId, 8192, nullptr);
    node.setProperty(windowIdPropertyId, "rectangular", nullptr);
    node.setProperty(rootHzPropertyId, 250.0, nullptr);
    node.setProperty(sourcePathPropertyId, file.getFullPathName(), nullptr);
    const auto stored = encodedSteadyAnalysis(300.0, 20, 0.01);
    node.setProperty(analysisDataPropertyId, juce::var(stored), nullptr);

    // Through the XML form, as host states and presets carry it.
    const auto xml = node.createXml();
    ASSERT_NE(xml, nullptr);
    const auto fromXml = juce::ValueTree::fromXml(*xml);

    juce::String error;
    const int before = notices;
    ASSERT_TRUE(manager.restoreStateNode(fromXml, error)) << error;
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(notices, before + 1);
    // The file at the stored path exists, yet no request is made: a restore only decodes.
    EXPECT_EQ(fake.requestCount(), 0u);

    const auto s = manager.getStatus();
    EXPECT_EQ(s.state, ResynthesisState::ready);
    EXPECT_EQ(s.fftSize, 8192);
    EXPECT_EQ(s.window, ResynthesisWindow::rectangular);
    EXPECT_EQ(s.rootHz, 250.0);
    EXPECT_EQ(s.rootSource, ResynthesisRootSource::storedState);
    EXPECT_DOUBLE_EQ(s.f0Hz, 300.0);
    EXPECT_EQ(s.frameCount, 20);
    // The same four-per-three rounding as the status test, applied to the size of the real encoded
    // block.
    EXPECT_EQ(s.encodedBytes, static_cast<std::int64_t>((stored.getSize() + 2) / 3 * 4));
    EXPECT_TRUE(s.text.startsWith("bell.wav - 0.20 s, 20 frames, ")) << s.text;

    const auto* source = provider.acquire();
    ASSERT_NE(source, nullptr);
    EXPECT_DOUBLE_EQ(source->f0OverRoot, 300.0 / 250.0);
    // Twenty frames need 21 offsets, one more than the frame count, since each frame's partials
    // run from its offset to the next.
    ASSERT_EQ(source->analysis->frameOffsets.size(), 21u);

    // The restored analysis plays: at its root the sample sounds at its own pitch.
    ResynthesisOscillator oscillator(&provider);
    // 9600 samples is 0.2 s at 48 kHz, rendered in 20 blocks of 480; the measurement skips the
    // first 2400 samples (50 ms) and searches 250–350 Hz. Played at the 250 Hz root, the 300 Hz
    // fundamental must come out at 300 Hz.
    oscillator.prepare(48000.0, 512);
    oscillator.setFrequencyHz(250.0);
    oscillator.start(1.0f, true);
    std::vector<float> out(9600, 0.0f);
    for (int t = 0; t < 9600; t += 480)
        oscillator.renderNextBlock(out.data() + t, 480);
    EXPECT_NEAR(measure::peakFrequency(out.data() + 2400, 7200, 48000.0, 250.0, 350.0), 300.0, 0.5);

    // Saving again writes the same analysis back.
    const auto again = manager.buildStateNode(true);
    EXPECT_EQ(*again[analysisDataPropertyId].getBinaryData(), stored);
}

TEST_F(ResynthesisManagerTest, RestoreFallsBackForMissingOrOddProperties)
{
    struct Case
    {
        const char* window;
        juce::var fftSize;
        double rootHz;
        double f0Hz;
        ResynthesisWindow expectedWindow;
        int expectedSize;
        double expectedRoot;
    };
    // Each case falls back to a default, not to the previous case's value: "Hann" with a capital
    // and an unknown "triangle" give Hann, and 32768 or "many" give 2048. A root of zero or below
    // takes the stored fundamental (300, 100), and 1e6 is clamped to 2000.
    const Case cases[] = {
        { "hamming", juce::var(1024), 0.0, 300.0, ResynthesisWindow::hamming, 1024, 300.0 },
        { "Hann", juce::var(32768), 0.0, 2000.0, ResynthesisWindow::hann, 2048, 2000.0 },
        { "", juce::var(), 1e6, 20.0, ResynthesisWindow::hann, 2048, 2000.0 },
        { "triangle", juce::var("many"), -5.0, 100.0, ResynthesisWindow::hann, 2048, 100.0 },
    };
    for (const auto& c : cases)
    {
        juce::ValueTree node(resynthesisStateId);
        node.setProperty(windowIdPropertyId, c.window, nullptr);
        if (!c.fftSize.isVoid())
            node.setProperty(fftSizePropertyId, c.fftSize, nullptr);
        node.setProperty(rootHzPropertyId, c.rootHz, nullptr);
        node.setProperty(analysisDataPropertyId, juce::var(encodedSteadyAnalysis(c.f0Hz, 3, 0.01)), nullptr);
        juce::String error;
        ASSERT_TRUE(manager.restoreStateNode(node, error)) << error;
        const auto s = manager.getStatus();
        EXPECT_EQ(s.window, c.expectedWindow) << c.window;
        EXPECT_EQ(s.fftSize, c.expectedSize) << c.window;
        EXPECT_NEAR(s.rootHz, c.expectedRoot, 1e-9) << c.window;
        EXPECT_EQ(s.rootSource, ResynthesisRootSource::storedState);
    }
}

TEST_F(ResynthesisManagerTest, RestoreWithoutAnalysisClearsButKeepsTheIdentity)
{
    manager.loadFile(sample("bell.wav"));
    ASSERT_TRUE(deliver(manager));
    juce::ValueTree node(resynthesisStateId);
    // The node has settings and identity but no analysis data; the restore still succeeds and
    // leaves no sample playing.
    node.setProperty(sourceNamePropertyId, "old.wav", nullptr);
    node.setProperty(fftSizePropertyId, 16384, nullptr);
    node.setProperty(windowIdPropertyId, "hamming", nullptr);
    node.setProperty(sourcePathPropertyId, "/nowhere/old.wav", nullptr);
    juce::String error;
    EXPECT_TRUE(manager.restoreStateNode(node, error));
    EXPECT_EQ(provider.acquire(), nullptr);
    const auto s = manager.getStatus();
    EXPECT_EQ(s.state, ResynthesisState::noSample);
    EXPECT_EQ(s.text, "No sample loaded.");
    EXPECT_EQ(s.sourceName, "old.wav");
    EXPECT_EQ(s.sourcePath, "/nowhere/old.wav");
    EXPECT_EQ(s.fftSize, 16384);
    EXPECT_EQ(s.window, ResynthesisWindow::hamming);
    EXPECT_FALSE(s.hasAnalysis);
}

TEST_F(ResynthesisManagerTest, ACorruptStoredAnalysisFails)
{
    static const char junkBytes[] = "\x1f\x8b"
                                    "not really a gzip stream at all";
    // The size minus one leaves the string literal's terminating zero out of the block.
    juce::MemoryBlock junk(junkBytes, sizeof(junkBytes) - 1);
    const auto existing = sample("bell.wav");
    struct Case
    {
        juce::String path;
        bool showsError; // a missing source shows "Source unavailable." instead
    };
    // With an existing path the status line shows the decode error itself; with no path the
    // missing source wins and the line says so instead.
    const Case cases[] = { { existing.getFullPathName(), true }, { "", false } };
    for (const auto& c : cases)
    {
        juce::ValueTree node(resynthesisStateId);
        if (c.path.isNotEmpty())
            node.setProperty(sourcePathPropertyId, c.path, nullptr);
        node.setProperty(analysisDataPropertyId, juce::var(junk), nullptr);
        juce::String error;
        // A failed decode returns false with the error filled in and leaves nothing published.
        EXPECT_FALSE(manager.restoreStateNode(node, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(provider.acquire(), nullptr);
        const auto s = manager.getStatus();
        EXPECT_EQ(s.state, ResynthesisState::failed);
        EXPECT_EQ(s.text, c.showsError ? error : juce::String("Source unavailable."));
        EXPECT_FALSE(s.hasAnalysis);
    }
}

// The processor's state lock guards the handlers: a host thread saving and restoring state
// under that lock never meets the message thread's completion handler, timer or status poll.
TEST(ResynthesisManagerThreads, HostStateCallsAndMessageThreadHandlersShareTheStateLock)
{
    juce::ScopedJuceInitialiser_GUI framework;
    fixtures::TempFolder folder;
    const auto file = folder.file("tone A3.wav");
    ASSERT_TRUE(fixtures::writeAudio(file, { fixtures::harmonicTone(220.0, { 0.5, 0.25 }, 0.2, 48000.0) }, 48000.0));

    juce::CriticalSection stateLock;
    ResynthesisProvider provider;
    // This constructor takes the lock that the host thread below holds around every save and
    // restore.
    ResynthesisManager manager(provider, stateLock);
    juce::ValueTree node(resynthesisStateId);
    node.setProperty(analysisDataPropertyId, juce::var(encodedSteadyAnalysis(220.0, 8, 0.01)), nullptr);

    std::atomic<bool> stop{ false };
    // The host thread saves and restores in a tight loop while holding the lock; when the save has
    // no analysis data, it restores the prepared node, so a restore always has data to decode.
    std::thread host([&] {
        while (!stop)
        {
            const juce::ScopedLock sl(stateLock);
            auto saved = manager.buildStateNode(true);
            juce::String error;
            manager.restoreStateNode(saved.hasProperty(analysisDataPropertyId) ? saved : node, error);
        }
    });
    // Twenty loads, each followed by about 50 ms of handler, timer and status calls on this thread
    // with the real analyser running.
    for (int i = 0; i < 20; ++i)
    {
        {
            const juce::ScopedLock sl(stateLock);
            manager.loadFile(file);
        }
        for (int k = 0; k < 50; ++k)
        {
            static_cast<juce::AsyncUpdater&>(manager).handleUpdateNowIfNeeded();
            tick(manager);
            (void) manager.getStatus();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    stop = true;
    host.join();
    // The final cancel is made under the lock, like every other call from this thread that changes
    // the manager.
    const juce::ScopedLock sl(stateLock);
    manager.cancelAnalysis();
}

// Loading, cancelling, re-analysing, restoring and destroying in quick succession with the real
// analysis on the worker and a voice rendering from the provider on an audio thread: run under
// the address and thread sanitizers, this must stay clean.
TEST(ResynthesisManagerThreads, LoadCancelReanalyseRestoreDestroyLoops)
{
    juce::ScopedJuceInitialiser_GUI framework;
    fixtures::TempFolder folder;
    const auto file = folder.file("tone A3.wav");
    ASSERT_TRUE(fixtures::writeAudio(file, { fixtures::harmonicTone(220.0, { 0.5, 0.25 }, 0.3, 48000.0) }, 48000.0));
    juce::ValueTree node(resynthesisStateId);
    node.setProperty(analysisDataPropertyId, juce::var(encodedSteadyAnalysis(220.0, 30, 0.01)), nullptr);
    // In rounds 1, 5 and 9 (round % 4 == 1) the size is sizes[round % 3], giving 2048, 4096 and
    // 1024; 2048 matches the default, so in round 1 only the window change starts a new job.
    const int sizes[] = { 1024, 2048, 4096 };

    bool sawReady = false;
    for (int round = 0; round < 12; ++round)
    {
        // The provider is declared before the manager, so it is still alive when the manager is
        // destroyed and can be checked for a published source afterwards.
        ResynthesisProvider provider;
        auto manager = std::make_unique<ResynthesisManager>(provider);
        std::atomic<int> notices{ 0 };
        manager->onStateChanged = [&] { ++notices; };

        std::atomic<bool> stop{ false };
        // The voice keeps reading the provider while the manager publishes, replaces and frees
        // sources on other threads.
        std::thread audio([&] {
            ResynthesisOscillator voice(&provider);
            voice.prepare(48000.0, 256);
            voice.setFrequencyHz(330.0);
            voice.start(1.0f, true);
            std::vector<float> out(256);
            while (!stop)
            {
                voice.renderNextBlock(out.data(), 256);
                std::this_thread::yield();
            }
        });

        manager->loadFile(file);
        switch (round % 4)
        {
            case 0:
                manager->cancelAnalysis();
                manager->loadFile(file);
                break;
            case 1:
                manager->setFftSize(sizes[round % 3]);
                manager->setWindow(ResynthesisWindow::hamming);
                break;
            case 2:
            {
                juce::String error;
                manager->restoreStateNode(node, error);
                manager->setRootHz(200.0);
                break;
            }
            default:
                manager->clear();
                manager->loadFile(file);
                break;
        }
        // Let some rounds finish their jobs and others be destroyed mid-analysis.
        if (round % 3 != 2)
        {
            const auto end = Clock::now() + std::chrono::seconds(60);
            while (manager->getStatus().state == ResynthesisState::analysing && Clock::now() < end)
            {
                static_cast<juce::AsyncUpdater&>(*manager).handleUpdateNowIfNeeded();
                tick(*manager);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            // At least one waited round must end ready, or the loop would pass without ever
            // installing a result.
            sawReady = sawReady || manager->getStatus().state == ResynthesisState::ready;
        }
        stop = true;
        audio.join();
        // The audio thread is joined before the source is checked, so no voice still holds it at
        // that point.
        manager->onStateChanged = nullptr;
        manager->cancelAnalysis();
        manager.reset();
        EXPECT_EQ(provider.acquire(), nullptr) << "destruction frees the published source";
    }
    EXPECT_TRUE(sawReady);
}

// A real analysis end to end: the file's note names the root.
TEST(ResynthesisManagerThreads, RealAnalysisOfANamedSample)
{
    juce::ScopedJuceInitialiser_GUI framework;
    fixtures::TempFolder folder;
    const auto file = folder.file("tone A3.wav");
    ASSERT_TRUE(
        fixtures::writeAudio(file, { fixtures::harmonicTone(220.0, { 0.5, 0.25, 0.125 }, 0.5, 48000.0) }, 48000.0));
    ResynthesisProvider provider;
    ResynthesisManager manager(provider);
    manager.loadFile(file);
    // The state reads analysing straight after the call, before the worker has had time to finish.
    EXPECT_EQ(manager.getStatus().state, ResynthesisState::analysing);
    EXPECT_TRUE(manager.getStatus().text.startsWith("Analysing tone A3.wav... ")) << manager.getStatus().text;
    ASSERT_TRUE(deliver(manager));
    const auto s = manager.getStatus();
    ASSERT_EQ(s.state, ResynthesisState::ready) << s.text;
    // The detected fundamental must be within 1% of 220 Hz, yet the root is exactly 220 Hz because
    // the name's A3 lies within a semitone of it.
    EXPECT_NEAR(s.f0Hz, 220.0, 220.0 * 0.01);
    EXPECT_DOUBLE_EQ(s.rootHz, 220.0);
    EXPECT_EQ(s.rootSource, ResynthesisRootSource::fileName);
    EXPECT_GT(s.frameCount, 0);
    EXPECT_GT(s.encodedBytes, 0);
    EXPECT_TRUE(s.text.startsWith("tone A3.wav - ")) << s.text;
    const auto* source = provider.acquire();
    ASSERT_NE(source, nullptr);
    EXPECT_NE(source->analysisSerial, 0u);
    EXPECT_DOUBLE_EQ(source->f0OverRoot, s.f0Hz / 220.0);
}

// A stored analysis louder than the analyser's normalisation can leave (a crafted frame of 512
// partials at full amplitude) is brought down to it; a real one is restored as stored.
TEST_F(ResynthesisManagerTest, RestoredAnalysesAreLimitedToTheAnalysersLevel)
{
    struct Case
    {
        const char* what;
        float amplitude;
        int partials;
        double expectedEnergy; // of the loudest frame after restoring
    };
    // The two partials at 0.8 and 0.6 give a total energy of exactly 1.
    const double realEnergy = 0.8 * 0.8 + 0.6 * 0.6; // 1, as the analyser leaves it
    const Case cases[] = {
        { "crafted", 1.0f, 512, 1.0 },
        { "real", 0.0f, 2, realEnergy },
    };
    for (const auto& c : cases)
    {
        testanalysis::Frame loud, quiet;
        for (int k = 0; k < c.partials; ++k)
        {
            // With two partials they get 0.8 and 0.6; with 512 they all get `amplitude`, so the
            // crafted loud frame has energy 512 before limiting. Each quiet frame has half the
            // amplitudes, a quarter of the energy.
            const float a = c.partials == 2 ? (k == 0 ? 0.8f : 0.6f) : c.amplitude;
            loud.push_back({ 1.0f + (float) k, a });
            quiet.push_back({ 1.0f + (float) k, 0.5f * a });
        }
        // Frames are loud, quiet, loud, so frame 2 must equal frame 0 and frame 1 must be a
        // quarter of it after restoring.
        const auto stored = encodeResynthesisAnalysis(*testanalysis::makeAnalysis({ loud, quiet, loud }, 220.0, 0.01));
        ASSERT_FALSE(stored.isEmpty());
        juce::ValueTree node(resynthesisStateId);
        node.setProperty(analysisDataPropertyId, juce::var(stored), nullptr);
        juce::String error;
        ASSERT_TRUE(manager.restoreStateNode(node, error)) << error;

        const auto* source = provider.acquire();
        ASSERT_NE(source, nullptr);
        const auto& a = *source->analysis;
        double energies[3] = {};
        // Sums squared amplitudes over each frame's range of partials, using the offsets that
        // bound it.
        for (int f = 0; f < 3; ++f)
            for (auto p = a.frameOffsets[(size_t) f]; p < a.frameOffsets[(size_t) f + 1]; ++p)
                energies[f] += (double) a.amplitudes[p] * a.amplitudes[p];
        // Within the stored form's rounding of 0.19 dB per amplitude.
        EXPECT_NEAR(energies[0] / c.expectedEnergy, 1.0, 0.045) << c.what;
        EXPECT_NEAR(energies[2], energies[0], 1e-9) << c.what;
        EXPECT_NEAR(energies[1] / energies[0], 0.25, 0.025) << c.what << ": the frames keep their balance";
        // Saving writes the stored form back unchanged.
        EXPECT_EQ(*manager.buildStateNode(false)[analysisDataPropertyId].getBinaryData(), stored) << c.what;
    }
}

// "Source unavailable." lasts only while the file is missing: when it comes back the status
// line shows the held analysis again.
TEST_F(ResynthesisManagerTest, TheStatusRecoversWhenTheSourceComesBack)
{
    fake.outcome.hopSeconds = 2.01 / 189.0;
    fake.outcome.frames = 189;
    fake.outcome.encodedBytes = 3600;
    const auto file = sample("bell.wav");
    manager.loadFile(file);
    ASSERT_TRUE(deliver(manager));
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    ASSERT_TRUE(file.deleteFile());
    tick(manager);
    // With the file gone, the size change is refused, and the line reads "Source unavailable."
    // until the timer sees the file again.
    manager.setFftSize(4096);
    ASSERT_EQ(manager.getStatus().text, "Source unavailable.");

    ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
    // Writing the same bytes back and running the timer is enough to return the line to the held
    // analysis; no re-analysis is needed.
    tick(manager);
    const auto s = manager.getStatus();
    EXPECT_EQ(s.state, ResynthesisState::ready);
    EXPECT_TRUE(s.sourceAvailable);
    EXPECT_TRUE(s.hasAnalysis);
    EXPECT_EQ(s.text, "bell.wav - 2.01 s, 189 frames, 4.7 KB");

    // Without an analysis held the line returns to "No sample loaded.".
    manager.clear();
    const auto other = folder.file("other.wav");
    manager.loadFile(other);
    ASSERT_EQ(manager.getStatus().text, "Source unavailable.");
    // The file now exists but nothing was analysed, so the timer brings the line back to the empty
    // state, not to ready.
    ASSERT_TRUE(fixtures::writeMono(other, fixtures::harmonicTone(220.0, { 0.5 }, 0.1, 48000.0), 48000.0));
    tick(manager);
    EXPECT_EQ(manager.getStatus().state, ResynthesisState::noSample);
    EXPECT_EQ(manager.getStatus().text, "No sample loaded.");
}

// A sample without a clear pitch says so in its status and notice, with the root it was given,
// through a re-analysis with other settings; once the user sets the root the usual status
// returns and the notice goes.
TEST_F(ResynthesisManagerTest, ASampleWithoutAClearPitchSaysSoUntilTheRootIsSet)
{
    fake.outcome.f0Hz = resynthesisDefaultRootHz;
    fake.outcome.noClearPitch = true;
    manager.loadFile(sample("whisper.wav"));
    ASSERT_TRUE(deliver(manager));
    const juce::String sentence = "whisper.wav has no clear pitch; the root is set to 261.6 Hz (middle C), where it "
                                  "plays as recorded.";
    auto s = manager.getStatus();
    EXPECT_EQ(s.state, ResynthesisState::ready);
    // For an unpitched sample the sentence is both the status text and the notice.
    EXPECT_EQ(s.text, sentence);
    EXPECT_EQ(s.notice, sentence);
    EXPECT_DOUBLE_EQ(s.rootHz, resynthesisDefaultRootHz);

    fake.outcome.noClearPitch = false; // a re-analysis keeps the fundamental it is handed
    manager.setFftSize(4096);
    ASSERT_TRUE(deliver(manager));
    EXPECT_EQ(manager.getStatus().notice, sentence);

    // Setting the root by hand drops the notice and brings back the usual summary line.
    manager.setRootHz(300.0);
    s = manager.getStatus();
    EXPECT_TRUE(s.notice.isEmpty());
    EXPECT_TRUE(s.text.startsWith("whisper.wav - ")) << s.text;

    // A pitched sample has no notice.
    fake.outcome.f0Hz = 220.0;
    manager.loadFile(sample("tone.wav"));
    ASSERT_TRUE(deliver(manager));
    EXPECT_TRUE(manager.getStatus().notice.isEmpty());
}

// A notice belongs to the file it names: while the next file is analysed (and after its analysis
// failed) the held unpitched analysis plays on, but the new file is never said to have no clear
// pitch, nor any root of 0 Hz.
TEST_F(ResynthesisManagerTest, ANewFileStartsWithoutTheHeldSamplesNotice)
{
    fake.outcome.f0Hz = resynthesisDefaultRootHz;
    fake.outcome.noClearPitch = true;
    manager.loadFile(sample("whisper.wav"));
    ASSERT_TRUE(deliver(manager));
    ASSERT_TRUE(manager.getStatus().notice.startsWith("whisper.wav has no clear pitch"));

    fake.outcome.noClearPitch = false;
    fake.outcome.f0Hz = 220.0;
    // The next file's job parks; while it waits, the held whisper analysis still plays but the
    // notice is already gone.
    fake.hold(true);
    ASSERT_TRUE(loadAndPark("tone220.wav"));
    auto s = manager.getStatus();
    EXPECT_TRUE(s.notice.isEmpty()) << s.notice;
    EXPECT_FALSE(s.text.contains("no clear pitch")) << s.text;
    // Turning the gate off first means later jobs in this test pass without parking; `release`
    // then frees the one already waiting.
    fake.hold(false);
    fake.release();
    ASSERT_TRUE(deliver(manager));
    s = manager.getStatus();
    EXPECT_TRUE(s.notice.isEmpty()) << s.notice;
    EXPECT_EQ(s.rootHz, 220.0);

    // A failed load, then a new unpitched whisper analysis, then a failed click.wav: after the
    // last failure the whisper analysis is still held, but its notice is gone and the line shows
    // the failure's error text.
    fake.outcome.fail = true;
    fake.outcome.error = "Could not analyse click.wav.";
    manager.loadFile(sample("whisper.wav"));
    ASSERT_TRUE(deliver(manager));
    fake.outcome.fail = false;
    fake.outcome.f0Hz = resynthesisDefaultRootHz;
    fake.outcome.noClearPitch = true;
    manager.loadFile(sample("whisper.wav"));
    ASSERT_TRUE(deliver(manager));
    fake.outcome.fail = true;
    manager.loadFile(sample("click.wav"));
    ASSERT_TRUE(deliver(manager));
    s = manager.getStatus();
    EXPECT_TRUE(s.hasAnalysis);
    EXPECT_TRUE(s.notice.isEmpty()) << s.notice;
    EXPECT_EQ(s.text, "Could not analyse click.wav.");
}

// A reopened project or preset whose sample had no clear pitch says so again: its stored
// fundamental is exactly the default root. A root the user moved, or a pitched sample, has no
// notice; the root and everything played are what they always were.
TEST_F(ResynthesisManagerTest, ARestoredSampleWithoutAClearPitchSaysSoAgain)
{
    const juce::String told = " has no clear pitch; the root is set to 261.6 Hz (middle C), where it plays as "
                              "recorded.";
    const struct
    {
        const char* name;
        double f0Hz, rootHz;
        juce::String notice;
    } cases[] = {
        { "whisper.wav", resynthesisDefaultRootHz, resynthesisDefaultRootHz, "whisper.wav" + told },
        { "whisper.wav", resynthesisDefaultRootHz, 0.0, "whisper.wav" + told },
        { "", resynthesisDefaultRootHz, resynthesisDefaultRootHz, "The sample" + told },
        { "whisper.wav", resynthesisDefaultRootHz, 553.0, {} },
        { "cello.wav", 261.63, 261.63, {} },
        { "cello.wav", 220.0, resynthesisDefaultRootHz, {} },
    };
    // Returns false if the XML conversion gives nothing or the restore fails, so the loop's
    // assertion covers both.
    const auto restore = [this](const auto& c) {
        juce::ValueTree node(resynthesisStateId);
        if (juce::String(c.name).isNotEmpty())
            node.setProperty(sourceNamePropertyId, c.name, nullptr);
        node.setProperty(rootHzPropertyId, c.rootHz, nullptr);
        node.setProperty(analysisDataPropertyId, juce::var(encodedSteadyAnalysis(c.f0Hz, 20, 0.01)), nullptr);
        // Through the XML form, as host states and presets carry it.
        const auto xml = node.createXml();
        juce::String error;
        return xml != nullptr && manager.restoreStateNode(juce::ValueTree::fromXml(*xml), error);
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(restore(c)) << c.name;
        const auto s = manager.getStatus();
        const auto label = juce::String(c.name) + " " + juce::String(c.f0Hz) + " " + juce::String(c.rootHz);
        EXPECT_EQ(s.notice, c.notice) << label;
        EXPECT_EQ(s.rootSource, ResynthesisRootSource::storedState) << label;
        // A stored root of zero falls back to the stored fundamental; any positive root is kept as
        // stored.
        EXPECT_DOUBLE_EQ(s.rootHz, c.rootHz > 0.0 ? c.rootHz : c.f0Hz) << label;
        if (c.notice.isNotEmpty())
            EXPECT_EQ(s.text, c.notice) << label;
        else
            EXPECT_TRUE(s.text.contains("frames")) << label << ": " << s.text;
    }

    // Once the user sets the root, the restored notice goes as an analysed one does.
    ASSERT_TRUE(restore(cases[0]));
    ASSERT_TRUE(manager.getStatus().notice.isNotEmpty());
    manager.setRootHz(300.0);
    EXPECT_TRUE(manager.getStatus().notice.isEmpty());
}
