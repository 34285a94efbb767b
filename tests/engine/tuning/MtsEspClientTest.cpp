// Runs from a folder of its own with a fake MTS-ESP master library beside it (see
// tests/CMakeLists.txt): 24 equal divisions around A4 = 440 Hz, notes 61, 66, 70 and 71 filtered,
// and notes 100..103 sending NaN, infinity, 0 and a negative frequency.
#include "engine/tuning/MtsEspClient.h"
#include "engine/tuning/TuningManager.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <set>
#include <string>

using namespace tormeldrizzek;

namespace
{
// Twenty-four steps per octave from note 69 at 440 Hz: note 93 gives 880 Hz, note 71 gives 440 *
// 2^(1/12).
double fakeHz(int note)
{
    return 440.0 * std::exp2((note - 69) / 24.0);
}

bool fakeFiltered(int note)
{
    return note == 61 || note == 66 || note == 70 || note == 71;
}

bool fakeUnusable(int note)
{
    return note >= 100 && note <= 103;
}

int fakeClientCount()
{
    // RTLD_NOLOAD only returns a handle if the library is already loaded, so this never loads it;
    // the dlclose below gives back the reference this dlopen took.
    void* library = dlopen(mtsEsp::loadedLibraryPath(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr)
        return -1;
    auto count = reinterpret_cast<int (*)()>(dlsym(library, "FakeMts_ClientCount"));
    // -1 stands for a library that is not loaded or lacks the counting function.
    const int result = count != nullptr ? count() : -1;
    dlclose(library);
    return result;
}

std::string executableFolder()
{
    Dl_info info{};
    // dladdr on a function of this program gives the path of the file it was loaded from.
    dladdr(reinterpret_cast<void*>(&executableFolder), &info);
    const std::string path = info.dli_fname != nullptr ? info.dli_fname : "";
    // Keeps the path up to and including its last '/'; with no slash, npos + 1 wraps to 0 and the
    // result is empty.
    return path.substr(0, path.find_last_of('/') + 1);
}
} // namespace

TEST(MtsEspClientTest, FindsTheMasterLibraryBesideTheModule)
{
    EXPECT_EQ(std::string(mtsEsp::loadedLibraryPath()), executableFolder() + "libMTS.so");
}

TEST(MtsEspClientTest, ClientAnswersFromTheMaster)
{
    // Counted relative to the count before, so only this registration is checked.
    const int before = fakeClientCount();
    MTSClient* client = MTS_RegisterClient();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(fakeClientCount(), before + 1);
    EXPECT_TRUE(MTS_HasMaster(client));
    EXPECT_STREQ(MTS_GetScaleName(client), "Fake 24ed2");
    for (int note = 0; note < 128; ++note)
    {
        if (fakeUnusable(note))
        {
            // Not-a-number, infinite, zero or negative frequencies never reach a voice.
            EXPECT_TRUE(MTS_ShouldFilterNote(client, note, -1)) << note;
            EXPECT_EQ(MTS_NoteToFrequency(client, note, -1), 0.0) << note;
            continue;
        }
        EXPECT_EQ(MTS_ShouldFilterNote(client, note, -1), fakeFiltered(note)) << note;
        // Exact equality: the client passes the master's frequency on unchanged.
        EXPECT_EQ(MTS_NoteToFrequency(client, note, -1), fakeHz(note)) << note;
    }
    // Notes outside 0..127 are limited to it.
    EXPECT_EQ(MTS_NoteToFrequency(client, 200, -1), fakeHz(127));
    EXPECT_EQ(MTS_NoteToFrequency(client, -3, -1), fakeHz(0));
    MTS_DeregisterClient(client);
    EXPECT_EQ(fakeClientCount(), before);

    // No client: no master.
    EXPECT_FALSE(MTS_HasMaster(nullptr));
    EXPECT_FALSE(MTS_ShouldFilterNote(nullptr, 61, -1));
    EXPECT_EQ(MTS_GetScaleName(nullptr), nullptr);
    // With no client, note 69 falls back to 440 Hz.
    EXPECT_NEAR(MTS_NoteToFrequency(nullptr, 69, -1), 440.0, 1e-12);
    MTS_DeregisterClient(nullptr);
}

TEST(MtsEspClientTest, TuningManagerFollowsTheMaster)
{
    TuningManager tm;
    tm.setSource(TuningSource::mtsEsp);
    tm.registerMtsClient();
    tm.registerMtsClient(); // a second call keeps the one client
    // Exactly one client, so the second registration added none and no client is left from earlier
    // tests.
    EXPECT_EQ(fakeClientCount(), 1);
    EXPECT_EQ(tm.getStatusText(), "Fake 24ed2");
    EXPECT_EQ(tm.getScaleName(), "Fake 24ed2");
    for (int note = 0; note < 128; ++note)
    {
        const bool unusable = fakeUnusable(note);
        // The manager also filters the notes whose frequencies are unusable, unlike the master's
        // own filter list.
        EXPECT_EQ(tm.shouldFilterNote(note), fakeFiltered(note) || unusable) << note;
        EXPECT_EQ(tm.frequencyForNote(note), unusable ? 0.0 : fakeHz(note)) << note;
    }
    tm.setTransposeCents(1200.0);
    // 1200 cents is one octave: 440 Hz doubles to 880.
    EXPECT_DOUBLE_EQ(tm.frequencyForNote(69), 880.0);
    tm.setTransposeCents(0.0);

    // Steps count keys; filtered keys fall back toward the note.
    EXPECT_DOUBLE_EQ(tm.stepRatioForNote(65, 2), std::exp2(2.0 / 24.0));
    EXPECT_EQ(tm.stepRatioForNote(60, 1), 1.0);                            // 61 filtered: the note itself
    EXPECT_DOUBLE_EQ(tm.stepRatioForNote(69, 3), std::exp2(3.0 / 24.0));   // 72 usable
    EXPECT_DOUBLE_EQ(tm.stepRatioForNote(69, 2), 1.0);                     // 71, 70 filtered
    EXPECT_DOUBLE_EQ(tm.stepRatioForNote(73, -4), std::exp2(-4.0 / 24.0)); // 69 is the lowest usable
    EXPECT_DOUBLE_EQ(tm.stepRatioForNote(72, -2), 1.0);                    // 71, 70 filtered
    // No step resolves from a filtered note (61) or from an unusable one (100).
    EXPECT_FALSE(tm.resolveStepFrequencies(61, 2, false).resolved);
    EXPECT_FALSE(tm.resolveStepFrequencies(100, 2, false).resolved);
    EXPECT_EQ(tm.frequencyForSteps(61, 2), 0.0);
    // 60 + 4 lands on usable key 64.
    EXPECT_DOUBLE_EQ(tm.frequencyForSteps(60, 4), fakeHz(64));
    // 120 + 30 = 150 is clamped to note 127.
    EXPECT_DOUBLE_EQ(tm.frequencyForSteps(120, 30), fakeHz(127));

    tm.deregisterMtsClient();
    EXPECT_EQ(fakeClientCount(), 0);
    // Without a client the manager falls back to 12ed2, so note 61 is no longer filtered and
    // follows twelve equal steps.
    EXPECT_EQ(tm.getStatusText(), "No MTS-ESP master found; 12ed2 fallback");
    EXPECT_NEAR(tm.frequencyForNote(61), 440.0 * std::exp2((61 - 69) / 12.0), 1e-9);
    EXPECT_FALSE(tm.shouldFilterNote(61));
}

TEST(MtsEspClientTest, DestructionDeregistersTheClient)
{
    {
        TuningManager tm;
        tm.registerMtsClient();
        EXPECT_EQ(fakeClientCount(), 1);
    }
    // The manager's destructor deregisters its client, bringing the count back to zero.
    EXPECT_EQ(fakeClientCount(), 0);
}
