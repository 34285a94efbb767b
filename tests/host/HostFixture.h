#pragma once
// Shared set-up of the end-to-end tests: the framework's message thread for this process and a
// loaded instance of the built bundle.
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"
#include "testhost/HostedInstrument.h"

#include <gtest/gtest.h>

namespace tormeldrizzek::testhost
{
inline juce::File builtBundle()
{
    return juce::File(TD_VST3_BUNDLE);
}

class HostTest : public ::testing::Test
{
protected:
    std::unique_ptr<HostedInstrument> loadInstrument(double rate = 48000.0, int block = 512)
    {
        juce::String error;
        auto host = HostedInstrument::load(builtBundle(), rate, block, error);
        EXPECT_NE(host, nullptr) << error;
        return host;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    // Settings and presets folders of the test's own: a default preset or a preset that the
    // machine's user keeps must not decide what a fresh instance holds.
    testsupport::TempFolder settings{ "td-host-settings" };
    testsupport::ScopedEnvironment settingsFolder{ "TD_SETTINGS_DIR", settings.folder.getFullPathName() };
    testsupport::ScopedEnvironment presetsFolder{ "TD_PRESETS_DIR",
                                                  settings.folder.getChildFile("Presets").getFullPathName() };
};
} // namespace tormeldrizzek::testhost
