#pragma once
// Client side of MTS-ESP: a master program publishes a tuning through the shared MTS-ESP
// library, and this client reads it per note. The library is looked for once, when the module
// is loaded, and released when it unloads; without it (or without its entry points) every call
// answers as if no master were present: twelve equal divisions, nothing filtered, no name.

namespace tormeldrizzek
{

struct MTSClient;

// Message thread. Always returns a client, also when no library was found; pair with
// MTS_DeregisterClient.
MTSClient* MTS_RegisterClient();
// Message thread. Accepts null.
void MTS_DeregisterClient(MTSClient* client);

// Any thread, including the audio thread: no allocation, no lock. A null client, or a client
// without a library, answers as if there were no master. The channel is accepted for the
// interface's sake; the master's single (all-channel) tuning is answered for every channel.
bool MTS_HasMaster(const MTSClient* client) noexcept;
// True for notes the master leaves out, and for notes whose frequency from the master is not a
// finite positive number (those must never reach a voice).
bool MTS_ShouldFilterNote(const MTSClient* client, int midiNote, int midiChannel) noexcept;
// Hz of a note 0..127 (clamped); 0 when the master's value is not finite and positive.
double MTS_NoteToFrequency(const MTSClient* client, int midiNote, int midiChannel) noexcept;
// The master's scale name, or null without a master.
const char* MTS_GetScaleName(const MTSClient* client) noexcept;

namespace mtsEsp
{
// Where the master library was loaded from; empty when none was found. For diagnostics and tests.
const char* loadedLibraryPath() noexcept;
} // namespace mtsEsp

} // namespace tormeldrizzek
