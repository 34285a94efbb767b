#pragma once
// Delivers the messages posted to the message thread (asynchronous calls, deletions) in a test,
// where no event loop runs and the plug-in is built without modal loops.
#include <juce_events/juce_events.h>

#include <functional>

namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace tormeldrizzek::testsupport
{
// Dispatches messages until `done` gives true or `limitMilliseconds` have passed; returns done().
// The limit only keeps a broken case from waiting for ever; it measures nothing.
inline bool pumpMessagesUntil(const std::function<bool()>& done, int limitMilliseconds = 10000)
{
    const auto start = juce::Time::getMillisecondCounter();
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() - start > static_cast<juce::uint32>(limitMilliseconds))
            return done();
        if (!juce::detail::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(2);
    }
    return true;
}

// Dispatches every message already waiting.
inline void pumpPendingMessages()
{
    while (juce::detail::dispatchNextMessageOnSystemQueue(true))
    {
    }
}
} // namespace tormeldrizzek::testsupport
