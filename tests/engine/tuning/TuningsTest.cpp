/*
 * Exercises the readers for Scala scale and keyboard mapping text, and the Tuning built from a
 * scale and a mapping, by feeding text through string streams rather than files. The helpers scl
 * and kbm parse a string, mappingText writes a mapping header with chosen values, and errorOf
 * turns a thrown TuningError into its message. That lets a case search the message for the line
 * where the reader stopped and the fault it names. Tunings are checked by comparing note
 * frequencies with exact ratios to the frequency of note 60. The readers are also driven with
 * random text, megabyte lines and a million pitches.
 */
#include "engine/tuning/TuningManager.h"
#include "engine/tuning/Tunings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>

namespace
{
// Wraps the text in an input string stream for readSCLStream; any TuningError the reader throws
// reaches the caller unchanged, which errorOf relies on.
Tunings::Scale scl(const std::string& text)
{
    std::istringstream in(text);
    return Tunings::readSCLStream(in);
}

// The mapping counterpart of scl, reading through readKBMStream.
Tunings::KeyboardMapping kbm(const std::string& text)
{
    std::istringstream in(text);
    return Tunings::readKBMStream(in);
}

// A mapping text with the given header values and keys.
std::string mappingText(int size, int middle, int reference, double hz, int octaveDegree, const std::string& keys)
{
    std::ostringstream out;
    // Seventeen significant digits let a double frequency pass through text without rounding,
    // which the exact comparison on the ends of the reference range needs.
    out.precision(17);
    out << "! generated\n"
        << size << "\n0\n127\n"
        << middle << "\n"
        << reference << "\n"
        << hz << "\n"
        << octaveDegree << "\n"
        << keys;
    return out.str();
}

// Equals 440 · 2^(−9/12), the twelve-equal frequency of note 60 when note 69 is 440 Hz.
const double c60 = 261.6255653005986;

// Returns the message of a TuningError thrown by f, or "(no error)" when f returns, so a case that
// should fail shows up as a failed search rather than an escaped exception; other exception types
// still propagate.
std::string errorOf(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const Tunings::TuningError& e)
    {
        return e.what();
    }
    return "(no error)";
}
} // namespace

// The built-in texts must read as twelve equal steps with note 60 as both middle and reference
// note at c60. The Tuning built from them must match 440 · 2^((n − 69)/12) over the whole table,
// not only the MIDI range.
TEST(TuningsTest, BuiltInTwelveEqualGivesTheReferencePitches)
{
    const Tunings::Scale scale = scl(tormeldrizzek::TuningManager::builtInScaleText);
    EXPECT_EQ(scale.description, "12ed2");
    EXPECT_EQ(scale.count, 12);
    EXPECT_EQ(scale.rawText, tormeldrizzek::TuningManager::builtInScaleText);
    const Tunings::KeyboardMapping mapping = kbm(tormeldrizzek::TuningManager::builtInMappingText);
    // A map size of 0 means no key list; this is the mapping the other cases call linear, every
    // key stepping one degree from 60.
    EXPECT_EQ(mapping.count, 0);
    EXPECT_EQ(mapping.middleNote, 60);
    EXPECT_EQ(mapping.tuningConstantNote, 60);
    EXPECT_EQ(mapping.tuningFrequency, c60);
    EXPECT_EQ(mapping.rawText, tormeldrizzek::TuningManager::builtInMappingText);

    const Tunings::Tuning tuning(scale, mapping, false);
    for (int note = -256; note <= 255; ++note)
    {
        const double expected = 440.0 * std::exp2((note - 69) / 12.0);
        ASSERT_NEAR(tuning.frequencyForMidiNote(note), expected, expected * 1e-12) << note;
        // Adding 12 before the second modulo keeps the position in 0..11 below note 60: note 59
        // gives (−1 % 12 + 12) % 12 = 11, where % alone yields −1.
        ASSERT_EQ(tuning.scalePositionForMidiNote(note), ((note - 60) % 12 + 12) % 12);
    }
    // The table starts at note −256, so entry 316 is note 60; its entries are multiples of
    // midiNoteZeroHz, and multiplying back must give c60.
    EXPECT_NEAR(Tunings::midiNoteZeroHz * tuning.frequencyTable[60 + 256], c60, c60 * 1e-12);

    // The default-constructed tuning is the same twelve equal divisions.
    const Tunings::Tuning fallback;
    for (int note = 0; note < 128; ++note)
        EXPECT_NEAR(fallback.frequencyForMidiNote(note), tuning.frequencyForMidiNote(note), 1e-9);
}

// Each case lists notes with their expected ratio to note 60 under the built-in linear mapping.
// The just scale checks ratios with trailing words and Windows line ends: with seven degrees, note
// 67 is one period up (2) and note 59 is the last degree one period down, 15/8 ÷ 2 = 15/16.
TEST(TuningsTest, ReadsRealWorldScaleLayouts)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::string description;
        std::vector<std::pair<int, double>> notesAndRatiosToC; // under the linear mapping at 60
    };
    // One thirteenth of the 3/1 period in cents, about 146.3. Twelve multiples of it plus 3/1 give
    // thirteen degrees, so note 73 lands on 3, note 47 on 1/3 and note 86 on 9.
    const double bp = 1200.0 * std::log2(3.0) / 13.0;
    std::ostringstream bohlen;
    bohlen.precision(17);
    bohlen << "! bp.scl\n13 equal divisions of the tritave\n 13\n!\n";
    for (int i = 1; i <= 12; ++i)
        bohlen << std::fixed << bp * i << "\n";
    bohlen << "3/1\n";
    // In the third case, the blank line after the comment is the description and −50 cents is a
    // degree below the root, so note 63 sits at 2 · 2^(−50/1200). In the fourth, ".5" is half a
    // cent and the bare "2" reads as the ratio 2/1.
    const Case cases[] = {
        { "ratios, trailing text and Windows line ends",
          "! just.scl\r\n!\r\nJust major\r\n 7\r\n!\r\n 9/8   major second\r\n 5/4\r\n4/3\r\n3/2 "
          "fifth\r\n5/3\r\n15/8\r\n2\r\n",
          "Just major",
          { { 61, 9.0 / 8.0 },
            { 62, 5.0 / 4.0 },
            { 64, 1.5 },
            { 66, 15.0 / 8.0 },
            { 67, 2.0 },
            { 59, 15.0 / 16.0 },
            { 53, 0.5 } } },
        { "cents with a non-octave period",
          bohlen.str(),
          "13 equal divisions of the tritave",
          { { 61, std::exp2(bp / 1200.0) }, { 73, 3.0 }, { 47, 1.0 / 3.0 }, { 86, 9.0 } } },
        { "an empty description and negative cents",
          "! odd\n\n2\n-50.0\n1200.0\n",
          "",
          { { 61, std::exp2(-50.0 / 1200.0) }, { 62, 2.0 }, { 63, 2.0 * std::exp2(-50.0 / 1200.0) } } },
        { "a whole-number ratio and a pitch without leading zero",
          "x\n2\n.5 almost nothing\n2\n",
          "x",
          { { 61, std::exp2(0.5 / 1200.0) }, { 62, 2.0 } } },
    };
    // Parsed once and shared by every case: map size 0, note 60 at c60.
    const Tunings::KeyboardMapping linear = kbm(tormeldrizzek::TuningManager::builtInMappingText);
    for (const Case& c : cases)
    {
        // Names the case in any failure reported from this loop.
        SCOPED_TRACE(c.what);
        const Tunings::Scale scale = scl(c.text);
        EXPECT_EQ(scale.description, c.description);
        // rawText keeps the input exactly, carriage returns included, while the description loses
        // them.
        EXPECT_EQ(scale.rawText, c.text);
        const Tunings::Tuning tuning(scale, linear, false);
        // The mapping fixes note 60 at c60 whatever the scale.
        EXPECT_NEAR(tuning.frequencyForMidiNote(60), c60, c60 * 1e-12);
        for (const auto& [note, ratio] : c.notesAndRatiosToC)
            EXPECT_NEAR(tuning.frequencyForMidiNote(note), c60 * ratio, c60 * ratio * 1e-9) << note;
    }
}

// Each broken text must give a message holding both the line where the reader stopped and the
// named fault, ending with a full stop. Too few pitches are reported at the last pitch read, and
// too many at the first extra one. An empty expected part is found at position 0 of any message,
// so the last two cases check only that no description was found.
TEST(TuningsTest, RefusesBrokenScalesWithTheLineAndTheFault)
{
    struct Case
    {
        std::string text;
        std::string expectedParts[2];
    };
    const Case cases[] = {
        { "desc\n3\n100.0\n200.0\n", { "Line 4:", "2 of the 3 pitches" } },
        { "desc\n2\n100.0\n200.0\n300.0\n", { "Line 5:", "more pitches than the note count of 2" } },
        { "desc\n2\n0/1\n2/1\n", { "Line 3:", "ratio \"0/1\" is not positive" } },
        { "desc\n2\n-3/2\n2/1\n", { "Line 3:", "not positive" } },
        { "desc\n2\n3/0\n2/1\n", { "Line 3:", "not positive" } },
        { "desc\n2\n100.0\nfoo\n", { "Line 4:", "\"foo\" is not a pitch" } },
        { "desc\n2\n1.2.3\n2/1\n", { "Line 3:", "not a number of cents" } },
        { "desc\n2\n3/x\n2/1\n", { "Line 3:", "not a ratio of two whole numbers" } },
        { "! c\ndesc\ntwelve\n", { "Line 3:", "note count \"twelve\" is not a whole number" } },
        { "desc\n0\n", { "Line 2:", "at least 1" } },
        { "desc\n", { "Line 1:", "ends before its note count" } },
        { "", { "no description", "" } },
        { "! only comments\n!\n", { "no description", "" } },
    };
    for (const Case& c : cases)
    {
        // The parsed scale is discarded; only the thrown message matters.
        const std::string message = errorOf([&] { scl(c.text); });
        for (const auto& part : c.expectedParts)
            EXPECT_NE(message.find(part), std::string::npos) << "text: " << c.text << "\nmessage: " << message;
        EXPECT_EQ(message.back(), '.') << message;
    }
}

// Reference note 69 falls on key 9, which the keys map to degree 5 (5/3), so 440 Hz fixes degree 0
// at 440 ÷ 5/3 = 264 Hz. A formal octave degree of 7 makes the 12 keys span one 2/1 period, so
// note 72 is 2 and note 81 is 10/3.
TEST(TuningsTest, MappingsWithUnmappedKeysAndAFormalOctave)
{
    // Seven-note just scale on the white keys, A (note 69) fixed at 440 Hz.
    const Tunings::Scale scale = scl("just\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n");
    // Keys 0 to 11 of each 12-key cycle, where x leaves a key unmapped, so the mapped keys follow
    // the white keys from 60.
    const Tunings::KeyboardMapping mapping =
        kbm(mappingText(12, 60, 69, 440.0, 7, "0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n"));
    EXPECT_EQ(mapping.keys.size(), 12u);
    const Tunings::Tuning tuning(scale, mapping, false);
    // 264 Hz, the frequency of degree 0 and so of note 60.
    const double c = 440.0 / (5.0 / 3.0);
    const std::pair<int, double> expected[] = { { 60, 1.0 }, { 62, 9.0 / 8.0 }, { 64, 5.0 / 4.0 },  { 65, 4.0 / 3.0 },
                                                { 67, 1.5 }, { 69, 5.0 / 3.0 }, { 71, 15.0 / 8.0 }, { 72, 2.0 },
                                                { 48, 0.5 }, { 81, 10.0 / 3.0 } };
    for (const auto& [note, ratio] : expected)
    {
        EXPECT_NEAR(tuning.frequencyForMidiNote(note), c * ratio, c * ratio * 1e-12) << note;
        EXPECT_TRUE(tuning.isMidiNoteMapped(note)) << note;
    }
    // The black keys of one cycle, plus 73 and 49 one cycle either side of 61. Unmapped keys
    // report a negative scale position yet still give a finite positive frequency.
    for (int note : { 61, 63, 66, 68, 70, 73, 49 })
    {
        EXPECT_LT(tuning.scalePositionForMidiNote(note), 0) << note;
        EXPECT_TRUE(std::isfinite(tuning.frequencyForMidiNote(note)));
        EXPECT_GT(tuning.frequencyForMidiNote(note), 0.0);
    }
    // Notes 64 and 76 sit one cycle apart on the same key, so both map to degree 2.
    EXPECT_EQ(tuning.scalePositionForMidiNote(64), 2);
    EXPECT_EQ(tuning.scalePositionForMidiNote(76), 2);
}

TEST(TuningsTest, RefusesBrokenMappings)
{
    struct Case
    {
        std::string text;
        std::string expectedParts[2];
    };
    const Case cases[] = {
        { mappingText(12, 60, 60, 261.0, 12, "0\n1\n2\n"), { "Line 11:", "3 of the 12 keys" } },
        { mappingText(3, 60, 60, 261.0, 12, "0\nq\n2\n"), { "Line 10:", "key \"q\" is neither a scale degree nor x" } },
        { mappingText(2, 60, 60, 261.0, 12, "0\n1\n2\n"), { "Line 11:", "more keys than its map size of 2" } },
        { mappingText(0, 60, 60, -3.0, 12, ""), { "Line 7:", "not a positive number of Hz" } },
        // Frequencies no key can sound at are refused like any other fault, not played as silence.
        { "0\n0\n127\n60\n60\n1e300\n0\n", { "Line 6:", "reference frequency 1e300 Hz lies outside 1 Hz to 20 kHz" } },
        { "0\n0\n127\n60\n60\n0.5\n0\n", { "Line 6:", "0.5 Hz lies outside 1 Hz to 20 kHz" } },
        { "0\n0\n127\n60\n60\n20000.5\n0\n", { "Line 6:", "20000.5 Hz lies outside" } },
        { "0\n0\n127\n60\n60\n1e-300\n0\n", { "Line 6:", "1e-300 Hz lies outside" } },
        { mappingText(0, 60, 300, 261.0, 12, ""), { "Line 6:", "not a MIDI note" } },
        { mappingText(-1, 60, 60, 261.0, 12, ""), { "Line 2:", "map size -1 is negative" } },
        { "0\n0\n127\n60\n", { "Line 4:", "ends before its reference note" } },
    };
    for (const Case& c : cases)
    {
        const std::string message = errorOf([&] { kbm(c.text); });
        for (const auto& part : c.expectedParts)
            EXPECT_NE(message.find(part), std::string::npos) << "text: " << c.text << "\nmessage: " << message;
    }

    // The ends of the range are accepted.
    for (const double hz : { Tunings::lowestReferenceHz, Tunings::highestReferenceHz })
        EXPECT_EQ(kbm(mappingText(0, 60, 60, hz, 12, "")).tuningFrequency, hz);

    // A reference key that the mapping leaves out cannot fix the tuning.
    const Tunings::Scale scale = scl(tormeldrizzek::TuningManager::builtInScaleText);
    // Map size 2 with keys 0 and x leaves key 61 out, while the header makes 61 the reference
    // note. Parsing succeeds, and only building the Tuning throws.
    const Tunings::KeyboardMapping holey = kbm(mappingText(2, 60, 61, 277.0, 12, "0\nx\n"));
    const std::string message = errorOf([&] { Tunings::Tuning(scale, holey, false); });
    EXPECT_NE(message.find("reference note 61"), std::string::npos) << message;

    // A scale whose frequencies cannot be represented is refused rather than producing infinities.
    const Tunings::Scale huge = scl("huge\n1\n100000.0\n");
    const std::string overflow =
        errorOf([&] { Tunings::Tuning(huge, kbm(tormeldrizzek::TuningManager::builtInMappingText), false); });
    EXPECT_NE(overflow.find("too high or too low"), std::string::npos) << overflow;
}

// Draws 2000 texts of 0 to 79 characters from symbols the formats use, from a fixed seed so every
// run sees the same texts. Each must either parse into a Tuning whose whole table is finite and
// positive, or be refused with a message longer than ten characters. The same text also goes to
// the mapping reader, which may accept it.
TEST(TuningsTest, RandomTextEitherParsesOrIsRefusedWithASentence)
{
    std::mt19937 random(1234);
    const std::string alphabet = "0123456789./!x -\r\n\tab";
    const Tunings::KeyboardMapping linear = kbm(tormeldrizzek::TuningManager::builtInMappingText);
    for (int round = 0; round < 2000; ++round)
    {
        std::string text;
        const int length = static_cast<int>(random() % 80);
        for (int i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        try
        {
            const Tunings::Scale scale = scl(text);
            const Tunings::Tuning tuning(scale, linear, false);
            // ASSERT stops at the first bad entry rather than reporting every one.
            for (double entry : tuning.frequencyTable)
                ASSERT_TRUE(std::isfinite(entry) && entry > 0.0);
        }
        catch (const Tunings::TuningError& e)
        {
            EXPECT_GT(std::string(e.what()).size(), 10u);
        }
        try
        {
            kbm(text);
        }
        catch (const Tunings::TuningError& e)
        {
            EXPECT_GT(std::string(e.what()).size(), 10u);
        }
    }
}

// Files of megabytes in one line or in a million: the description is kept by its start and its
// end (whole characters), while the text the instrument stores stays the file's byte for byte;
// a word of megabytes in a sentence is named by its start and end; a million pitches read.
TEST(TuningsTest, MegabyteLinesAndMillionsOfLinesReadWithShortSentences)
{
    // Holds a multibyte character, as do the repeated words below, so a cut at an arbitrary byte
    // could split one.
    const std::string start = "Stretched \xc3\xa9tude ";
    std::string description = start;
    // Grows past 5 MiB (5 · 1024 · 1024 bytes) before "the end" is appended, so both the kept
    // start and the kept end can be checked.
    while (description.size() < 5 * 1024 * 1024)
        description += "nineteen \xe2\x82\xac ";
    description += "the end";
    const std::string text = "! huge.scl\n" + description + "\n1\n2/1\n";
    const Tunings::Scale scale = scl(text);
    EXPECT_EQ(scale.rawText, text);
    // The description keeps at most 600 bytes: its start, an ellipsis and its last words.
    EXPECT_LE(scale.description.size(), 600u);
    EXPECT_EQ(scale.description.rfind(start, 0), 0u) << scale.description.substr(0, 80);
    EXPECT_NE(scale.description.find("..."), std::string::npos);
    EXPECT_EQ(scale.description.substr(scale.description.size() - 7), "the end");
    // Cut between whole characters: every lead byte has all its continuation bytes.
    for (std::size_t i = 0; i < scale.description.size();)
    {
        const auto lead = static_cast<unsigned char>(scale.description[i]);
        // A UTF-8 lead byte gives the sequence length: below 0x80 one byte, 0xc0–0xdf two,
        // 0xe0–0xef three, 0xf0 and up four. A byte in 0x80–0xbf is a continuation and yields 0,
        // which fails the next check.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
        ASSERT_NE(length, 0u) << "a stray continuation byte at " << i;
        ASSERT_LE(i + length, scale.description.size());
        for (std::size_t k = 1; k < length; ++k)
            ASSERT_EQ(static_cast<unsigned char>(scale.description[i + k]) & 0xc0, 0x80) << "at " << i;
        i += length;
    }
    // A short description stays whole.
    EXPECT_EQ(scl("  Just a scale  \n1\n2/1\n").description, "Just a scale");

    // A 3 MiB word that error messages must shorten to its first and last characters.
    const std::string hugeWord(3 * 1024 * 1024, '7');
    struct Case
    {
        std::string text;
        std::string expectedParts[2];
    };
    // Messages stay within 200 bytes, begin with the line and the start of the word, then carry
    // its end and the fault.
    const Case cases[] = {
        { "desc\n1\n" + hugeWord + "/x\n", { "Line 3: \"7777", "7/x\" is not a ratio of two whole numbers." } },
        { "desc\n" + hugeWord + "x\n", { "Line 2: the note count \"7777", "77x\" is not a whole number." } },
        { "desc\n1\n0." + hugeWord + ".\n", { "Line 3: \"0.77", "7.\" is not a number of cents." } },
    };
    for (const Case& c : cases)
    {
        const std::string message = errorOf([&] { scl(c.text); });
        EXPECT_LE(message.size(), 200u);
        EXPECT_EQ(message.rfind(c.expectedParts[0], 0), 0u) << message;
        EXPECT_NE(message.find(c.expectedParts[1]), std::string::npos) << message;
    }
    const std::string mappingMessage = errorOf([&] { kbm("0\n0\n127\n60\n60\n261.6\n" + hugeWord + "x\n"); });
    EXPECT_LE(mappingMessage.size(), 200u);
    EXPECT_EQ(mappingMessage.rfind("Line 7: the formal octave degree \"7777", 0), 0u) << mappingMessage;
    EXPECT_NE(mappingMessage.find("77x\" is not a whole number."), std::string::npos) << mappingMessage;

    std::string many = "! many\nMany notes\n1000000\n";
    for (int i = 1; i < 1000000; ++i)
        many += "100.0\n";
    many += "2/1\n";
    const Tunings::Scale manyNotes = scl(many);
    EXPECT_EQ(manyNotes.tones.size(), 1000000u);
    EXPECT_DOUBLE_EQ(manyNotes.tones.back().cents, 1200.0);
    EXPECT_EQ(manyNotes.tones.back().lineNumber, 1000003);
}
