#pragma once
// Inputs shared by the pitch tests: an equal-division scale as Scala text and a bend wheel setting.
#include "engine/voice/PitchBend.h"

#include <sstream>
#include <string>

namespace tormeldrizzek::pitchtest
{
// Scala text of `divisions` equal steps to the octave, cents written to 12 places.
inline std::string edoScale(int divisions)
{
    std::ostringstream out;
    out << divisions << "edo\n" << divisions << "\n";
    out.precision(12);
    for (int i = 1; i < divisions; ++i)
        out << std::fixed << 1200.0 * i / divisions << "\n";
    out << "2/1\n";
    return out.str();
}

// The wheel at `position` (-1..1) with the given up and down ranges in keys.
inline PitchBend bend(double position, int up = 2, int down = 2)
{
    PitchBend b;
    b.position = position;
    b.upSteps = up;
    b.downSteps = down;
    return b;
}
} // namespace tormeldrizzek::pitchtest
