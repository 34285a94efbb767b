#include "presets/NaturalNameOrder.h"

namespace tormeldrizzek
{
namespace
{
bool isDigit(juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

// Compares the digit runs that start at a and b by value, moving both past their runs. Any
// length is fine: the runs are never turned into machine numbers.
int compareDigitRuns(juce::String::CharPointerType& a, juce::String::CharPointerType& b)
{
    while (*a == '0' && isDigit(a[1]))
        ++a;
    while (*b == '0' && isDigit(b[1]))
        ++b;

    int firstDifference = 0;
    for (;;)
    {
        const bool moreA = isDigit(*a);
        const bool moreB = isDigit(*b);
        if (moreA != moreB)
            return moreA ? 1 : -1; // more significant digits: the larger number
        if (!moreA)
            return firstDifference;
        if (firstDifference == 0 && *a != *b)
            firstDifference = *a < *b ? -1 : 1;
        ++a;
        ++b;
    }
}

// A digit run sorts where its first digit would among single characters; as every digit lies
// between '/' and ':', all numbers sit in one block of that order, which keeps it consistent.
int compareByValue(const juce::String& first, const juce::String& second, bool ignoreCase)
{
    auto a = first.getCharPointer();
    auto b = second.getCharPointer();
    for (;;)
    {
        if (isDigit(*a) && isDigit(*b))
        {
            if (const int byValue = compareDigitRuns(a, b); byValue != 0)
                return byValue;
            continue;
        }

        auto ca = a.getAndAdvance();
        auto cb = b.getAndAdvance();
        if (ignoreCase)
        {
            ca = juce::CharacterFunctions::toUpperCase(ca);
            cb = juce::CharacterFunctions::toUpperCase(cb);
        }
        if (ca != cb)
            return ca < cb ? -1 : 1; // the end of a name (0) sorts first
        if (ca == 0)
            return 0;
    }
}
} // namespace

int compareNatural(const juce::String& a, const juce::String& b, bool ignoreCase)
{
    if (const int byValue = compareByValue(a, b, ignoreCase); byValue != 0)
        return byValue;
    if (ignoreCase)
        if (const int byText = a.compareIgnoreCase(b); byText != 0)
            return byText;
    return a.compare(b);
}
} // namespace tormeldrizzek
