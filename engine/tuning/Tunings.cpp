/*
 * Reads Scala scale and keyboard-mapping texts into Scale and KeyboardMapping records and builds
 * from them the 512-entry frequency and scale-position tables of a Tuning. Both parsers walk the
 * text once through forEachLine as small state machines that skip '!' comment lines, take only the
 * first word of each other line, and throw a TuningError naming the line at the first fault. The
 * stream readers gather the whole stream, parse it, then keep it as rawText. Tuning::build checks
 * that scale and mapping agree, lays out cents per key from the middle note, anchors them at the
 * reference note's frequency, fills unmapped keys and refuses any entry that is not finite and
 * positive.
 */
#include "engine/tuning/Tunings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace Tunings
{

namespace
{
// Every piece of text below is a view into the text being read: a file of any size is read in
// one pass, and no line, word or trimmed copy of a line is ever made (a line may be megabytes).
std::string readAll(std::istream& input)
{
    std::string text;
    char buffer[1 << 16];
    // A partial final read sets failbit but still reports its byte count through gcount, so the
    // condition appends that tail before the loop stops; an empty stream gives an empty string.
    while (input.read(buffer, sizeof(buffer)) || input.gcount() > 0)
        text.append(buffer, static_cast<std::size_t>(input.gcount()));
    return text;
}

// Calls visit(line, number) for each line (1-based), split on line feeds, without the carriage
// returns of Windows line ends.
template <typename Visit>
void forEachLine(std::string_view text, Visit&& visit)
{
    std::size_t start = 0;
    int number = 1;
    // A text ending in a line feed yields no empty last line, since start then equals the size; an
    // empty text calls visit not at all, while blank lines in between are visited with their
    // numbers.
    while (start < text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Every trailing carriage return goes, so a line ending in "\r\r\n" also comes out bare.
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        visit(line, number++);
        start = end + 1;
    }
}

bool isSpace(char c)
{
    // Line feed is absent because lines are already split on it; carriage return is included so a
    // stray one at a line's start is trimmed as well.
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s)
{
    std::size_t a = 0;
    std::size_t b = s.size();
    while (a < b && isSpace(s[a]))
        ++a;
    while (b > a && isSpace(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

bool isComment(std::string_view line)
{
    const std::string_view t = trim(line);
    // A line is a comment only when its first non-space character is '!'; a blank line is not, and
    // each parser decides what a blank line means.
    return !t.empty() && t.front() == '!';
}

// The first whitespace-separated word; whatever follows it on the line is commentary.
std::string_view firstWord(std::string_view line)
{
    const std::string_view t = trim(line);
    std::size_t end = 0;
    while (end < t.size() && !isSpace(t[end]))
        ++end;
    return t.substr(0, end);
}

bool isUtf8Continuation(char c)
{
    // UTF-8 continuation bytes have the pattern 10xxxxxx, found by masking the top two bits and
    // comparing with 0x80.
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

// `text` whole when it is at most 2 x keep bytes long; otherwise its first and last `keep`
// bytes (never splitting a character) with "..." between them.
std::string shortenedInMiddle(std::string_view text, std::size_t keep)
{
    if (text.size() <= 2 * keep)
        return std::string(text);
    std::size_t headEnd = keep;
    // Moves the cut back to the first byte of the character that byte keep lies in: with keep 24
    // and a two-byte character over bytes 23 and 24, the head keeps bytes 0 to 22.
    while (headEnd > 0 && isUtf8Continuation(text[headEnd]))
        --headEnd;
    std::size_t tailStart = text.size() - keep;
    // Likewise the tail starts at a character's first byte, possibly keeping a few bytes fewer
    // than keep.
    while (tailStart < text.size() && isUtf8Continuation(text[tailStart]))
        ++tailStart;
    std::string out(text.substr(0, headEnd));
    out += "...";
    out.append(text.substr(tailStart));
    return out;
}

// A word as a sentence names it: a word of megabytes would make a sentence no line can show.
std::string shown(std::string_view word)
{
    // With 24 bytes kept at each end, a word of up to 48 bytes is shown whole and a longer one as
    // at most 51 bytes.
    return shortenedInMiddle(word, 24);
}

std::string quoted(std::string_view word)
{
    return "\"" + shown(word) + "\"";
}

std::string lineLabel(int number)
{
    return "Line " + std::to_string(number) + ": ";
}

// Parsed with from_chars so a host's locale cannot change the decimal point.
bool parseWholeNumber(std::string_view word, std::int64_t& value)
{
    const char* first = word.data();
    const char* last = word.data() + word.size();
    // A leading '+' is skipped because from_chars accepts only a minus sign; "+" alone leaves
    // nothing and is refused.
    if (first != last && *first == '+')
        ++first;
    if (first == last)
        return false;
    const auto result = std::from_chars(first, last, value);
    // Requiring ptr to reach the end refuses trailing text such as "12abc", and a set ec refuses
    // values beyond the 64-bit range.
    return result.ec == std::errc() && result.ptr == last;
}

bool parseDecimal(std::string_view word, double& value)
{
    const char* first = word.data();
    const char* last = word.data() + word.size();
    if (first != last && *first == '+')
        ++first;
    if (first == last)
        return false;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    // The isfinite check also refuses any non-finite value from_chars may produce, such as
    // infinity.
    return result.ec == std::errc() && result.ptr == last && std::isfinite(value);
}

bool parseInt(std::string_view word, int& value)
{
    std::int64_t wide = 0;
    // The accepted range ends at -2147483647, one above the lowest int; a value outside it is
    // refused rather than wrapped.
    if (!parseWholeNumber(word, wide) || wide < -2147483647LL || wide > 2147483647LL)
        return false;
    value = static_cast<int>(wide);
    return true;
}

Tone parseTone(std::string_view word, int lineNumber)
{
    Tone tone;
    tone.lineNumber = lineNumber;
    // Made only for a sentence: a scale may have a million pitches.
    const auto label = [lineNumber] { return lineLabel(lineNumber); };
    // Any '.' makes the word cents, so "700.0" and "-5.0" are cents while "3/2" and "2" are
    // ratios; cents may be zero or negative.
    if (word.find('.') != std::string_view::npos)
    {
        tone.kind = Tone::Kind::cents;
        if (!parseDecimal(word, tone.cents))
            throw TuningError(label() + quoted(word) + " is not a number of cents.");
        return tone;
    }

    tone.kind = Tone::Kind::ratio;
    const std::size_t slash = word.find('/');
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;
    if (slash != std::string_view::npos)
    {
        if (!parseWholeNumber(word.substr(0, slash), numerator)
            || !parseWholeNumber(word.substr(slash + 1), denominator))
            throw TuningError(label() + quoted(word) + " is not a ratio of two whole numbers.");
    }
    else if (!parseWholeNumber(word, numerator))
    {
        throw TuningError(
            label() + quoted(word)
            + " is not a pitch; write cents with a decimal point, a ratio such as 3/2 or a whole number.");
    }
    // A zero or negative part is refused before the logarithms, which would otherwise give
    // infinite or undefined cents.
    if (numerator <= 0 || denominator <= 0)
        throw TuningError(label() + "the ratio " + quoted(word) + " is not positive.");
    // Cents are 1200 x log2 of the ratio: 3/2 gives about 701.955 and the whole number 2
    // (denominator 1) gives 1200.
    tone.cents = 1200.0 * (std::log2(static_cast<double>(numerator)) - std::log2(static_cast<double>(denominator)));
    return tone;
}

int floorDiv(int a, int b)
{
    int q = a / b;
    // C++ division truncates toward zero, so a quotient with a remainder and operands of opposite
    // sign is lowered by one: floorDiv(-1, 12) is -1, not 0.
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

int floorMod(int a, int b)
{
    // For positive b the result lies in 0..b-1: floorMod(-1, 12) is 11.
    return a - floorDiv(a, b) * b;
}

// Indexed by the header field a mapping line fills, in the order the fields appear in the text.
const char* kbmFieldNames[] = { "map size",       "first MIDI note",     "last MIDI note",      "middle note",
                                "reference note", "reference frequency", "formal octave degree" };
constexpr int kbmHeaderFields = 7;

// The description is only ever shown, on one line: one of megabytes is kept by its start and
// its end. The scale's text, which the instrument stores, keeps it as the file gives it.
constexpr std::size_t descriptionBytesKept = 256;
} // namespace

Scale parseSCLData(std::string_view text)
{
    Scale scale;
    enum class Expect
    {
        description,
        count,
        pitches,
        done
    };
    // The states are passed in order; comment lines are skipped in each, and a blank line is taken
    // as the description where one is expected, refused where the count is expected, and skipped
    // after that.
    Expect expect = Expect::description;
    int lastLine = 0;
    forEachLine(text, [&](std::string_view line, int number) {
        lastLine = number;
        if (isComment(line))
            return;
        const std::string_view word = firstWord(line);
        switch (expect)
        {
            case Expect::description:
                // The first non-comment line is the description even when blank, in which case the
                // description is empty and the count must come next.
                scale.description = shortenedInMiddle(trim(line), descriptionBytesKept);
                expect = Expect::count;
                break;
            case Expect::count:
            {
                if (word.empty())
                    throw TuningError(lineLabel(number) + "the note count is missing.");
                if (!parseInt(word, scale.count))
                    throw TuningError(lineLabel(number) + "the note count " + quoted(word) + " is not a whole number.");
                if (scale.count < 1)
                    throw TuningError(lineLabel(number) + "the note count must be at least 1, not " + shown(word)
                                      + ".");
                {
                    // Room for the pitches at once, but never for more than the rest of the
                    // text can hold (two bytes a pitch): a count is only a claim.
                    const auto rest = text.size() - static_cast<std::size_t>(line.data() + line.size() - text.data());
                    // Example: a count of 1000000 with 9 bytes left after the count line reserves
                    // 5 entries, and push_back grows the vector past that if the pitches are
                    // really there.
                    scale.tones.reserve(std::min<std::size_t>(static_cast<std::size_t>(scale.count), rest / 2 + 1));
                }
                expect = Expect::pitches;
                break;
            }
            case Expect::pitches:
                // Only the first word is a pitch, so anything after it on the line is ignored.
                if (word.empty())
                    break;
                scale.tones.push_back(parseTone(word, number));
                if (static_cast<int>(scale.tones.size()) == scale.count)
                    expect = Expect::done;
                break;
            // After the last pitch, blank and comment lines may follow, but any other line is
            // refused.
            case Expect::done:
                if (!word.empty())
                    throw TuningError(lineLabel(number) + "there are more pitches than the note count of "
                                      + std::to_string(scale.count) + ".");
                break;
        }
    });

    // Still expecting a description means the text was empty or held only comment lines.
    if (expect == Expect::description)
        throw TuningError("The scale text has no description line and no pitches.");
    // lastLine counts comment lines too, so the sentence names the text's final line.
    if (expect == Expect::count)
        throw TuningError(lineLabel(lastLine) + "the scale text ends before its note count.");
    if (expect == Expect::pitches)
        throw TuningError(lineLabel(lastLine) + "the scale text ends after " + std::to_string(scale.tones.size())
                          + " of the " + std::to_string(scale.count) + " pitches its note count announces.");
    return scale;
}

KeyboardMapping parseKBMData(std::string_view text)
{
    KeyboardMapping mapping;
    int field = 0;
    int lastLine = 0;
    forEachLine(text, [&](std::string_view line, int number) {
        lastLine = number;
        if (isComment(line))
            return;
        const std::string_view word = firstWord(line);
        // Unlike a scale, a mapping skips blank lines everywhere, header included.
        if (word.empty())
            return;
        const auto label = [number] { return lineLabel(number); };

        // The first seven non-blank, non-comment lines fill the header fields in order; every
        // later one is a key.
        if (field < kbmHeaderFields)
        {
            const std::string name = kbmFieldNames[field];
            if (field == 5)
            {
                // Field 5 is the one decimal field, checked for a positive number and then for the
                // 1 Hz to 20 kHz range: 0.5 passes the first check and fails the second.
                if (!parseDecimal(word, mapping.tuningFrequency) || mapping.tuningFrequency <= 0.0)
                    throw TuningError(label() + "the " + name + " " + quoted(word)
                                      + " is not a positive number of Hz.");
                if (!(mapping.tuningFrequency >= lowestReferenceHz && mapping.tuningFrequency <= highestReferenceHz))
                    throw TuningError(label() + "the " + name + " " + shown(word) + " Hz lies outside 1 Hz to 20 kHz.");
            }
            else
            {
                int value = 0;
                if (!parseInt(word, value))
                    throw TuningError(label() + "the " + name + " " + quoted(word) + " is not a whole number.");
                // Fields 1 to 4 are notes and must lie in 0..127; the map size (0) and formal
                // octave degree (6) need only be non-negative.
                const bool isNote = field >= 1 && field <= 4;
                if (isNote && (value < 0 || value > 127))
                    throw TuningError(label() + "the " + name + " " + shown(word)
                                      + " is not a MIDI note from 0 to 127.");
                if (!isNote && value < 0)
                    throw TuningError(label() + "the " + name + " " + shown(word) + " is negative.");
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
            return;
        }

        // Checked before adding, so with map size 0 any key line is refused, and an extra key is
        // refused on its own line.
        if (static_cast<int>(mapping.keys.size()) >= mapping.count)
            throw TuningError(label() + "the mapping has more keys than its map size of "
                              + std::to_string(mapping.count) + ".");
        int degree = -1;
        // x or X marks an unmapped key, stored as -1; any other word must be a non-negative
        // degree.
        if (word != "x" && word != "X")
        {
            if (!parseInt(word, degree) || degree < 0)
                throw TuningError(label() + "the key " + quoted(word) + " is neither a scale degree nor x.");
        }
        mapping.keys.push_back(degree);
    });

    // Names the first header field still missing, such as "reference frequency" when only five
    // header lines were given.
    if (field < kbmHeaderFields)
        throw TuningError(lineLabel(lastLine) + "the mapping text ends before its " + kbmFieldNames[field] + ".");
    if (static_cast<int>(mapping.keys.size()) < mapping.count)
        throw TuningError(lineLabel(lastLine) + "the mapping text lists " + std::to_string(mapping.keys.size())
                          + " of the " + std::to_string(mapping.count) + " keys its map size announces.");
    return mapping;
}

Scale readSCLStream(std::istream& input)
{
    std::string text = readAll(input);
    // The text is parsed before it moves into rawText, so a throwing parse returns no scale and
    // rawText holds just the text that parsed.
    Scale scale = parseSCLData(text);
    scale.rawText = std::move(text);
    return scale;
}

KeyboardMapping readKBMStream(std::istream& input)
{
    std::string text = readAll(input);
    KeyboardMapping mapping = parseKBMData(text);
    mapping.rawText = std::move(text);
    return mapping;
}

Tuning::Tuning()
{
    scale.name = "12ed2";
    scale.description = "12 equal divisions of the octave";
    scale.count = 12;
    // Degrees 1 to 12 lie 100 cents apart, the twelfth at 1200 being the period; the default
    // mapping then maps keys linearly from middle note 60 and tunes note 60 to about 261.63 Hz.
    for (int i = 1; i <= 12; ++i)
    {
        Tone tone;
        tone.cents = 100.0 * i;
        scale.tones.push_back(tone);
    }
    build(false);
}

Tuning::Tuning(Scale s, KeyboardMapping m, bool allowTuningCenterOnUnmapped)
    : scale(std::move(s)),
      keyboardMapping(std::move(m))
{
    build(allowTuningCenterOnUnmapped);
}

void Tuning::build(bool allowTuningCenterOnUnmapped)
{
    const int n = scale.count;
    // These checks keep the arithmetic below in bounds: n of at least 1 keeps floorDiv and
    // floorMod from dividing by zero, and exactly map.count keys keeps every key lookup in range.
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
        // With tones at 100..1200 cents, degree -1 gives q -1 and r 11, so -1200 + 1100 = -100
        // cents; degree 12 gives q 1 and r 0, exactly one period.
        const int q = floorDiv(degree, n);
        const int r = floorMod(degree, n);
        return q * period + (r == 0 ? 0.0 : scale.tones[static_cast<std::size_t>(r - 1)].cents);
    };
    // 0 in the mapping makes the formal octave the scale's own period, n degrees up.
    const int formalOctave = map.octaveDegrees > 0 ? map.octaveDegrees : n;

    std::array<double, tableSize> cents{};
    for (int i = 0; i < tableSize; ++i)
    {
        // offset counts keys from the middle note: index 325 is note 69, and with middle note 60
        // its offset is 9.
        const int offset = i - noteOffset - map.middleNote;
        // With map size 0 each key plays the degree equal to its offset, one degree per key.
        if (map.count == 0)
        {
            cents[i] = centsOfDegree(offset);
            scalePositionTable[i] = floorMod(offset, n);
            continue;
        }
        // Each full pass through the map adds one formal octave: with 7 keys, offset -1 gives
        // repeat -1 and map entry 6.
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
        // Adding n after the remainder brings a negative position into 0..n-1, since % keeps the
        // sign of its left operand.
        scalePositionTable[i] = static_cast<int>(((position % n) + n) % n);
    }

    const int referenceIndex = map.tuningConstantNote + noteOffset;
    double referenceCents = cents[referenceIndex];
    if (scalePositionTable[referenceIndex] < 0)
    {
        if (!allowTuningCenterOnUnmapped)
            throw TuningError("The reference note " + std::to_string(map.tuningConstantNote)
                              + " of the keyboard mapping is not mapped to a scale degree.");
        // An allowed unmapped reference takes the cents its offset from the middle note would have
        // as a plain degree, since that key's own cents entry was left at 0.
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
            // The first mapped key also fills every unmapped key below it.
            if (lastMapped < 0)
                std::fill(frequencyTable.begin(), frequencyTable.begin() + i, frequencyTable[i]);
            lastMapped = i;
        }
        else if (lastMapped >= 0)
        {
            frequencyTable[i] = frequencyTable[lastMapped];
        }
    }
    // With no key mapped at all, the table falls back to twelve equal steps per octave around the
    // reference index, at the reference frequency.
    if (lastMapped < 0)
    {
        for (int i = 0; i < tableSize; ++i)
            frequencyTable[i] = map.tuningFrequency * std::exp2((i - referenceIndex) / 12.0) / midiNoteZeroHz;
    }

    for (double entry : frequencyTable)
    {
        // !(entry > 0.0) also catches NaN, which fails every comparison; cents that push exp2 to
        // infinity or down to zero are refused here.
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
    // Notes outside -256..255 clamp to the nearest end, so note 300 reads note 255's entry.
    return frequencyTable[static_cast<std::size_t>(std::clamp(note + noteOffset, 0, tableSize - 1))];
}

int Tuning::scalePositionForMidiNote(int note) const noexcept
{
    // The same clamp applies, so a note beyond the table reads the edge entry's position, which
    // may be negative.
    return scalePositionTable[static_cast<std::size_t>(std::clamp(note + noteOffset, 0, tableSize - 1))];
}

} // namespace Tunings
