#pragma once

namespace tormeldrizzek
{

// Turns white noise into pink (-3 dB per octave) with Paul Kellett's refined filter: six one-pole
// sections plus a one-sample term, within about 0.05 dB of -3 dB per octave above 9 Hz at 44.1 kHz.
// Plain per-sample state; reset before each independent burst.
class PinkNoiseFilter
{
public:
    // All section states to 0.
    void reset() noexcept;
    // One white sample in, one pink sample out.
    double process(double white) noexcept;

private:
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, b3 = 0.0, b4 = 0.0, b5 = 0.0, b6 = 0.0;
};

} // namespace tormeldrizzek
