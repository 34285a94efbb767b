#pragma once
// The framework reads XML by recursion, one call per element level, and every value tree made
// from it is built, copied and destroyed the same way: a document that nests a few hundred
// thousand elements overflows the stack, and long before that each level costs time that grows
// with the depth. This program's own documents nest a handful of levels (preset, state, tree,
// oscillator, analysis; the settings file's stored preset one more), so text from outside that
// nests deeper than maxXmlNestingDepth is refused before the framework's reader sees it.
//
// The depth is found by one pass over the bytes that follows the framework's reader step by
// step (its tags, quoted values, references, comments and character data), with a counter in
// place of its recursion. Whatever that pass cannot follow safely is refused as well: a
// document type declaration (its entities are expanded recursively, a self-reference overflows
// the stack and nested ones multiply), a reference whose name begins a tag (which the framework
// would parse as elements), and any character outside ASCII where the framework decides by the
// machine's locale whether it is a name character or white space.
#include <cstddef>

namespace tormeldrizzek
{
inline constexpr int maxXmlNestingDepth = 32;

enum class XmlNestingFault
{
    none,
    tooDeep,
    documentType,
    unfollowableMarkup,
};

// The first fault found in the first `size` bytes (a zero byte ends the text), which must be
// well-formed UTF-8 holding no processing instruction after the leading declaration. `none`
// also when the framework's reader would give up before nesting any deeper than the limit
// (text cut short, a tag without a name): it then reports its own error.
XmlNestingFault findXmlNestingFault(const char* bytes, std::size_t size) noexcept;
} // namespace tormeldrizzek
