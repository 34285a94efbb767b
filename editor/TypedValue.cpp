#include "editor/TypedValue.h"

#include <cmath>

namespace tormeldrizzek
{
namespace
{
struct Prefix
{
    const char* symbol;
    double factor;
};

// The prefixes people write with the units the value boxes show; the bare unit is always read.
// Case does not matter ("2 KHz", "500 MS") unless a unit took two prefixes that differ only in
// case (milli and mega), where it is all that tells them apart.
double prefixFactor(const juce::String& unit, const juce::String& written)
{
    if (written.equalsIgnoreCase(unit))
        return 1.0;
    static const struct
    {
        const char* unit;
        Prefix prefix;
    } usual[] = { { "s", { "m", 1.0e-3 } }, { "Hz", { "k", 1.0e3 } } };
    if (written.length() != unit.length() + 1 || !written.substring(1).equalsIgnoreCase(unit))
        return 0.0;
    const auto symbol = written.substring(0, 1);
    int sameLetter = 0;
    for (const auto& entry : usual)
        if (unit == entry.unit && symbol.equalsIgnoreCase(entry.prefix.symbol))
            ++sameLetter;
    for (const auto& entry : usual)
        if (unit == entry.unit
            && (sameLetter > 1 ? symbol == entry.prefix.symbol : symbol.equalsIgnoreCase(entry.prefix.symbol)))
            return entry.prefix.factor;
    return 0.0;
}

// True when every comma of `number` (its leading number, up to the unit) stands before a group
// of exactly three digits and after a first group of one to three that does not start with 0,
// with no point anywhere: "1,000" and "12,500" are grouped thousands, "1,5" and "0,500" are not.
bool commasGroupThousands(const juce::String& number)
{
    auto digits = number.trimCharactersAtStart("+-");
    if (digits.containsChar('.'))
        return false;
    const auto groups = juce::StringArray::fromTokens(digits, ",", "");
    if (groups.size() < 2 || groups[0].isEmpty() || groups[0].length() > 3 || groups[0][0] == '0')
        return false;
    for (const auto& group : groups)
        if (!group.containsOnly("0123456789"))
            return false;
    for (int i = 1; i < groups.size(); ++i)
        if (groups[i].length() != 3)
            return false;
    return true;
}

// The leading number of `text` ([+-]digits[.digits][e[+-]digits]); its length in `used`.
std::optional<double> leadingNumber(const juce::String& text, int& used)
{
    const auto isDigit = [&](int i) { return i < text.length() && juce::CharacterFunctions::isDigit(text[i]); };
    int i = 0;
    if (text[0] == '+' || text[0] == '-')
        ++i;
    int digits = 0;
    while (isDigit(i))
        ++i, ++digits;
    if (i < text.length() && text[i] == '.')
        for (++i; isDigit(i); ++i)
            ++digits;
    if (digits == 0)
        return std::nullopt;
    if (i < text.length() && (text[i] == 'e' || text[i] == 'E'))
    {
        int j = i + 1;
        if (j < text.length() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (isDigit(j))
        {
            while (isDigit(j))
                ++j;
            i = j;
        }
    }
    used = i;
    const double value = text.substring(0, i).getDoubleValue();
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}
} // namespace

std::optional<double> typedNumber(const juce::String& text, const juce::String& shownUnit)
{
    auto t = text.trim();
    if (t.containsChar(','))
    {
        // The number is what comes before the unit: digits, signs, commas and points.
        const auto number = t.initialSectionContainingOnly("+-0123456789,.");
        if (commasGroupThousands(number))
            t = number.removeCharacters(",") + t.substring(number.length());
        // Otherwise a decimal comma, as much of Europe writes it; a comma beside a point, or a
        // second one, is not a number.
        else if (t.containsChar('.') || t.indexOfChar(',') != t.lastIndexOfChar(','))
            return std::nullopt;
        else
            t = t.replaceCharacter(',', '.');
    }
    int used = 0;
    const auto number = leadingNumber(t, used);
    if (!number)
        return std::nullopt;
    const auto written = t.substring(used).trim();
    if (written.isEmpty())
        return number;
    const auto unit = shownUnit.trim();
    if (unit.isEmpty())
        return std::nullopt;
    const double factor = prefixFactor(unit, written);
    if (factor == 0.0)
        return std::nullopt;
    return *number * factor;
}
} // namespace tormeldrizzek
