// File names that once crashed the pitch-hint fuzzer, and the rule they led to: a name that is
// not well-formed UTF-8 gives no hint, while well-formed names with any characters still do.
#include "resynthesis/ResynthesisPitchHint.h"

#include <gtest/gtest.h>

using namespace tormeldrizzek;

namespace
{
juce::String fromBytes(const char* bytes, int size)
{
    return juce::String::fromUTF8(bytes, size);
}
} // namespace

TEST(ResynthesisPitchHintFuzzRegression, KeptInputsGiveNoHint)
{
    const juce::File folder(juce::String(TD_TEST_FIXTURES_DIR) + "/fuzz/pitchhint");
    const auto inputs = folder.findChildFiles(juce::File::findFiles, false);
    ASSERT_FALSE(inputs.isEmpty());
    for (const auto& file : inputs)
    {
        juce::MemoryBlock data;
        ASSERT_TRUE(file.loadFileAsData(data));
        const auto hint = pitchHintFromName(fromBytes(static_cast<const char*>(data.getData()), (int) data.getSize()));
        EXPECT_FALSE(hint.found) << file.getFileName();
        EXPECT_EQ(hint.midiNote, -1);
        EXPECT_EQ(hint.hz, 0.0);
    }
}

TEST(ResynthesisPitchHintFuzzRegression, OnlyMalformedNamesLoseTheirHint)
{
    struct Case
    {
        const char* bytes;
        int midiNote; // -1: no hint
    };
    const Case cases[] = {
        { "Cello C3.wav", 48 },
        { "Cello \xC3\x9C\xC3\x9C C3.wav", 48 }, // two-byte characters
        { "\xE6\xB3\xA2 A4.wav", 69 },           // a three-byte character
        { "\xF0\x9F\x8E\xB5 110Hz.wav", 45 },    // a four-byte character
        { "Cello C3 \xF4.wav", -1 },             // a lead byte whose continuation is missing
        { "Cello C3 \xE1"
          "A.wav",
          -1 },                                // a lead byte followed by a plain letter
        { "Cello C3\xE1", -1 },                // a lead byte at the very end
        { "Cello \x80 C3.wav", -1 },           // a stray continuation byte
        { "\xC0\xAF C3.wav", -1 },             // an overlong form
        { "\xF8\x88\x80\x80\x80 C3.wav", -1 }, // a five-byte form
    };
    for (const auto& c : cases)
    {
        const auto hint = pitchHintFromName(fromBytes(c.bytes, (int) std::strlen(c.bytes)));
        EXPECT_EQ(hint.found, c.midiNote >= 0) << c.bytes;
        EXPECT_EQ(hint.midiNote, c.midiNote) << c.bytes;
    }
}
