#pragma once
// A display for a test that needs real windows (an embedded plug-in view, the system's keyboard
// focus). On a machine without one the test starts a virtual display (Xvfb, which the set-up
// installs) for its own process, before the framework opens any window, and stops it after.
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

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
        // A number of its own, well away from :0, which the framework falls back to when DISPLAY
        // is not set: tests running beside this one without a display must not find it.
        const int first = 100 + static_cast<int>(getpid() % 800);
        for (int number = first; number < first + 20 && !started; ++number)
        {
            const juce::File socket("/tmp/.X11-unix/X" + juce::String(number));
            if (socket.exists() || juce::File("/tmp/.X" + juce::String(number) + "-lock").exists())
                continue;
            if (!server.start(juce::StringArray{ "Xvfb", ":" + juce::String(number), "-nolisten", "tcp", "-screen", "0",
                                                 "2600x1200x24" },
                              0))
                return;
            // Ready once its socket is there; a server that failed (another took the number) ends.
            for (int waited = 0; waited < 10000 && server.isRunning() && !socket.exists(); waited += 20)
                juce::Thread::sleep(20);
            displayNumber = number;
            if (!server.isRunning() || !socket.exists())
            {
                stopServer();
                continue;
            }
            setenv("DISPLAY", (":" + juce::String(number)).toRawUTF8(), 1);
            started = true;
        }
    }

    ~VirtualDisplay()
    {
        if (!started)
            return;
        unsetenv("DISPLAY");
        stopServer();
    }

    static bool available() { return std::getenv("DISPLAY") != nullptr; }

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

private:
    // The server is killed outright, so its lock and socket files are removed here.
    void stopServer()
    {
        server.kill();
        server.waitForProcessToFinish(5000);
        // unlink, since the framework's file removal does not take a socket for a file.
        unlink(("/tmp/.X" + juce::String(displayNumber) + "-lock").toRawUTF8());
        unlink(("/tmp/.X11-unix/X" + juce::String(displayNumber)).toRawUTF8());
    }

    juce::ChildProcess server;
    int displayNumber = -1;
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE(VirtualDisplay)
};
} // namespace tormeldrizzek::testsupport
