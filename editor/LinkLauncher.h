#pragma once
// Opens web addresses in the user's browser. On Linux the framework's own launch reports success
// whenever it could start a process, so a missing or failing opener would go unnoticed; here the
// opener is run as a child process and its exit code is waited for on a worker thread.
#include <juce_events/juce_events.h>

#include <functional>

namespace tormeldrizzek
{
class LinkLauncher
{
public:
    // `openerProgram` is given the address as its one argument; an empty program uses the
    // framework's launch (the platforms where that reports a failure itself).
    explicit LinkLauncher(juce::String openerProgram = defaultOpener());
    // Stops waiting for openers still running; they are left to finish on their own.
    ~LinkLauncher();

    // Message thread. Starts opening url; false when nothing could be started. When the opener
    // later ends with a non-zero exit code (or cannot be started on the worker), onFailure runs
    // on the message thread.
    bool open(const juce::String& url, std::function<void()> onFailure);

    // True while an opener is still being waited for.
    bool isBusy() const;

    // "xdg-open" on Linux; empty (the framework's launch) elsewhere.
    static juce::String defaultOpener();

private:
    juce::String program;
    juce::ThreadPool pool{ 1 };

    JUCE_DECLARE_NON_COPYABLE(LinkLauncher)
};
} // namespace tormeldrizzek
