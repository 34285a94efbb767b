#pragma once

#include <atomic>
#include <cmath>

namespace tormeldrizzek
{

// Portamento of one voice: a glide linear in cents from the previous pitch to the new one,
// lasting the portamento time. The voice steps it sample by sample while it renders into a
// per-sample frequency scale, so the pitch never moves in block-sized jumps.
class PitchGlide
{
public:
    // Not positive (or not a number) means 44100.
    void prepare(double rate) noexcept;
    // Parameter thread: seconds, negative values count as 0.
    void setPortamentoTime(double seconds) noexcept;
    double getPortamentoTime() const noexcept { return portamentoTime.load(std::memory_order_relaxed); }
    // Starts a glide from fromHz to toHz over `time` seconds; anything not positive means no glide.
    void noteOn(double fromHz, double toHz, double time) noexcept;
    // Ends any glide at once (the portamento time stays).
    void noteOff() noexcept;
    void reset() noexcept;
    // Audio thread: moves n samples on and returns the frequency ratio to the target pitch.
    double advance(int n) noexcept;
    // Audio thread: true while the pitch is away from the target.
    bool isGliding() const noexcept { return currentCents != 0.0; }
    // Audio thread: cents the glide moves per sample at the current portamento time (infinite
    // when that time is 0, which ends a glide at the next step).
    double centsPerSample() const noexcept;
    // Audio thread, once per sample: the cents from the target at this sample, then one sample on
    // by `step` (from centsPerSample, read once per block).
    double nextSampleCents(double step) noexcept
    {
        const double now = currentCents;
        moveBy(step);
        return now;
    }
    // The ratio from the target pitch where the glide is now (1 when not gliding).
    double currentRatio() const noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    double getStartCents() const noexcept { return startCents; }
    double getSlopeCents() const noexcept { return slopeCents; }
    double getCurrentCents() const noexcept { return currentCents; }

private:
    // A step that would reach or pass the target (or is not a number) ends the glide there.
    void moveBy(double step) noexcept
    {
        if (currentCents == 0.0)
            return;
        if (!(std::abs(step) < std::abs(currentCents)))
            currentCents = 0.0;
        else
            currentCents += step;
    }

    double sampleRate = 44100.0;
    double startCents = 0.0;
    double slopeCents = 0.0;
    double currentCents = 0.0;
    std::atomic<double> portamentoTime{ 0.0 };
};

} // namespace tormeldrizzek
