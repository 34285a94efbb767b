#pragma once
// Shared set-up of the end-to-end tests: the framework's message thread for this process and a
// loaded instance of the built bundle.
#include "testhost/HostedInstrument.h"

#include <gtest/gtest.h>

namespace tormeldrizzek::testhost
{
inline juce::File builtBundle() { return juce::File (TD_VST3_BUNDLE); }

class HostTest : public ::testing::Test
{
protected:
    std::unique_ptr<HostedInstrument> loadInstrument (double rate = 48000.0, int block = 512)
    {
        juce::String error;
        auto host = HostedInstrument::load (builtBundle(), rate, block, error);
        EXPECT_NE (host, nullptr) << error;
        return host;
    }

    juce::ScopedJuceInitialiser_GUI framework;
};
} // namespace tormeldrizzek::testhost
