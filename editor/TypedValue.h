#pragma once
// What a user types into a slider's value box, read the way the box shows values: a number,
// optionally followed by the unit the box shows, with the usual prefix where one is common
// ("250 ms" in a seconds box, "2 kHz" or "2 KHz" in a hertz box). Commas before groups of three
// digits group thousands ("1,000", "12,500 Hz"); any other comma is a decimal comma ("1,5").
#include <juce_core/juce_core.h>

#include <optional>

namespace tormeldrizzek
{
// The number `text` stands for, in the unit of `shownUnit` (the box's suffix, such as " s",
// " Hz", " c" or "%"; empty for a box without one). Nothing when the text is not a finite number
// or names a unit the box does not show ("abc", "five", "", "inf", "nan", "2 kHz" in a seconds box).
std::optional<double> typedNumber(const juce::String& text, const juce::String& shownUnit);
} // namespace tormeldrizzek
