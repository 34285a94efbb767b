// The analysis worker and the link opener each own a one-thread pool that is destroyed with them.
// On a busy machine the pool's thread may not run for a while after its last job; destroying the
// pool must wait for it, not kill it by force (which ends the process when the thread is inside
// a destructor, as here).
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
// A job whose clean-up, run on the pool's thread after the job is reported finished, keeps that
// thread busy for longer than the pool used to wait before killing it.
class SlowToDestroyJob final : public juce::ThreadPoolJob
{
public:
    explicit SlowToDestroyJob(std::atomic<bool>& destroyedFlag)
        : juce::ThreadPoolJob("slow to destroy"),
          destroyed(destroyedFlag)
    {
    }

    ~SlowToDestroyJob() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        destroyed = true;
    }

    JobStatus runJob() override { return jobHasFinished; }

private:
    std::atomic<bool>& destroyed;
};
} // namespace

TEST(ThreadPoolTeardown, DestroyingAPoolWaitsForAThreadStillFinishingItsLastJob)
{
    std::atomic<bool> destroyed{ false };
    {
        juce::ThreadPool pool{ 1 };
        pool.addJob(new SlowToDestroyJob(destroyed), true);
        // Until the job has run and its clean-up has begun on the pool's thread.
        while (pool.getNumJobs() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(destroyed.load());
}
