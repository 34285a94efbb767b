#include "base/WellFormedUtf8.h"

namespace tormeldrizzek
{
bool isWellFormedUtf8(const char* bytes, std::size_t size) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    while (i < size && p[i] != 0)
    {
        const unsigned lead = p[i++];
        // 0x80..0xC1 cannot lead (continuations and overlong two-byte forms); 0xF5.. is beyond U+10FFFF.
        const int extra = lead < 0x80 ? 0 : lead < 0xC2 ? -1 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF5 ? 3 : -1;
        if (extra < 0 || size - i < (std::size_t) extra)
            return false;

        // The second byte's range also excludes overlong three- and four-byte forms (E0, F0),
        // surrogates (ED) and code points beyond U+10FFFF (F4). The framework sizes a copy by the
        // characters it decodes, so an overlong form would make the copy longer than its memory.
        const unsigned second = extra > 0 ? p[i] : 0x80;
        const unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
        if (second < low || second > high)
            return false;

        for (int k = 0; k < extra; ++k)
            if ((p[i++] & 0xC0) != 0x80)
                return false;
    }
    return true;
}
} // namespace tormeldrizzek
