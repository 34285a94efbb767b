#pragma once
// The framework's XML reader never returns from a processing instruction ("<?...?>") that is
// followed by text inside an element: it skips the instruction as white space, rolls back to
// read the text, stops at the instruction again, and so on. What this program writes holds
// "<?" only in the leading declaration, so text from outside with one anywhere else is refused
// before it reaches that reader.
#include <cstddef>

namespace tormeldrizzek
{
// True when "<?" occurs in the first `size` bytes (up to a zero byte) anywhere but at the start
// of the text, after optional white space and a UTF-8 byte-order mark.
bool hasInstructionAfterDeclaration(const char* bytes, std::size_t size) noexcept;
} // namespace tormeldrizzek
