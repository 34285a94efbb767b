/*
 * Finds the MTS-ESP shared library while the module loads and calls through it for each registered
 * client. A single static MasterLibrary tries the candidate paths in order, keeps the first
 * library that exports all six entry points, and closes it when the module unloads. Registering
 * copies those entry points into a new MTSClient, and every query goes through that copy. Each
 * query first checks the client and MTS_HasMaster, and without a master it answers in twelve equal
 * divisions with note 69 at 440 Hz.
 */
#include "engine/tuning/MtsEspClient.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#else
#include <dlfcn.h>
#endif

namespace tormeldrizzek
{

namespace
{
// Entry points of the shared MTS-ESP library that a client uses.
using RegisterFn = void (*)();
using DeregisterFn = void (*)();
using HasMasterFn = bool (*)();
using ShouldFilterFn = bool (*)(char);
using TuningTableFn = const double* (*) ();
using ScaleNameFn = const char* (*) ();

// The entries are either all null (the default, or after unloading) or a complete set, because the
// constructor below keeps only complete sets. Callers therefore check only hasMaster before they
// call getTuningTable, shouldFilterNote or getScaleName.
struct MasterEntryPoints
{
    RegisterFn registerClient = nullptr;
    DeregisterFn deregisterClient = nullptr;
    HasMasterFn hasMaster = nullptr;
    ShouldFilterFn shouldFilterNote = nullptr;
    TuningTableFn getTuningTable = nullptr;
    ScaleNameFn getScaleName = nullptr;

    bool complete() const noexcept
    {
        return registerClient && deregisterClient && hasMaster && shouldFilterNote && getTuningTable && getScaleName;
    }
};

#ifdef _WIN32
using LibraryHandle = HMODULE;

// The address of this function names the module that holds it. The unchanged-refcount flag means
// the handle needs no release. A length equal to the buffer size means the name was truncated, and
// that case gives an empty folder, as a failure does. The folder keeps its trailing separator, so
// a file name can be appended directly.
std::wstring moduleFolder()
{
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&moduleFolder), &self))
        return {};
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetModuleFileNameW(self, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 || length >= buffer.size())
        return {};
    std::wstring path(buffer.data(), length);
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// The library next to the module is tried before the one in the common program files folder. The
// shell's string is freed on every path.
std::vector<std::wstring> candidatePaths()
{
    std::vector<std::wstring> paths;
    const std::wstring folder = moduleFolder();
    if (!folder.empty())
        paths.push_back(folder + L"LIBMTS.dll");
    PWSTR common = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramFilesCommon, 0, nullptr, &common)) && common != nullptr)
        paths.push_back(std::wstring(common) + L"\\MTS-ESP\\LIBMTS.dll");
    CoTaskMemFree(common);
    return paths;
}

LibraryHandle openLibrary(const std::wstring& path)
{
    return LoadLibraryW(path.c_str());
}

void closeLibrary(LibraryHandle handle)
{
    FreeLibrary(handle);
}

template <typename Fn>
Fn findEntry(LibraryHandle handle, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(handle, name)));
}

// The first call measures the size, and that size counts the terminator. L"C:\\" gives 4, so 3
// characters are written. A size of 1 or less means an empty or failed conversion.
std::string narrow(const std::wstring& path)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string text(static_cast<std::size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, text.data(), size, nullptr, nullptr);
    return text;
}
#else
using LibraryHandle = void*;

// The folder of the module this code is linked into: the plug-in's shared library, or the
// executable when the engine is linked statically into one.
std::string moduleFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleFolder), &info) == 0 || info.dli_fname == nullptr)
        return {};
    const std::string path = info.dli_fname;
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Both library extensions are tried next to the module, then the fixed system locations. The fixed
// paths are listed even when the folder is unknown.
std::vector<std::string> candidatePaths()
{
    std::vector<std::string> paths;
    const std::string folder = moduleFolder();
    if (!folder.empty())
    {
        paths.push_back(folder + "libMTS.dylib");
        paths.push_back(folder + "libMTS.so");
    }
    paths.emplace_back("/Library/Application Support/MTS-ESP/libMTS.dylib");
    paths.emplace_back("/usr/local/lib/libMTS.so");
    return paths;
}

LibraryHandle openLibrary(const std::string& path)
{
    // RTLD_NOW resolves every symbol at open time, so a library with missing dependencies fails
    // here and not on a later call from the audio thread. RTLD_LOCAL keeps its symbols out of the
    // global namespace.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void closeLibrary(LibraryHandle handle)
{
    dlclose(handle);
}

template <typename Fn>
Fn findEntry(LibraryHandle handle, const char* name)
{
    return reinterpret_cast<Fn>(dlsym(handle, name));
}

// Returns the path unchanged. path_ stores its own copy, so the reference does not have to outlive
// the candidate list.
const std::string& narrow(const std::string& path)
{
    return path;
}
#endif

// The master library, opened once when the module is loaded and closed when it unloads.
class MasterLibrary
{
public:
    // The first candidate that opens and has every entry point wins, and the later paths are not
    // opened. When none qualifies, handle stays null and path_ stays empty.
    MasterLibrary()
    {
        for (const auto& path : candidatePaths())
        {
            LibraryHandle candidate = openLibrary(path);
            if (candidate == nullptr)
                continue;
            MasterEntryPoints found;
            found.registerClient = findEntry<RegisterFn>(candidate, "MTS_RegisterClient");
            found.deregisterClient = findEntry<DeregisterFn>(candidate, "MTS_DeregisterClient");
            found.hasMaster = findEntry<HasMasterFn>(candidate, "MTS_HasMaster");
            found.shouldFilterNote = findEntry<ShouldFilterFn>(candidate, "MTS_ShouldFilterNote");
            found.getTuningTable = findEntry<TuningTableFn>(candidate, "MTS_GetTuningTable");
            found.getScaleName = findEntry<ScaleNameFn>(candidate, "MTS_GetScaleName");
            if (!found.complete())
            {
                // A library without the entry points counts as no library.
                closeLibrary(candidate);
                continue;
            }
            handle = candidate;
            entries = found;
            path_ = narrow(path);
            break;
        }
    }

    ~MasterLibrary()
    {
        // The entries are cleared before the library is closed, so they never point into unloaded
        // code.
        entries = {};
        if (handle != nullptr)
            closeLibrary(handle);
    }

    MasterLibrary(const MasterLibrary&) = delete;
    MasterLibrary& operator=(const MasterLibrary&) = delete;

    const MasterEntryPoints& entryPoints() const noexcept { return entries; }
    const std::string& path() const noexcept { return path_; }

private:
    LibraryHandle handle = nullptr;
    MasterEntryPoints entries;
    std::string path_;
};

// The function-local static is built once, on first use, with thread-safe initialisation, and
// destroyed when the module unloads.
MasterLibrary& masterLibrary()
{
    static MasterLibrary library;
    return library;
}

// Looks for the library while the module is being loaded, not on the first registration.
[[maybe_unused]] const MasterLibrary& libraryAtLoad = masterLibrary();

// Note 69 gives 440 Hz, and note 60 gives 440 × 2^(-9/12) ≈ 261.63 Hz.
double twelveEqualHz(int note) noexcept
{
    return 440.0 * std::exp2((note - 69) / 12.0);
}
} // namespace

// Holds a copy of the entry points, so the audio-thread calls reach them without touching the
// library object or its lazy initialisation.
struct MTSClient
{
    MasterEntryPoints entries;
};

MTSClient* MTS_RegisterClient()
{
    // Each call allocates a new client, even when no library was found. That client's entries are
    // then all null, so every query answers as if there were no master.
    auto* client = new MTSClient{ masterLibrary().entryPoints() };
    if (client->entries.registerClient != nullptr)
        client->entries.registerClient();
    return client;
}

void MTS_DeregisterClient(MTSClient* client)
{
    if (client == nullptr)
        return;
    if (client->entries.deregisterClient != nullptr)
        client->entries.deregisterClient();
    delete client;
}

// A client built without a library has a null hasMaster and gets false here, which every query
// below relies on.
bool MTS_HasMaster(const MTSClient* client) noexcept
{
    return client != nullptr && client->entries.hasMaster != nullptr && client->entries.hasMaster();
}

double MTS_NoteToFrequency(const MTSClient* client, int midiNote, int /*midiChannel*/) noexcept
{
    // Clamping keeps table[note] inside the master's 128 entries; for example, note 200 reads
    // entry 127.
    const int note = std::clamp(midiNote, 0, 127);
    if (!MTS_HasMaster(client))
        return twelveEqualHz(note);
    const double* table = client->entries.getTuningTable();
    if (table == nullptr)
        return twelveEqualHz(note);
    const double hz = table[note];
    // Zero, negative, NaN and infinite values all become 0, which MTS_ShouldFilterNote reads as a
    // note to leave out.
    return (hz > 0.0 && std::isfinite(hz)) ? hz : 0.0;
}

bool MTS_ShouldFilterNote(const MTSClient* client, int midiNote, int midiChannel) noexcept
{
    if (!MTS_HasMaster(client))
        return false;
    const int note = std::clamp(midiNote, 0, 127);
    // The clamp to 0..127 means the note fits in a char without changing value.
    if (client->entries.shouldFilterNote(static_cast<char>(note)))
        return true;
    return !(MTS_NoteToFrequency(client, note, midiChannel) > 0.0);
}

const char* MTS_GetScaleName(const MTSClient* client) noexcept
{
    if (!MTS_HasMaster(client))
        return nullptr;
    // The pointer comes from the master library as it is and is not copied.
    return client->entries.getScaleName();
}

namespace mtsEsp
{
const char* loadedLibraryPath() noexcept
{
    // Points into the static library's string, so it stays valid until the module unloads. It is
    // empty when no library qualified.
    return masterLibrary().path().c_str();
}
} // namespace mtsEsp

} // namespace tormeldrizzek
