#pragma once
// A display for a test that needs real windows (an embedded plug-in view, the system's keyboard
// focus). On a machine without one the test starts a virtual display (Xvfb, which the set-up
// installs) for its own process, before the framework opens any window, and stops it after.
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <dlfcn.h>

namespace tormeldrizzek::testsupport
{
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        ignoreXErrors();
        if (std::getenv("DISPLAY") != nullptr)
            return;
        if (!server.start(
                juce::StringArray{ "Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "2600x1200x24" },
                juce::ChildProcess::wantStdOut))
            return;
        // Xvfb writes its display's number once it takes clients; nothing when it failed.
        juce::String number;
        char c = 0;
        while (server.readProcessOutput(&c, 1) == 1 && c != '\n')
            number += c;
        if (number.isEmpty() || !number.containsOnly("0123456789"))
            return;
        setenv("DISPLAY", (":" + number).toRawUTF8(), 1);
        started = true;
    }

    ~VirtualDisplay()
    {
        if (!started)
            return;
        unsetenv("DISPLAY");
        server.kill();
    }

    static bool available() { return std::getenv("DISPLAY") != nullptr; }

private:
    // The framework reads window-manager properties that a display without a window manager
    // does not have; an application of its own, and a host, set a handler that lets those
    // requests fail quietly. A test is neither, and Xlib's default handler would end the process.
    static void ignoreXErrors()
    {
        using Handler = int (*)(void*, void*);
        using SetHandler = Handler (*)(Handler);
        if (auto* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
            if (auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetErrorHandler")))
                set([](void*, void*) { return 0; });
    }

    juce::ChildProcess server;
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE(VirtualDisplay)
};
} // namespace tormeldrizzek::testsupport
