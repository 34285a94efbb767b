#include "engine/tuning/Tunings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace Tunings
{

namespace
{
struct Line
{
    std::string text; // without its line end
    int number = 0;   // 1-based
};

std::string readAll(std::istream& input)
{
    return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

// Splits on line feeds and drops the carriage return of Windows line ends.
std::vector<Line> splitLines(const std::string& text)
{
    std::vector<Line> lines;
    std::size_t start = 0;
    int number = 1;
    while (start < text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back({ std::move(line), number++ });
        start = end + 1;
    }
    return lines;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string trim(const std::string& s)
{
    std::size_t a = 0;
    std::size_t b = s.size();
    while (a < b && isSpace(s[a]))
        ++a;
    while (b > a && isSpace(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

bool isComment(const std::string& line)
{
    const std::string t = trim(line);
    return !t.empty() && t.front() == '!';
}

// The first whitespace-separated word; whatever follows it on the line is commentary.
std::string firstWord(const std::string& line)
{
    const std::string t = trim(line);
    std::size_t end = 0;
    while (end < t.size() && !isSpace(t[end]))
        ++end;
    return t.substr(0, end);
}

std::string lineLabel(int number)
{
    return "Line " + std::to_string(number) + ": ";
}

// Parsed with from_chars so a host's locale cannot change the decimal point.
bool parseWholeNumber(const std::string& word, std::int64_t& value)
{
    const char* first = word.data();
    const char* last = word.data() + word.size();
    if (first != last && *first == '+')
        ++first;
    if (first == last)
        return false;
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc() && result.ptr == last;
}

bool parseDecimal(const std::string& word, double& value)
{
    const char* first = word.data();
    const char* last = word.data() + word.size();
    if (first != last && *first == '+')
        ++first;
    if (first == last)
        return false;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    return result.ec == std::errc() && result.ptr == last && std::isfinite(value);
}

bool parseInt(const std::string& word, int& value)
{
    std::int64_t wide = 0;
    if (!parseWholeNumber(word, wide) || wide < -2147483647LL || wide > 2147483647LL)
        return false;
    value = static_cast<int>(wide);
    return true;
}

Tone parseTone(const std::string& word, int lineNumber)
{
    Tone tone;
    tone.text = word;
    tone.lineNumber = lineNumber;
    const std::string label = lineLabel(lineNumber);
    if (word.find('.') != std::string::npos)
    {
        tone.kind = Tone::Kind::cents;
        if (!parseDecimal(word, tone.cents))
            throw TuningError(label + "\"" + word + "\" is not a number of cents.");
        return tone;
    }

    tone.kind = Tone::Kind::ratio;
    const std::size_t slash = word.find('/');
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;
    if (slash != std::string::npos)
    {
        if (!parseWholeNumber(word.substr(0, slash), numerator)
            || !parseWholeNumber(word.substr(slash + 1), denominator))
            throw TuningError(label + "\"" + word + "\" is not a ratio of two whole numbers.");
    }
    else if (!parseWholeNumber(word, numerator))
    {
        throw TuningError(
            label + "\"" + word
            + "\" is not a pitch; write cents with a decimal point, a ratio such as 3/2 or a whole number.");
    }
    if (numerator <= 0 || denominator <= 0)
        throw TuningError(label + "the ratio \"" + word + "\" is not positive.");
    tone.numerator = numerator;
    tone.denominator = denominator;
    tone.cents = 1200.0 * (std::log2(static_cast<double>(numerator)) - std::log2(static_cast<double>(denominator)));
    return tone;
}

int floorDiv(int a, int b)
{
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

int floorMod(int a, int b)
{
    return a - floorDiv(a, b) * b;
}

const char* kbmFieldNames[] = { "map size",       "first MIDI note",     "last MIDI note",      "middle note",
                                "reference note", "reference frequency", "formal octave degree" };
constexpr int kbmHeaderFields = 7;
} // namespace

Scale readSCLStream(std::istream& input)
{
    Scale scale;
    scale.rawText = readAll(input);
    const std::vector<Line> lines = splitLines(scale.rawText);

    enum class Expect
    {
        description,
        count,
        pitches,
        done
    };
    Expect expect = Expect::description;
    int lastLine = 0;
    for (const Line& line : lines)
    {
        lastLine = line.number;
        if (isComment(line.text))
            continue;
        const std::string word = firstWord(line.text);
        switch (expect)
        {
            case Expect::description:
                scale.description = trim(line.text);
                expect = Expect::count;
                break;
            case Expect::count:
            {
                if (word.empty())
                    throw TuningError(lineLabel(line.number) + "the note count is missing.");
                if (!parseInt(word, scale.count))
                    throw TuningError(lineLabel(line.number) + "the note count \"" + word
                                      + "\" is not a whole number.");
                if (scale.count < 1)
                    throw TuningError(lineLabel(line.number) + "the note count must be at least 1, not " + word + ".");
                expect = Expect::pitches;
                break;
            }
            case Expect::pitches:
                if (word.empty())
                    break;
                scale.tones.push_back(parseTone(word, line.number));
                if (static_cast<int>(scale.tones.size()) == scale.count)
                    expect = Expect::done;
                break;
            case Expect::done:
                if (!word.empty())
                    throw TuningError(lineLabel(line.number) + "there are more pitches than the note count of "
                                      + std::to_string(scale.count) + ".");
                break;
        }
    }

    if (expect == Expect::description)
        throw TuningError("The scale text has no description line and no pitches.");
    if (expect == Expect::count)
        throw TuningError(lineLabel(lastLine) + "the scale text ends before its note count.");
    if (expect == Expect::pitches)
        throw TuningError(lineLabel(lastLine) + "the scale text ends after " + std::to_string(scale.tones.size())
                          + " of the " + std::to_string(scale.count) + " pitches its note count announces.");
    return scale;
}

KeyboardMapping readKBMStream(std::istream& input)
{
    KeyboardMapping mapping;
    mapping.rawText = readAll(input);
    const std::vector<Line> lines = splitLines(mapping.rawText);

    int field = 0;
    int lastLine = 0;
    for (const Line& line : lines)
    {
        lastLine = line.number;
        if (isComment(line.text))
            continue;
        const std::string word = firstWord(line.text);
        if (word.empty())
            continue;
        const std::string label = lineLabel(line.number);

        if (field < kbmHeaderFields)
        {
            const std::string name = kbmFieldNames[field];
            if (field == 5)
            {
                if (!parseDecimal(word, mapping.tuningFrequency) || mapping.tuningFrequency <= 0.0)
                    throw TuningError(label + "the " + name + " \"" + word + "\" is not a positive number of Hz.");
                if (!(mapping.tuningFrequency >= lowestReferenceHz && mapping.tuningFrequency <= highestReferenceHz))
                    throw TuningError(label + "the " + name + " " + word + " Hz lies outside 1 Hz to 20 kHz.");
            }
            else
            {
                int value = 0;
                if (!parseInt(word, value))
                    throw TuningError(label + "the " + name + " \"" + word + "\" is not a whole number.");
                const bool isNote = field >= 1 && field <= 4;
                if (isNote && (value < 0 || value > 127))
                    throw TuningError(label + "the " + name + " " + word + " is not a MIDI note from 0 to 127.");
                if (!isNote && value < 0)
                    throw TuningError(label + "the " + name + " " + word + " is negative.");
                switch (field)
                {
                    case 0:
                        mapping.count = value;
                        break;
                    case 1:
                        mapping.firstMidi = value;
                        break;
                    case 2:
                        mapping.lastMidi = value;
                        break;
                    case 3:
                        mapping.middleNote = value;
                        break;
                    case 4:
                        mapping.tuningConstantNote = value;
                        break;
                    default:
                        mapping.octaveDegrees = value;
                        break;
                }
            }
            ++field;
            continue;
        }

        if (static_cast<int>(mapping.keys.size()) >= mapping.count)
            throw TuningError(label + "the mapping has more keys than its map size of " + std::to_string(mapping.count)
                              + ".");
        int degree = -1;
        if (word != "x" && word != "X")
        {
            if (!parseInt(word, degree) || degree < 0)
                throw TuningError(label + "the key \"" + word + "\" is neither a scale degree nor x.");
        }
        mapping.keys.push_back(degree);
    }

    if (field < kbmHeaderFields)
        throw TuningError(lineLabel(lastLine) + "the mapping text ends before its " + kbmFieldNames[field] + ".");
    if (static_cast<int>(mapping.keys.size()) < mapping.count)
        throw TuningError(lineLabel(lastLine) + "the mapping text lists " + std::to_string(mapping.keys.size())
                          + " of the " + std::to_string(mapping.count) + " keys its map size announces.");
    return mapping;
}

Tuning::Tuning()
{
    scale.name = "12ed2";
    scale.description = "12 equal divisions of the octave";
    scale.count = 12;
    for (int i = 1; i <= 12; ++i)
    {
        Tone tone;
        tone.cents = 100.0 * i;
        tone.text = std::to_string(100 * i) + ".0";
        scale.tones.push_back(tone);
    }
    build(false);
}

Tuning::Tuning(const Scale& s, const KeyboardMapping& m, bool allowTuningCenterOnUnmapped)
    : scale(s),
      keyboardMapping(m)
{
    build(allowTuningCenterOnUnmapped);
}

void Tuning::build(bool allowTuningCenterOnUnmapped)
{
    const int n = scale.count;
    if (n < 1 || static_cast<int>(scale.tones.size()) != n)
        throw TuningError("The scale has " + std::to_string(scale.tones.size()) + " pitches but a note count of "
                          + std::to_string(n) + ".");
    const KeyboardMapping& map = keyboardMapping;
    if (map.count < 0 || static_cast<int>(map.keys.size()) != map.count)
        throw TuningError("The keyboard mapping lists " + std::to_string(map.keys.size()) + " keys but a map size of "
                          + std::to_string(map.count) + ".");
    if (!(map.tuningFrequency > 0.0) || !std::isfinite(map.tuningFrequency))
        throw TuningError("The keyboard mapping's reference frequency is not a positive number.");

    const double period = scale.tones.back().cents;
    // Cents of any scale degree, repeating the scale at its period (which need not be 1200).
    auto centsOfDegree = [&](int degree) {
        const int q = floorDiv(degree, n);
        const int r = floorMod(degree, n);
        return q * period + (r == 0 ? 0.0 : scale.tones[static_cast<std::size_t>(r - 1)].cents);
    };
    const int formalOctave = map.octaveDegrees > 0 ? map.octaveDegrees : n;

    std::array<double, tableSize> cents{};
    for (int i = 0; i < tableSize; ++i)
    {
        const int offset = i - noteOffset - map.middleNote;
        if (map.count == 0)
        {
            cents[i] = centsOfDegree(offset);
            scalePositionTable[i] = floorMod(offset, n);
            continue;
        }
        const int repeat = floorDiv(offset, map.count);
        const int degree = map.keys[static_cast<std::size_t>(floorMod(offset, map.count))];
        if (degree < 0)
        {
            scalePositionTable[i] = -1;
            continue;
        }
        cents[i] = repeat * centsOfDegree(formalOctave) + centsOfDegree(degree);
        // 64-bit: a file may give a degree or formal octave near the int limit.
        const std::int64_t position =
            static_cast<std::int64_t>(degree) + static_cast<std::int64_t>(repeat) * formalOctave;
        scalePositionTable[i] = static_cast<int>(((position % n) + n) % n);
    }

    const int referenceIndex = map.tuningConstantNote + noteOffset;
    double referenceCents = cents[referenceIndex];
    if (scalePositionTable[referenceIndex] < 0)
    {
        if (!allowTuningCenterOnUnmapped)
            throw TuningError("The reference note " + std::to_string(map.tuningConstantNote)
                              + " of the keyboard mapping is not mapped to a scale degree.");
        referenceCents = centsOfDegree(map.tuningConstantNote - map.middleNote);
    }

    for (int i = 0; i < tableSize; ++i)
    {
        if (scalePositionTable[i] >= 0)
            frequencyTable[i] = map.tuningFrequency * std::exp2((cents[i] - referenceCents) / 1200.0) / midiNoteZeroHz;
    }
    // An unmapped key is never played as a note, but it still gets a usable value: that of the
    // nearest mapped key below it (above it at the bottom of the table).
    int lastMapped = -1;
    for (int i = 0; i < tableSize; ++i)
    {
        if (scalePositionTable[i] >= 0)
        {
            if (lastMapped < 0)
                std::fill(frequencyTable.begin(), frequencyTable.begin() + i, frequencyTable[i]);
            lastMapped = i;
        }
        else if (lastMapped >= 0)
        {
            frequencyTable[i] = frequencyTable[lastMapped];
        }
    }
    if (lastMapped < 0)
    {
        for (int i = 0; i < tableSize; ++i)
            frequencyTable[i] = map.tuningFrequency * std::exp2((i - referenceIndex) / 12.0) / midiNoteZeroHz;
    }

    for (double entry : frequencyTable)
    {
        if (!(entry > 0.0) || !std::isfinite(entry))
            throw TuningError("The scale and mapping give frequencies too high or too low to play.");
    }
}

double Tuning::frequencyForMidiNote(int note) const noexcept
{
    return midiNoteZeroHz * frequencyForMidiNoteScaledByMidi0(note);
}

double Tuning::frequencyForMidiNoteScaledByMidi0(int note) const noexcept
{
    return frequencyTable[static_cast<std::size_t>(std::clamp(note + noteOffset, 0, tableSize - 1))];
}

int Tuning::scalePositionForMidiNote(int note) const noexcept
{
    return scalePositionTable[static_cast<std::size_t>(std::clamp(note + noteOffset, 0, tableSize - 1))];
}

} // namespace Tunings
