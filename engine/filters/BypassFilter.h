#pragma once
// The "no filtering" voice filter: passes its input and remembers the cutoff it was given.
#include "engine/filters/FilterInterface.h"

namespace tormeldrizzek
{
class BypassFilter final : public FilterInterface
{
public:
    static constexpr double outputTrim = 1.0;

    void setSampleRate(double) override {}
    void setCutoff(double cutoffHz) noexcept override { cutoff = cutoffHz; }
    double getCutoff() const noexcept override { return cutoff; }
    void setResonance(double) noexcept override {}
    double getSample(double input) noexcept override { return input; }
    void reset() noexcept override {}
    double getOutputTrim() const noexcept override { return outputTrim; }

private:
    double cutoff = 3000.0;
};
} // namespace tormeldrizzek
