#pragma once

namespace tormeldrizzek
{

// Second-order Butterworth high-pass at 10 Hz in double precision, for one signal. It takes out
// what no one hears but a loudspeaker still has to move: an operator tuned far below the audible
// range turns into a slow wave that reads as an offset. At 27.5 Hz (A0) it loses 0.07 dB.
class SubsonicHighPass
{
public:
    static constexpr double cornerHz = 10.0;

    // A rate that is not positive means 44100. Keeps the state.
    void prepare(double sampleRate) noexcept;
    void reset() noexcept { x1 = x2 = y1 = y2 = 0.0; }

    double process(double x) noexcept
    {
        const double y = b0 * x + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

private:
    double b0 = 1.0, b1 = 0.0, a1 = 0.0, a2 = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

} // namespace tormeldrizzek
