#pragma once
// Shared pieces of the in-process processor tests: an isolated settings folder, the fixture that
// stands on it, a capture of the diagnostic output, a counter of the host notices the processor
// sends (and, through NotePeak.h, a note rendered for its level).
#include "core/PluginProcessor.h"
#include "support/NotePeak.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace tormeldrizzek::testsupport
{
// Captures what is written to standard error (the framework's debug output on Linux).
class StderrCapture
{
public:
    StderrCapture()
    {
        std::fflush(stderr);
        saved = dup(2);
        file = std::tmpfile();
        dup2(fileno(file), 2);
    }
    ~StderrCapture()
    {
        finish();
        std::fclose(file);
    }
    std::string finish()
    {
        if (saved >= 0)
        {
            std::fflush(stderr);
            std::cerr.flush();
            dup2(saved, 2);
            close(saved);
            saved = -1;
            std::rewind(file);
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, file)) > 0)
                text.append(buf, n);
        }
        return text;
    }

private:
    int saved = -1;
    std::FILE* file = nullptr;
    std::string text;
};

// Sets a host parameter to a value in its own units, as automation does.
inline void setParameterValue(TormelDrizzekProcessor& processor, const char* id, float value)
{
    auto* param = processor.getParameterTree().getParameter(id);
    ASSERT_NE(param, nullptr) << id;
    param->setValueNotifyingHost(param->convertTo0to1(value));
}

// Points TD_SETTINGS_DIR (and TD_PRESETS_DIR) at fresh temporary folders for the test's life.
class IsolatedSettings
{
public:
    explicit IsolatedSettings(const juce::String& settingsXml = {})
    {
        dir = makeUniqueTempFolder("td-settings");
        dir.getChildFile("Presets").createDirectory();
        if (settingsXml.isNotEmpty())
            dir.getChildFile("settings.xml").replaceWithText(settingsXml);
        settingsDir.emplace("TD_SETTINGS_DIR", dir.getFullPathName());
        presetsDir.emplace("TD_PRESETS_DIR", dir.getChildFile("Presets").getFullPathName());
    }
    ~IsolatedSettings() { dir.deleteRecursively(); }
    juce::File dir;

private:
    std::optional<testsupport::ScopedEnvironment> settingsDir, presetsDir;
};

// What a test of the whole processor stands on: the framework running, and settings and presets
// folders of the test's own. `Base` is ::testing::TestWithParam<...> for a table of cases.
template <typename Base = ::testing::Test>
class ProcessorFixture : public Base
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;
    IsolatedSettings settings;
};

inline juce::String settingsWith(const juce::String& key, const juce::String& value)
{
    juce::XmlElement root("PROPERTIES");
    auto* v = root.createNewChildElement("VALUE");
    v->setAttribute("name", key);
    v->setAttribute("val", value);
    return root.toString();
}

// Counts the notices of a changed non-parameter state that reach the host.
struct NoticeCounter : juce::AudioProcessorListener
{
    explicit NoticeCounter(juce::AudioProcessor& p) : processor(p) { processor.addListener(this); }
    ~NoticeCounter() override { processor.removeListener(this); }
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++notices;
    }
    juce::AudioProcessor& processor;
    int notices = 0;
};
// Loads a sample and hands the finished analysis over, as the message loop would.
inline void loadSample(TormelDrizzekProcessor& p, const juce::File& file)
{
    juce::String error;
    ASSERT_TRUE(p.loadResynthesisFile(file, error)) << error;
    for (int i = 0; i < 2000 && p.getResynthesisStatus().state == ResynthesisState::analysing; ++i)
    {
        juce::Thread::sleep(5);
        p.getResynthesisManager().handleUpdateNowIfNeeded();
    }
    ASSERT_EQ(p.getResynthesisStatus().state, ResynthesisState::ready) << p.getResynthesisStatus().text;
}
} // namespace tormeldrizzek::testsupport
