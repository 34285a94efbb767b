#include "base/XmlNestingGuard.h"

#include <cstring>
#include <initializer_list>

namespace tormeldrizzek
{
namespace
{
bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The framework's name characters below 128; above, its choice depends on the locale.
bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':'
           || c == '.' || c == '-';
}

// Where the framework asks the locale (a character outside ASCII, or a control character some
// locales count as white space), this pass cannot tell what it will do.
bool isLocaleDependent(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || (u < 0x20 && !isAsciiSpace(c));
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Follows the framework's XML reader over the text with a depth counter for its recursion.
class NestingFollower
{
public:
    NestingFollower(const char* bytes, std::size_t size) : p(bytes), end(bytes)
    {
        const auto* zero = static_cast<const char*>(std::memchr(bytes, 0, size));
        end = zero != nullptr ? zero : bytes + size;
    }

    XmlNestingFault run()
    {
        if (end - p >= 3 && startsWith("\xEF\xBB\xBF"))
            p += 3;
        if (const auto next = skipSpace(true); next != Next::carryOn)
            return outcome(next);
        if (startsWith("<?xml"))
        {
            if (!skipPast(0, "?>"))
                return XmlNestingFault::none; // the reader refuses the header
            if (const auto next = skipSpace(true); next != Next::carryOn)
                return outcome(next);
        }
        if (startsWith("<!DOCTYPE"))
            return XmlNestingFault::documentType;
        if (atEnd() || *p != '<')
            return XmlNestingFault::none; // no document element: nothing is nested
        return followElements();
    }

private:
    // What following one stretch found: go on, the reader nests no further from here (its input
    // ran out, or it gave up and unwinds), or a fault.
    enum class Next
    {
        carryOn,
        readerStops,
        fault,
    };

    XmlNestingFault outcome(Next next) const { return next == Next::fault ? fault : XmlNestingFault::none; }

    Next refuse(XmlNestingFault why)
    {
        fault = why;
        return Next::fault;
    }

    bool atEnd() const { return p >= end; }
    char at(std::ptrdiff_t k) const { return p + k < end ? p[k] : '\0'; }

    bool startsWith(const char* text) const
    {
        const auto n = static_cast<std::ptrdiff_t>(std::strlen(text));
        return end - p >= n && std::memcmp(p, text, static_cast<std::size_t>(n)) == 0;
    }

    bool startsWithIgnoringCase(const char* text) const
    {
        for (std::ptrdiff_t k = 0; text[k] != '\0'; ++k)
        {
            char c = at(k);
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != text[k])
                return false;
        }
        return true;
    }

    const char* find(const char* text, const char* from) const
    {
        const auto n = std::strlen(text);
        for (const char* q = from; q + n <= end; ++q)
            if (std::memcmp(q, text, n) == 0)
                return q;
        return nullptr;
    }

    // Past the mark that ends a construct starting here (its own opening mark `openLength` bytes
    // long): a comment, an instruction, a declaration, character data. False when the text ends
    // first, where the reader runs out of input too.
    bool skipPast(std::size_t openLength, const char* closingMark)
    {
        const auto* close = find(closingMark, p + openLength);
        if (close == nullptr)
            return false;
        p = close + std::strlen(closingMark);
        return true;
    }

    // One character, as the framework steps: a lead byte and its continuation bytes.
    void stepCharacter()
    {
        if (atEnd())
            return;
        ++p;
        while (!atEnd() && (static_cast<unsigned char>(*p) & 0xC0) == 0x80)
            ++p;
    }

    // White space, comments and processing instructions, as the reader skips them before each
    // token. `structural`: at a place where a character outside ASCII would be decided by the
    // locale (in character data it makes no difference where the skip stops).
    Next skipSpace(bool structural)
    {
        for (;;)
        {
            while (!atEnd() && isAsciiSpace(*p))
                ++p;
            if (atEnd())
                return Next::readerStops;
            if (startsWith("<!--") || startsWith("<?"))
            {
                const bool comment = p[1] == '!';
                if (!skipPast(comment ? 4 : 2, comment ? "-->" : "?>"))
                    return Next::readerStops;
                continue;
            }
            if (structural && isLocaleDependent(*p))
                return refuse(XmlNestingFault::unfollowableMarkup);
            return Next::carryOn;
        }
    }

    // A reference from its '&', in a quoted value or in character data.
    Next followReference(bool inCharacterData)
    {
        ++p;
        for (const char* predefined : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            if (startsWithIgnoringCase(predefined))
            {
                p += std::strlen(predefined);
                return Next::carryOn;
            }
        if (at(0) == '#')
        {
            ++p;
            if (at(0) == 'x' || at(0) == 'X')
            {
                ++p;
                // Up to eight digits; the character that ends them is stepped over, whatever it is.
                for (int digits = 0; at(0) != ';'; ++p)
                    if (hexValue(at(0)) < 0 || ++digits > 8)
                        break;
                stepCharacter();
            }
            else if (at(0) >= '0' && at(0) <= '9')
            {
                // Up to twelve characters of any kind are read as digits, and one more stepped over.
                for (int digits = 0;; stepCharacter())
                {
                    if (atEnd())
                        return Next::readerStops;
                    if (*p == ';' || ++digits > 12)
                        break;
                }
                stepCharacter();
            }
            return Next::carryOn;
        }
        const auto* semicolon = find(";", p);
        if (semicolon == nullptr)
            return Next::readerStops;
        // Without a document type an unknown name comes back as its own text; in character data
        // one that begins a tag would be read as elements.
        const bool beginsATag = *p == '<' && semicolon - p > 1;
        p = semicolon + 1;
        if (inCharacterData && beginsATag)
            return refuse(XmlNestingFault::unfollowableMarkup);
        return Next::carryOn;
    }

    // A quoted attribute value from its opening quote.
    Next followQuotedValue()
    {
        const char quote = *p++;
        for (;;)
        {
            if (atEnd())
                return Next::readerStops;
            if (*p == quote)
            {
                ++p;
                return Next::carryOn;
            }
            if (*p == '&')
            {
                if (const auto next = followReference(false); next != Next::carryOn)
                    return next;
                continue;
            }
            ++p;
        }
    }

    // Character data up to the next tag (comments inside it skipped).
    Next followCharacterData()
    {
        for (;;)
        {
            if (atEnd())
                return Next::readerStops;
            if (startsWith("<!--"))
            {
                if (!skipPast(4, "-->"))
                    return Next::readerStops;
                continue;
            }
            if (*p == '<')
                return Next::carryOn;
            if (*p == '&')
            {
                if (const auto next = followReference(true); next != Next::carryOn)
                    return next;
                continue;
            }
            ++p;
        }
    }

    // From the '<' of a start tag to the end of its attributes. Sets `opened` when the element
    // goes on to its content, leaves it clear when the element ended with its tag (an empty
    // element, or one the reader cut short at a character it does not expect).
    Next followStartTag(bool& opened)
    {
        opened = false;
        ++p;
        if (atEnd() || !isNameChar(*p))
        {
            if (const auto next = skipSpace(true); next != Next::carryOn)
                return next;
            if (!isNameChar(*p))
                return Next::readerStops; // a tag without a name: the reader unwinds
        }
        while (!atEnd() && isNameChar(*p))
            ++p;

        for (;;)
        {
            if (const auto next = skipSpace(true); next != Next::carryOn)
                return next;
            if (startsWith("/>"))
            {
                p += 2;
                return Next::carryOn;
            }
            if (*p == '>')
            {
                ++p;
                opened = true;
                return Next::carryOn;
            }
            if (!isNameChar(*p))
                return Next::carryOn; // the element ends here, the character unread

            while (!atEnd() && isNameChar(*p))
                ++p;
            if (const auto next = skipSpace(true); next != Next::carryOn)
                return next;
            if (*p++ != '=')
                return Next::carryOn; // the element ends, that character read
            if (const auto next = skipSpace(true); next != Next::carryOn)
                return next;
            if (*p != '"' && *p != '\'')
                return Next::carryOn;
            if (const auto next = followQuotedValue(); next != Next::carryOn)
                return next;
        }
    }

    XmlNestingFault followElements()
    {
        int depth = 0;
        bool atStartTag = true;
        for (;;)
        {
            if (atStartTag)
            {
                if (++depth > maxXmlNestingDepth)
                    return XmlNestingFault::tooDeep;
                bool opened = false;
                if (const auto next = followStartTag(opened); next != Next::carryOn)
                    return outcome(next);
                if (!opened && --depth == 0)
                    return XmlNestingFault::none; // the document element is complete
                atStartTag = false;
                continue;
            }

            // The content of the innermost open element.
            if (const auto next = skipSpace(false); next != Next::carryOn)
                return outcome(next);
            if (startsWith("</"))
            {
                const auto* close = find(">", p);
                if (close == nullptr)
                    return XmlNestingFault::none; // every open element ends at this tag
                p = close + 1;
                if (--depth == 0)
                    return XmlNestingFault::none;
                continue;
            }
            if (startsWith("<![CDATA["))
            {
                if (!skipPast(9, "]]>"))
                    return XmlNestingFault::none;
                continue;
            }
            if (*p == '<')
            {
                atStartTag = true;
                continue;
            }
            if (const auto next = followCharacterData(); next != Next::carryOn)
                return outcome(next);
        }
    }

    const char* p;
    const char* end;
    XmlNestingFault fault = XmlNestingFault::none;
};
} // namespace

XmlNestingFault findXmlNestingFault(const char* bytes, std::size_t size) noexcept
{
    if (bytes == nullptr)
        return XmlNestingFault::none;
    return NestingFollower(bytes, size).run();
}
} // namespace tormeldrizzek
