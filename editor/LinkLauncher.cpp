/*
 * Runs an opener program as a child process on a one-thread pool and reports a failed start or a
 * non-zero exit back to the message thread. open defers to the framework's launch when no program
 * is set, otherwise queues an OpenerJob that polls the process every 20 ms. A job still waiting
 * after 30 s stops waiting and counts as opened.
 */
#include "editor/LinkLauncher.h"

namespace tormeldrizzek
{
namespace
{
// An opener still running after this long has handed the address to a browser that stays in
// the foreground; that counts as opened.
constexpr int openerPatienceMilliseconds = 30000;
constexpr int pollMilliseconds = 20;

class OpenerJob : public juce::ThreadPoolJob
{
public:
    OpenerJob(juce::String programToRun, juce::String address, std::function<void()> failureHandler)
        : juce::ThreadPoolJob("Link opener"),
          program(std::move(programToRun)),
          url(std::move(address)),
          onFailure(std::move(failureHandler))
    {
    }

    JobStatus runJob() override
    {
        juce::ChildProcess process;
        // Program and address go as separate arguments, not one command line; flags 0 captures
        // none of the child's output.
        if (!process.start(juce::StringArray{ program, url }, 0))
        {
            reportFailure();
            return jobHasFinished;
        }
        const auto started = juce::Time::getMillisecondCounter();
        while (process.isRunning())
        {
            // An exit request from the pool or the patience timeout ends the wait without any
            // failure report.
            if (shouldExit() || juce::Time::getMillisecondCounter() - started > openerPatienceMilliseconds)
                return jobHasFinished;
            juce::Thread::sleep(pollMilliseconds);
        }
        if (process.getExitCode() != 0)
            reportFailure();
        return jobHasFinished;
    }

private:
    void reportFailure()
    {
        // Posted with callAsync so the handler runs on the message thread, never on the worker.
        if (onFailure)
            juce::MessageManager::callAsync(onFailure);
    }

    juce::String program, url;
    std::function<void()> onFailure;
};
} // namespace

LinkLauncher::LinkLauncher(juce::String openerProgram) : program(std::move(openerProgram)) {}

LinkLauncher::~LinkLauncher()
{
    // Signals running jobs to exit, which ends their poll loop, and waits up to twice the patience
    // time.
    pool.removeAllJobs(true, 2 * openerPatienceMilliseconds);
}

juce::String LinkLauncher::defaultOpener()
{
#if JUCE_LINUX || JUCE_BSD
    return "xdg-open";
#else
    return {};
#endif
}

bool LinkLauncher::open(const juce::String& url, std::function<void()> onFailure)
{
    if (url.trim().isEmpty())
        return false;
    if (program.isEmpty())
        return juce::URL(url).launchInDefaultBrowser();
    // The pool deletes the job when it finishes; true here means only that the job was queued.
    pool.addJob(new OpenerJob(program, url, std::move(onFailure)), true);
    return true;
}

bool LinkLauncher::isBusy() const
{
    return pool.getNumJobs() > 0;
}
} // namespace tormeldrizzek
