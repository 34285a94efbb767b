#pragma once
// Several panels show a 0..1 parameter (a sustain level) as whole percent; the integer rounding is
// the rows' own (halves to even), so 0.125 reads 12 and 0.375 reads 38 everywhere alike.
#include "editor/SliderWidgets.h"

#include <functional>

namespace tormeldrizzek
{
inline std::function<juce::String(double)> unitAsWholePercentText()
{
    return [asInteger = textFromValueFor(ValueFormat::integer)](double value) { return asInteger(100.0 * value); };
}
} // namespace tormeldrizzek
