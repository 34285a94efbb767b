#include "engine/oscillators/ClassicOscillator.h"

#include "engine/oscillators/ModuleParameters.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tormeldrizzek
{

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int maxHarmonic = 513;

// Table amplitudes are 1 / ratio kept to 10 significant digits, like the ratios themselves.
double tenDigits(double x) noexcept
{
    char text[40];
    std::snprintf(text, sizeof text, "%.9e", x);
    return std::strtod(text, nullptr);
}

template <std::size_t N>
std::array<ClassicOscillator::SeriesRow, N> rowsFromRatios(const std::array<double, N>& ratios) noexcept
{
    std::array<ClassicOscillator::SeriesRow, N> rows{};
    for (std::size_t i = 0; i < N; ++i)
        rows[i] = { ratios[i], tenDigits(1.0 / ratios[i]), 0.25 };
    return rows;
}

constexpr std::array<double, 32> goldenRatios = {
    1,           1.618033989, 2.964394809, 4.166178138, 5.286480598, 6.359211733, 7.403557724, 8.430737552,
    9.447449487, 10.45774532, 11.46409604, 12.46801625, 13.47043726, 14.47193284, 15.4728569,  16.47342789,
    17.47378075, 18.47399881, 19.47413358, 20.47421686, 21.47426834, 22.47430015, 23.47431981, 24.47433196,
    25.47433947, 26.47434411, 27.47434698, 28.47434875, 29.47434985, 30.47435053, 31.47435094, 32.4743512,
};

constexpr std::array<double, 23> majMinStackRatios = {
    1,           1.25,        1.5,         1.875,       2.25,        2.8125,      3.375,       4.21875,
    5.0625,      6.328125,    7.91015625,  9.4921875,   11.86523438, 14.23828125, 17.79785156, 21.35742188,
    26.69677734, 32.03613281, 40.04516602, 50.05645752, 60.06774902, 75.08468628, 90.10162354,
};

constexpr std::array<double, 21> majorRatios = {
    1, 1.25, 1.5, 2, 2.5, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32, 40, 48, 64, 80, 96,
};

std::array<double, 23> neutralStackRatios() noexcept
{
    std::array<double, 23> r{};
    for (std::size_t k = 0; k < r.size(); ++k)
        r[k] = tenDigits(std::pow(1.5, static_cast<double>(k) / 2.0));
    return r;
}

constexpr std::array<double, 81> primeRatios = {
    1,   2,   3,   5,   7,   11,  13,  17,  19,  23,  29,  31,  37,  41,  43,  47,  53,  59,  61,  67,  71,
    73,  79,  83,  89,  97,  101, 103, 107, 109, 113, 127, 131, 137, 139, 149, 151, 157, 163, 167, 173, 179,
    181, 191, 193, 197, 199, 211, 223, 227, 229, 233, 239, 241, 251, 257, 263, 269, 271, 277, 281, 283, 293,
    307, 311, 313, 317, 331, 337, 347, 349, 353, 359, 367, 373, 379, 383, 389, 397, 401, 409,
};

// Built when the module is loaded, so constructing an oscillator on the audio thread never
// formats text.
const auto goldenTable = rowsFromRatios(goldenRatios);
const auto majMinStackTable = rowsFromRatios(majMinStackRatios);
const auto majorTable = rowsFromRatios(majorRatios);
const auto neutralStackTable = rowsFromRatios(neutralStackRatios());
const auto primesTable = rowsFromRatios(primeRatios);

int pulseWidthOf(int waveform) noexcept
{
    return waveform == ClassicOscillator::pulse3 ? 3 : (waveform == ClassicOscillator::pulse4 ? 4 : 5);
}

// Row k's amplitude and starting phase (cycles) of a Fourier waveform, worked out when the module
// is loaded: while an envelope moves, a build walks every row each block, and these are the very
// expressions (a division, and for the pulses a sine) it would otherwise evaluate there.
struct FourierRows
{
    std::array<double, maxHarmonic + 1> amplitude{};
    std::array<double, maxHarmonic + 1> phase{};
};

FourierRows fourierRowsOf(int waveform) noexcept
{
    FourierRows rows;
    for (int k = 1; k <= maxHarmonic; ++k)
    {
        const auto i = static_cast<std::size_t>(k);
        switch (waveform)
        {
            case ClassicOscillator::triangle:
                rows.amplitude[i] = (((k - 1) / 2) % 2 == 0 ? 1.0 : -1.0) / (static_cast<double>(k) * k);
                break;
            case ClassicOscillator::semisine:
                rows.amplitude[i] = -2.0 / (4.0 * k * k - 1.0);
                rows.phase[i] = 0.25;
                break;
            case ClassicOscillator::sawtooth:
                rows.amplitude[i] = (k % 2 == 1 ? 1.0 : -1.0) / k;
                break;
            case ClassicOscillator::square:
                rows.amplitude[i] = 1.0 / k;
                break;
            default:
            {
                const int p = pulseWidthOf(waveform);
                rows.amplitude[i] = k % p == 0 ? 0.0 : std::sin(pi * k / p) / k;
                rows.phase[i] = 0.25 - static_cast<double>(k) / (2.0 * p);
                break;
            }
        }
    }
    return rows;
}

// The rows a build walks for each waveform, in walk order, as the batches the series walk takes.
struct RowArrays
{
    std::array<int, maxHarmonic> rowNumber{};
    std::array<int, maxHarmonic> index{};
    std::array<double, maxHarmonic> ratio{};
    std::array<double, maxHarmonic> amplitude{};
    std::array<double, maxHarmonic> phase{};
    std::array<bool, maxHarmonic> silent{};
    int count = 0;

    void add(int row, int rowIndex, double rowRatio, double rowAmplitude, double rowPhase, bool rowSilent) noexcept
    {
        const auto i = static_cast<std::size_t>(count++);
        rowNumber[i] = row;
        index[i] = rowIndex;
        ratio[i] = rowRatio;
        amplitude[i] = rowAmplitude;
        phase[i] = rowPhase;
        silent[i] = rowSilent;
    }

    AdditiveOscillator::RowBatch batch() const noexcept
    {
        AdditiveOscillator::RowBatch b;
        b.rowNumber = rowNumber.data();
        b.index = index.data();
        b.ratio = ratio.data();
        b.amplitude = amplitude.data();
        b.phaseCycles = phase.data();
        b.silent = silent.data();
        b.count = count;
        return b;
    }
};

void fillRowArrays(RowArrays& a, int waveform) noexcept
{
    switch (waveform)
    {
        case ClassicOscillator::sine:
            a.add(1, 0, 1.0, 1.0, 0.0, false);
            break;
        case ClassicOscillator::warm:
            a.add(1, 0, 1.0, 1.0, 0.0, false);
            a.add(3, 2, 3.0, 0.11, 0.0, false);
            a.add(5, 4, 5.0, 0.04, 0.0, false);
            break;
        case ClassicOscillator::triangle:
        case ClassicOscillator::square:
        {
            const FourierRows rows = fourierRowsOf(waveform);
            for (int k = 1; k <= maxHarmonic; k += 2)
                a.add(k, k - 1, k, rows.amplitude[static_cast<std::size_t>(k)], 0.0, false);
            break;
        }
        case ClassicOscillator::semisine:
        case ClassicOscillator::sawtooth:
        {
            const FourierRows rows = fourierRowsOf(waveform);
            for (int k = 1; k <= maxHarmonic; ++k)
            {
                const auto i = static_cast<std::size_t>(k);
                a.add(k, k - 1, k, rows.amplitude[i], rows.phase[i], false);
            }
            break;
        }
        case ClassicOscillator::pulse3:
        case ClassicOscillator::pulse4:
        case ClassicOscillator::pulse5:
        {
            // Harmonics at multiples of the width vanish but still test the series' ends.
            const int p = pulseWidthOf(waveform);
            const FourierRows rows = fourierRowsOf(waveform);
            for (int k = 1; k <= maxHarmonic; ++k)
            {
                const auto i = static_cast<std::size_t>(k);
                a.add(k, k - 1, k, rows.amplitude[i], rows.phase[i], k % p == 0);
            }
            break;
        }
        default:
        {
            int rows = 0;
            const ClassicOscillator::SeriesRow* table = ClassicOscillator::tableFor(waveform, rows);
            for (int i = 0; i < rows; ++i)
                a.add(i + 1, i, table[i].ratio, table[i].amplitude, table[i].phase, false);
            break;
        }
    }
}

// Built when the module is loaded (after the tables above), so a build only reads them; filled in
// place, since a host may load the module on a thread with a small stack.
struct WaveformRows
{
    std::array<RowArrays, ClassicOscillator::waveformCount> byWaveform{};

    WaveformRows() noexcept
    {
        for (int w = 0; w < ClassicOscillator::waveformCount; ++w)
            fillRowArrays(byWaveform[static_cast<std::size_t>(w)], w);
    }
};
const WaveformRows waveformRows;

// Peak of the full series, the level the analytic waveforms are divided by whatever the count.
double fullSeriesPeak(int waveform) noexcept
{
    switch (waveform)
    {
        case ClassicOscillator::warm:
            return 1.15;
        case ClassicOscillator::triangle:
            return 1.2337005501361697; // pi^2 / 8
        // pi/2 - 1 is the height of the positive half-wave cusp; the negative cusp of this series
        // reaches 1, so the waveform peaks above the nominal level. Kept as the instrument's level.
        case ClassicOscillator::semisine:
            return 0.5707963267948966;
        case ClassicOscillator::sawtooth:
            return 1.5707963267948966; // pi / 2
        case ClassicOscillator::square:
            return 0.7853981633974483; // pi / 4
        case ClassicOscillator::pulse3:
        case ClassicOscillator::pulse4:
        case ClassicOscillator::pulse5:
        {
            // (1 - 1/p) pi / 2: for p = 2 this is the square's pi / 4.
            const double p = pulseWidthOf(waveform);
            return (1.0 - 1.0 / p) * pi / 2.0;
        }
        default:
            return 1.0;
    }
}
} // namespace

const ClassicOscillator::SeriesRow* ClassicOscillator::tableFor(int wf, int& rows) noexcept
{
    switch (wf)
    {
        case golden:
            rows = static_cast<int>(goldenTable.size());
            return goldenTable.data();
        case majMinStack:
            rows = static_cast<int>(majMinStackTable.size());
            return majMinStackTable.data();
        case major:
            rows = static_cast<int>(majorTable.size());
            return majorTable.data();
        case neutralStack:
            rows = static_cast<int>(neutralStackTable.size());
            return neutralStackTable.data();
        case primes:
            rows = static_cast<int>(primesTable.size());
            return primesTable.data();
        default:
            rows = 0;
            return nullptr;
    }
}

void ClassicOscillator::updateNormalisation() noexcept
{
    const int limit = engine.getMaxPartials() < 512 ? engine.getMaxPartials() : 512;
    if (limit == cachedLimit && waveform == cachedWaveform)
        return;
    cachedLimit = limit;
    cachedWaveform = waveform;

    const int top = limit < maxHarmonic ? limit : maxHarmonic;
    double sum = 0.0;
    switch (waveform)
    {
        case sine:
            sum = 1.0;
            break;
        case warm:
            sum = 1.0 + (limit >= 3 ? 0.11 : 0.0) + (limit >= 5 ? 0.04 : 0.0);
            break;
        case triangle:
            for (int k = 1; k <= top; k += 2)
                sum += 1.0 / (static_cast<double>(k) * k);
            break;
        case square:
            for (int k = 1; k <= top; k += 2)
                sum += 1.0 / k;
            break;
        case semisine:
            for (int k = 1; k <= top; ++k)
                sum += 2.0 / (4.0 * k * k - 1.0);
            break;
        case sawtooth:
            for (int k = 1; k <= top; ++k)
                sum += 1.0 / k;
            break;
        case pulse3:
        case pulse4:
        case pulse5:
        {
            const int p = pulseWidthOf(waveform);
            for (int k = 1; k <= top; ++k)
                if (k % p != 0)
                    sum += std::fabs(std::sin(pi * k / p) / k);
            break;
        }
        default:
        {
            int rows = 0;
            const SeriesRow* table = tableFor(waveform, rows);
            for (int i = 0; i < rows && i < limit; ++i)
                sum += std::fabs(table[i].amplitude);
            break;
        }
    }
    magnitudeSum = sum;
    level = waveform >= golden ? 1.0 : (waveform == sine ? sum : sum / fullSeriesPeak(waveform));
}

double ClassicOscillator::getNormaliser() noexcept
{
    updateNormalisation();
    return magnitudeSum / level;
}

void ClassicOscillator::buildSeries(AdditiveEngine::Rebuild kind) noexcept
{
    // Retunes keep the running amplitudes: they were normalised when their partials started.
    if (!beginSeries(kind, false))
        return;
    const double normaliser = getNormaliser();
    SeriesWalk walk(*this, -1);
    walk.rows(waveformRows.byWaveform[static_cast<std::size_t>(waveform)].batch());
    engine.finishBuild(normaliser, seriesRampSamples);
}

void ClassicOscillator::setModuleParameter(int index, float value) noexcept
{
    if (index != moduleParameter::classicWaveform)
        return;
    int w;
    if (value < 0.0f || value != value)
        w = 0;
    else if (value > 1.0f)
        w = waveformCount - 1;
    else
    {
        w = static_cast<int>(std::nearbyint(13.0 * static_cast<double>(value))); // ties to even
        w = w < 0 ? 0 : (w > 13 ? 13 : w);
    }
    if (w == waveform)
        return;
    waveform = w;
    freshRebuild();
}

float ClassicOscillator::getModuleParameter(int index) const noexcept
{
    return index == moduleParameter::classicWaveform ? static_cast<float>(waveform) / 13.0f : 0.0f;
}

} // namespace tormeldrizzek
