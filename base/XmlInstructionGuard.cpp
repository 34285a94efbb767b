/*
 * Scans once for "<?" after skipping an optional UTF-8 byte-order mark, leading white space and
 * one leading declaration; any later "<?" is reported.
 */
#include "base/XmlInstructionGuard.h"

namespace tormeldrizzek
{
bool hasInstructionAfterDeclaration(const char* bytes, std::size_t size) noexcept
{
    std::size_t i = 0;
    if (size >= 3 && (unsigned char) bytes[0] == 0xEF && (unsigned char) bytes[1] == 0xBB
        && (unsigned char) bytes[2] == 0xBF)
        i = 3;
    while (i < size && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    // The declaration itself: skip to its end.
    if (i + 1 < size && bytes[i] == '<' && bytes[i + 1] == '?')
    {
        i += 2;
        while (i + 1 < size && bytes[i] != 0 && !(bytes[i] == '?' && bytes[i + 1] == '>'))
            ++i;
        // When the declaration does not close before size, this puts i at or past size, so the
        // loop below does not run.
        i += 2;
    }
    for (; i + 1 < size && bytes[i] != 0; ++i)
        if (bytes[i] == '<' && bytes[i + 1] == '?')
            return true;
    return false;
}
} // namespace tormeldrizzek
