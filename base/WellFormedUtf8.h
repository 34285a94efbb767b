#pragma once
// The framework steps through a string's characters by their lead bytes alone, so a string
// made from bytes that are not well-formed UTF-8 makes it read past the end of its memory. Text
// from outside (state blocks, file names) is checked with this before it becomes a string.
#include <cstddef>

namespace tormeldrizzek
{
// True when the first `size` bytes (up to a zero byte, which ends the text) are well-formed
// UTF-8 as Unicode defines it: every lead byte followed by exactly the continuation bytes it
// announces, and no overlong form, surrogate or code point beyond U+10FFFF. That is what keeps
// the framework's stepping and copying inside the text. Reads nothing past `size` bytes.
bool isWellFormedUtf8(const char* bytes, std::size_t size) noexcept;
} // namespace tormeldrizzek
