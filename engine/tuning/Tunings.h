#pragma once
// Reading of Scala scale (.scl) and keyboard-mapping (.kbm) texts and the tuning tables built
// from them. Plain C++ with no framework types, so the engine and its tests use it directly.
// Bad input is refused with a TuningError whose text is one readable sentence naming the line.

#include <array>
#include <cstdint>
#include <exception>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace Tunings
{

// Frequency of MIDI note 0 in twelve equal divisions with A4 = 440 Hz; the frequency table of
// a Tuning holds multiples of it.
constexpr double midiNoteZeroHz = 8.17579891564371;

// A keyboard mapping's reference frequency must lie where notes can sound: below 1 Hz or above
// 20 kHz every key of an ordinary scale lands outside hearing (or outside the numbers) and the
// instrument would play silence without a word.
constexpr double lowestReferenceHz = 1.0;
constexpr double highestReferenceHz = 20000.0;

class TuningError : public std::exception
{
public:
    explicit TuningError(std::string sentence) : message(std::move(sentence)) {}
    const char* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

// One pitch line of a scale: cents (written with a ".") or a ratio ("a/b" or a whole number),
// kept as its cents. Small, so that a scale of a million pitches stays a few megabytes.
struct Tone
{
    enum class Kind
    {
        cents,
        ratio
    };
    Kind kind = Kind::cents;
    int lineNumber = 0;
    double cents = 0.0;
};

struct Scale
{
    std::string name;
    std::string description; // at most a few hundred bytes: a longer one keeps its start and end
    std::string rawText;
    int count = 0;
    std::vector<Tone> tones; // degrees 1..count; the last one is the period
};

struct KeyboardMapping
{
    int count = 0; // map size; 0 maps keys linearly onto scale degrees
    int firstMidi = 0;
    int lastMidi = 127;
    int middleNote = 60;
    int tuningConstantNote = 60;
    double tuningFrequency = 261.6255653005986;
    int octaveDegrees = 0; // scale degree of the formal octave; 0 means the scale's period
    std::vector<int> keys; // scale degree per map entry, -1 for an unmapped key ('x')
    std::string name;
    std::string rawText;
};

// Throws TuningError (line number and what is wrong) on bad input.
Scale readSCLStream(std::istream& input);
KeyboardMapping readKBMStream(std::istream& input);
// The same for a text in memory, read in place (rawText stays empty): time and memory grow
// with the text's length alone, whatever its lines hold.
Scale parseSCLData(std::string_view text);
KeyboardMapping parseKBMData(std::string_view text);

class Tuning
{
public:
    static constexpr int tableSize = 512; // notes -256..255
    static constexpr int noteOffset = 256;

    // Twelve equal divisions of the octave, note 60 at 261.6255653005986 Hz.
    Tuning();
    // Throws TuningError when the mapping's reference key is unmapped (unless allowed) or
    // when the scale gives frequencies that are not finite and positive.
    Tuning(Scale scale, KeyboardMapping mapping, bool allowTuningCenterOnUnmapped = false);

    // Hz for a note -256..255 (clamped).
    double frequencyForMidiNote(int note) const noexcept;
    // The same as a multiple of midiNoteZeroHz.
    double frequencyForMidiNoteScaledByMidi0(int note) const noexcept;
    // Scale degree the key plays (0..count-1), negative when the mapping leaves it out.
    int scalePositionForMidiNote(int note) const noexcept;
    bool isMidiNoteMapped(int note) const noexcept { return scalePositionForMidiNote(note) >= 0; }

    Scale scale;
    KeyboardMapping keyboardMapping;
    std::array<double, tableSize> frequencyTable{};  // index note + 256, multiples of midiNoteZeroHz
    std::array<int, tableSize> scalePositionTable{}; // index note + 256, negative = unmapped

private:
    void build(bool allowTuningCenterOnUnmapped);
};

} // namespace Tunings
