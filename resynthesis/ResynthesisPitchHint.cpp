#include "resynthesis/ResynthesisPitchHint.h"

#include "base/WellFormedUtf8.h"
#include "resynthesis/ResynthesisLimits.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace tormeldrizzek
{
namespace
{
constexpr int digitLimit = 100000;

// The stem's characters decoded once: the framework's string finds its i-th character by walking
// the UTF-8 from the start, which made the scan quadratic in the name's length.
class Text
{
public:
    explicit Text(const juce::String& s)
    {
        chars.reserve((size_t) s.length());
        for (auto p = s.getCharPointer(); !p.isEmpty();)
            chars.push_back(p.getAndAdvance());
    }

    int length() const noexcept { return (int) chars.size(); }
    juce::juce_wchar operator[](int i) const noexcept { return chars[(size_t) i]; }

private:
    std::vector<juce::juce_wchar> chars;
};

bool isDigit(juce::juce_wchar c) noexcept
{
    return c >= '0' && c <= '9';
}
bool isLetterOrDigit(juce::juce_wchar c) noexcept
{
    return isDigit(c) || juce::CharacterFunctions::isLetter(c);
}

int pitchClassOfLetter(juce::juce_wchar c) noexcept
{
    switch (juce::CharacterFunctions::toUpperCase(c))
    {
        case 'C':
            return 0;
        case 'D':
            return 2;
        case 'E':
            return 4;
        case 'F':
            return 5;
        case 'G':
            return 7;
        case 'A':
            return 9;
        case 'B':
            return 11;
        default:
            return -1;
    }
}

// Reads ASCII digits from `pos`, saturating at the limit so that long runs cannot overflow.
int readDigits(const Text& text, int& pos)
{
    int value = 0;
    while (pos < text.length() && isDigit(text[pos]))
    {
        value = std::min(digitLimit, value * 10 + (int) (text[pos] - '0'));
        ++pos;
    }
    return value;
}

juce::String stemOf(const juce::String& name)
{
    const int cut = std::max(name.lastIndexOfChar('\\'), name.lastIndexOfChar('/'));
    juce::String rest = name.substring(cut + 1);
    const int dot = rest.lastIndexOfChar('.');
    if (dot > 0)
        rest = rest.substring(0, dot);
    return rest;
}

// The running state of one scan: the agreed pitch class and the first pitched token.
struct Scan
{
    int agreedClass = -1;
    bool disagreed = false;
    bool pitched = false;
    int midiNote = -1;
    double hz = 0.0;

    void compareClass(int pitchClass)
    {
        if (agreedClass < 0)
            agreedClass = pitchClass;
        else if (agreedClass != pitchClass)
            disagreed = true;
    }

    void pitch(int note, double frequency)
    {
        if (pitched)
            return;
        pitched = true;
        midiNote = note;
        hz = frequency;
    }
};

void scanNoteToken(const Text& text, int start, Scan& scan)
{
    const int length = text.length();
    int pitchClass = pitchClassOfLetter(text[start]);
    int pos = start + 1;
    if (pos < length && text[pos] == '#')
    {
        pitchClass = (pitchClass + 1) % 12;
        ++pos;
    }
    else if (pos < length && text[pos] == 'b')
    {
        pitchClass = (pitchClass + 11) % 12;
        ++pos;
    }

    bool hasOctave = false;
    int octave = 0;
    if (pos + 1 < length && (text[pos] == '+' || text[pos] == '-') && isDigit(text[pos + 1]))
    {
        const bool negative = text[pos] == '-';
        ++pos;
        octave = readDigits(text, pos) * (negative ? -1 : 1);
        hasOctave = true;
    }
    else if (pos < length && isDigit(text[pos]))
    {
        octave = readDigits(text, pos);
        hasOctave = true;
    }

    if (pos < length && (isLetterOrDigit(text[pos]) || text[pos] == '#'))
        return;

    if (!hasOctave)
    {
        scan.compareClass(pitchClass);
        return;
    }
    const int note = pitchClass + 12 * octave + 12;
    if (note < 0 || note > 127)
        return;
    scan.compareClass(pitchClass);
    scan.pitch(note, 440.0 * std::exp2((note - 69) / 12.0));
}

void scanHzToken(const Text& text, int start, Scan& scan)
{
    const int length = text.length();
    int pos = start;
    const int value = readDigits(text, pos);
    if (pos + 1 >= length || juce::CharacterFunctions::toLowerCase(text[pos]) != 'h'
        || juce::CharacterFunctions::toLowerCase(text[pos + 1]) != 'z')
        return;
    pos += 2;
    if (pos < length && isLetterOrDigit(text[pos]))
        return;
    if (value < resynthesisLowestRootHz || value > resynthesisHighestRootHz)
        return;
    const int note = (int) std::lround(12.0 * std::log2(value / 440.0) + 69.0);
    scan.compareClass(note % 12);
    scan.pitch(note, (double) value);
}
} // namespace

PitchHint pitchHintFromName(const juce::String& name)
{
    // A file name need not be valid UTF-8 (Linux allows any bytes), and the framework steps
    // through a string's characters by their lead bytes alone, which runs past the end of a
    // malformed one. Such a name gives no hint.
    const char* raw = name.toRawUTF8(); // the stored bytes as they are
    if (!isWellFormedUtf8(raw, std::strlen(raw)))
        return {};
    const Text text(stemOf(name));
    Scan scan;
    for (int i = 0; i < text.length() && !scan.disagreed; ++i)
    {
        const bool wordStart = i == 0 || !isLetterOrDigit(text[i - 1]);
        if (!wordStart)
            continue;
        if (pitchClassOfLetter(text[i]) >= 0)
            scanNoteToken(text, i, scan);
        else if (isDigit(text[i]))
            scanHzToken(text, i, scan);
    }

    PitchHint hint;
    if (!scan.disagreed && scan.pitched && scan.hz >= resynthesisLowestRootHz && scan.hz <= resynthesisHighestRootHz)
    {
        hint.midiNote = scan.midiNote;
        hint.found = true;
        hint.hz = scan.hz;
    }
    return hint;
}

} // namespace tormeldrizzek
