#pragma once
// The order in which the preset menu lists names: text as text, but a run of digits read as the
// number it spells, so "User 9" comes before "User 10" and "User 11" before "User 100".
#include <juce_core/juce_core.h>

namespace tormeldrizzek
{
// Negative, zero or positive as `a` sorts before, with or after `b`. Characters compare one by
// one (by their upper-case forms when `ignoreCase`); where both names hold a run of digits, the
// runs compare by value. Names that differ only in leading zeros (or, ignoring case, only in
// case) are told apart by their plain text, so only identical names compare equal.
int compareNatural(const juce::String& a, const juce::String& b, bool ignoreCase);
} // namespace tormeldrizzek
