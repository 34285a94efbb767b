// A stand-in for the shared MTS-ESP library with a master attached, for tests only: 24 equal
// divisions of the octave around A4 = 440 Hz, a few notes filtered out, and a few notes whose
// frequency no real master should send (not a number, infinite, zero, negative).
#include <cmath>
#include <limits>

namespace
{
int clients = 0;

struct Table
{
    double hz[128];
    Table()
    {
        for (int n = 0; n < 128; ++n)
            hz[n] = 440.0 * std::exp2((n - 69) / 24.0);
        hz[100] = std::numeric_limits<double>::quiet_NaN();
        hz[101] = std::numeric_limits<double>::infinity();
        hz[102] = 0.0;
        hz[103] = -5.0;
    }
};

const Table table;

bool filtered(int note)
{
    return note == 61 || note == 66 || note == 70 || note == 71;
}
} // namespace

#define FAKE_MTS_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_MTS_EXPORT void MTS_RegisterClient()
{
    ++clients;
}

FAKE_MTS_EXPORT void MTS_DeregisterClient()
{
    --clients;
}

FAKE_MTS_EXPORT bool MTS_HasMaster()
{
    return true;
}

FAKE_MTS_EXPORT bool MTS_ShouldFilterNote(char midiNote)
{
    return filtered(static_cast<unsigned char>(midiNote) & 127);
}

FAKE_MTS_EXPORT const double* MTS_GetTuningTable()
{
    return table.hz;
}

FAKE_MTS_EXPORT const char* MTS_GetScaleName()
{
    return "Fake 24ed2";
}

// Test hook: how many clients are registered right now.
FAKE_MTS_EXPORT int FakeMts_ClientCount()
{
    return clients;
}
