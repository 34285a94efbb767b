#pragma once
// Sets an environment variable for a scope and puts back what was there. Each test runs in a
// process of its own, so the variable reaches no other test.
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tormeldrizzek::testsupport
{
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* variableName, const juce::String& value) : name(variableName)
    {
        if (const char* old = std::getenv(name))
            previous = std::string(old);
        setenv(name, value.toRawUTF8(), 1);
    }
    ~ScopedEnvironment()
    {
        if (previous.has_value())
            setenv(name, previous->c_str(), 1);
        else
            unsetenv(name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};
} // namespace tormeldrizzek::testsupport
