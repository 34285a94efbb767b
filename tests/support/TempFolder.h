#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it. Made with
// mkdtemp, so test processes running side by side never share one.
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace tormeldrizzek::testsupport
{
inline juce::File makeUniqueTempFolder(const juce::String& prefix)
{
    auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getChildFile(prefix + "-XXXXXX")
                       .getFullPathName()
                       .toStdString();
    // Without a folder of its own a test would write beside other tests' files; stop instead.
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    return juce::File(pattern);
}

struct TempFolder
{
    explicit TempFolder(const juce::String& prefix = "td-test") : folder(makeUniqueTempFolder(prefix)) {}
    ~TempFolder() { folder.deleteRecursively(false); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    juce::File folder;
};
} // namespace tormeldrizzek::testsupport
