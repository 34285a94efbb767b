#pragma once
// Reads a VST3 module's factory directly through the SDK interfaces, so tests can check the
// exact class ids, names, flags and categories a host sees.
#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

namespace tormeldrizzek::testhost
{
struct FactoryClass
{
    std::array<std::uint8_t, 16> cid{};
    juce::String category, name, subCategories, vendor, version, sdkVersion;
    std::uint32_t classFlags = 0;
    std::int32_t cardinality = 0;
};

struct FactoryInfo
{
    juce::String vendor, url, email;
    std::int32_t flags = 0;
    std::vector<FactoryClass> classes;
};

// The module file inside a Linux bundle: Contents/x86_64-linux/<name>.so
juce::File moduleFileInBundle(const juce::File& bundle);

// Loads the module, reads its factory, and unloads it. False with error set
// when anything is missing.
bool readFactoryInfo(const juce::File& bundle, FactoryInfo& info, juce::String& error);

// Four 32-bit words, big-endian, as hex: "ABCDEF019182FAEB484C564B54647A6B".
juce::String cidToHex(const std::array<std::uint8_t, 16>& cid);
} // namespace tormeldrizzek::testhost
