#include "base/TextFile.h"

#include "base/WellFormedUtf8.h"

#include <algorithm>
#include <cstdint>

#if !JUCE_WINDOWS
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tormeldrizzek::textFile
{
namespace
{
// A length the file system reports is trusted this far for the first allocation (a sparse file
// may claim terabytes); beyond it the buffer grows with what is really read.
constexpr std::int64_t largestPresizedBytes = std::int64_t{ 64 } << 20;

bool hasUtf16Mark(const char* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    return size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff));
}

// The type is checked before opening and again on the opened descriptor, in case the path was
// swapped in between; the non-blocking open keeps even that case from waiting.
std::string readRegularFileBytes(const juce::File& file)
{
    std::string data;
#if JUCE_WINDOWS
    juce::MemoryBlock block;
    if (file.existsAsFile() && file.loadFileAsData(block))
        data.assign(static_cast<const char*>(block.getData()), block.getSize());
#else
    const auto path = file.getFullPathName().toStdString();
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return data;

    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return data;

    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
    {
        // Sized once from the file's length and read in place: a file of megabytes is neither
        // copied on each growth nor read in small pieces. Past that length (the file grew, or
        // its end is still to be seen) a small read decides whether anything follows.
        std::size_t filled = 0;
        data.resize((std::size_t) std::clamp<std::int64_t>((std::int64_t) info.st_size, 0, largestPresizedBytes));
        char beyond[16384];
        for (;;)
        {
            const bool inPlace = filled < data.size();
            const auto got =
                inPlace ? ::read(fd, data.data() + filled, data.size() - filled) : ::read(fd, beyond, sizeof(beyond));
            if (got > 0)
            {
                if (!inPlace)
                    data.append(beyond, (std::size_t) got);
                filled += (std::size_t) got;
            }
            else if (got < 0 && errno == EINTR)
                continue;
            else
            {
                if (got < 0)
                    filled = 0; // a half-read file is an unreadable one
                break;
            }
        }
        data.resize(filled);
    }
    ::close(fd);
#endif
    return data;
}
} // namespace

juce::MemoryBlock readRegularFile(const juce::File& file)
{
    const auto bytes = readRegularFileBytes(file);
    return juce::MemoryBlock(bytes.data(), bytes.size());
}

bool decodeUnicode(const juce::MemoryBlock& data, juce::String& text)
{
    const auto size = data.getSize();
    if (!hasUtf16Mark(static_cast<const char*>(data.getData()), size)
        && !isWellFormedUtf8(static_cast<const char*>(data.getData()), size))
        return false;
    text = juce::String::createStringFromData(data.getData(), (int) size);
    return true;
}

std::string latin1AsUtf8(const char* bytes, std::size_t size)
{
    std::string utf8;
    utf8.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i)
    {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80)
        {
            utf8 += (char) byte;
        }
        else
        {
            utf8 += (char) (0xc0 | (byte >> 6));
            utf8 += (char) (0x80 | (byte & 0x3f));
        }
    }
    return utf8;
}

bool readTuningFile(const juce::File& file, std::string& text, juce::String& error)
{
    if (!file.existsAsFile())
    {
        error = file.getFileName() + " could not be found.";
        return false;
    }
    auto bytes = readRegularFileBytes(file);
    // UTF-8 is taken as it is, without a round trip through the framework's string type (a
    // scale of megabytes would be decoded and encoded character by character).
    if (hasUtf16Mark(bytes.data(), bytes.size()))
    {
        juce::String decoded;
        decodeUnicode(juce::MemoryBlock(bytes.data(), bytes.size()), decoded);
        text = decoded.toStdString();
    }
    else if (isWellFormedUtf8(bytes.data(), bytes.size()))
    {
        text = std::move(bytes);
        if (text.compare(0, 3, "\xef\xbb\xbf") == 0)
            text.erase(0, 3);
    }
    else
    {
        text = latin1AsUtf8(bytes.data(), bytes.size());
    }
    // The text ends at a NUL, as it does everywhere the framework's strings carry it.
    if (const auto nul = text.find('\0'); nul != std::string::npos)
        text.resize(nul);
    if (text.empty())
    {
        error = file.getFileName() + " could not be read.";
        return false;
    }
    return true;
}
} // namespace tormeldrizzek::textFile
