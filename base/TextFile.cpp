#include "base/TextFile.h"

#include "base/WellFormedUtf8.h"

#if !JUCE_WINDOWS
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tormeldrizzek::textFile
{
// The type is checked before opening and again on the opened descriptor, in case the path was
// swapped in between; the non-blocking open keeps even that case from waiting.
juce::MemoryBlock readRegularFile(const juce::File& file)
{
    juce::MemoryBlock data;
#if JUCE_WINDOWS
    if (file.existsAsFile())
        file.loadFileAsData(data);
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
        char buffer[16384];
        for (;;)
        {
            const auto got = ::read(fd, buffer, sizeof(buffer));
            if (got > 0)
                data.append(buffer, (size_t) got);
            else if (got < 0 && errno == EINTR)
                continue;
            else
            {
                if (got < 0)
                    data.reset(); // a half-read file is an unreadable one
                break;
            }
        }
    }
    ::close(fd);
#endif
    return data;
}

bool decodeUnicode(const juce::MemoryBlock& data, juce::String& text)
{
    const auto* bytes = static_cast<const unsigned char*>(data.getData());
    const auto size = data.getSize();
    const bool utf16 = size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff));
    if (!utf16 && !isWellFormedUtf8(static_cast<const char*>(data.getData()), size))
        return false;
    text = juce::String::createStringFromData(data.getData(), (int) size);
    return true;
}

juce::String decodeLatin1(const juce::MemoryBlock& data)
{
    std::string utf8;
    utf8.reserve(data.getSize() * 2);
    for (size_t i = 0; i < data.getSize(); ++i)
    {
        const auto byte = static_cast<unsigned char>(data[i]);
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
    return juce::String::fromUTF8(utf8.data(), (int) utf8.size());
}
bool readTuningFile(const juce::File& file, juce::String& text, juce::String& error)
{
    if (!file.existsAsFile())
    {
        error = file.getFileName() + " could not be found.";
        return false;
    }
    const auto data = readRegularFile(file);
    if (!decodeUnicode(data, text))
        text = decodeLatin1(data);
    if (text.isEmpty())
    {
        error = file.getFileName() + " could not be read.";
        return false;
    }
    return true;
}
} // namespace tormeldrizzek::textFile
