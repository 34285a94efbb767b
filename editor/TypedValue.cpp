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
double prefixFactor(const juce::String& unit, const juce::String& written)
{
    if (written.equalsIgnoreCase(unit))
        return 1.0;
    static const struct
    {
        const char* unit;
        Prefix prefix;
    } usual[] = { { "s", { "m", 1.0e-3 } }, { "Hz", { "k", 1.0e3 } } };
    for (const auto& entry : usual)
        if (unit == entry.unit && written.length() == unit.length() + 1 && written.startsWith(entry.prefix.symbol)
            && written.substring(1).equalsIgnoreCase(unit))
            return entry.prefix.factor;
    return 0.0;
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
    // A decimal comma, as much of Europe writes it; a comma beside a point is not a number.
    if (t.containsChar(','))
    {
        if (t.containsChar('.') || t.indexOfChar(',') != t.lastIndexOfChar(','))
            return std::nullopt;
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
