#pragma once

namespace tormeldrizzek
{

// Lowest resonance of a string of unit length made of two segments (shares split1 and split2)
// with both far ends fixed and a scattering junction of reflection `junction` between them: the
// lowest root w of cot(w split1) + r cot(w split2) = 0, r = (1 - junction) / (1 + junction), the
// impedance ratio of the two segments. A uniform string gives pi. Found by bisection below
// pi / max(split1, split2), where the longer segment's cotangent first turns; returns `previous`
// when that bracket shows no sign change (degenerate splits or junction).
double findStringResonance(double split1, double split2, double junction, double previous) noexcept;

} // namespace tormeldrizzek
