#pragma once

#include <atomic>

namespace tormeldrizzek
{

// Portamento of one voice: a glide linear in cents from the previous pitch to the new one,
// lasting the portamento time.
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

    double getSampleRate() const noexcept { return sampleRate; }
    double getStartCents() const noexcept { return startCents; }
    double getSlopeCents() const noexcept { return slopeCents; }
    double getCurrentCents() const noexcept { return currentCents; }

private:
    double sampleRate = 44100.0;
    double startCents = 0.0;
    double slopeCents = 0.0;
    double currentCents = 0.0;
    std::atomic<double> portamentoTime { 0.0 };
};

} // namespace tormeldrizzek
