/*
 * Turns a preset file, a wrapped host state or plain text into an XML tree, or null. fromFile and
 * fromBinary bound their input and hand its bytes to fromText, which trims them, checks the
 * encoding, has FlatShape walk the grammar and gives the framework's parser the text from
 * rootStart on; readValues then rewrites the numbers in the finished tree. FlatShape's walk is one
 * position that moves forward: a read method that succeeds leaves it just behind what it accepted,
 * and one that fails ends the walk. The skip methods leave it in place on a mismatch, so
 * alternatives can be tried in turn.
 */
#include "FlatXmlReader.h"

#include "ClassicNumbers.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace
{
constexpr size_t maximumNameBytes = 128;
// Counted from behind the opening "<?xml" to the closing "?>".
constexpr size_t maximumDeclarationBytes = 256;

bool isWhiteSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameStart (char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

bool isNameChar (char c)
{
    return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isCodePoint (juce::uint32 c)
{
    return c > 0 && c <= 0x10ffff && (c < 0xd800 || c > 0xdfff);
}

int digitValue (char c, bool hex)
{
    if (hex)
        return juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) c);

    return c >= '0' && c <= '9' ? c - '0' : -1;
}

// The length of the well-formed UTF-8 sequence at i (no overlong form, no surrogate), or 0.
size_t sequenceLength (std::string_view text, size_t i)
{
    const auto lead = (juce::uint8) text[i];

    if (lead < 0x80)
        return 1;

    // The lead byte tells how many bytes follow: 0xe2 gives 2. A stray continuation byte (0x80 to
    // 0xbf) and 0xf8 upwards give 0 and are refused, as is a sequence that the end of the text
    // cuts short.
    const auto extra = lead >= 0xf8 ? 0u : lead >= 0xf0 ? 3u : lead >= 0xe0 ? 2u : lead >= 0xc0 ? 1u : 0u;

    if (extra == 0 || text.size() - i <= extra)
        return 0;

    // Keeps the lead byte's own bits: 5, 4 or 3 of them for 1, 2 or 3 following bytes. The euro
    // sign, e2 82 ac, starts as 2, becomes 0x82 and then 0x20ac.
    juce::uint32 c = lead & (0x3fu >> extra);

    for (size_t k = 1; k <= extra; ++k)
    {
        const auto next = (juce::uint8) text[i + k];

        if ((next & 0xc0) != 0x80)
            return 0;

        c = (c << 6) | (next & 0x3fu);
    }

    // Indexed by the number of following bytes: the first character that needs that many. c0 80
    // decodes to 0, which is below 0x80, and is refused as overlong.
    const juce::uint32 smallest[] = { 0, 0x80, 0x800, 0x10000 };
    return c < smallest[extra] || !isCodePoint (c) ? 0 : extra + 1;
}

// Well-formed UTF-8 of characters that XML allows unescaped.
bool isValidText (std::string_view text)
{
    // Steps by whole sequences. A length of 0 has to end the loop, or it would stand still;
    // control characters other than tab, line feed and carriage return get it too.
    for (size_t i = 0, length = 0; i < text.size(); i += length)
    {
        const auto c = text[i];
        length = (juce::uint8) c < 0x20 && !isWhiteSpace (c) ? 0 : sequenceLength (text, i);

        if (length == 0)
            return false;
    }

    return true;
}

// Walks the text once and accepts only the flat shape: an optional declaration, the root element,
// children without content, white space between them.
class FlatShape
{
public:
    explicit FlatShape (std::string_view textToCheck)
        : text (textToCheck)
    {
    }

    bool isFlat()
    {
        skipWhiteSpace();

        if (skip ("<?xml") && !skipDeclaration())
            return false;

        skipWhiteSpace();
        rootStart = position;

        if (!readRoot())
            return false;

        skipWhiteSpace();
        return atEnd();
    }

    // Where the root element starts: the framework's parser never sees the declaration, whose
    // encoding it asserts on in debug builds.
    size_t rootStart = 0;

private:
    bool readRoot()
    {
        return readElement (
            [this] (std::string_view name)
            {
                // The end tag is looked for before the count, so exactly maximumChildren children
                // still pass. At the end of the text neither an end tag nor a child matches, which
                // ends the loop.
                for (int children = 0;; ++children)
                {
                    skipWhiteSpace();

                    if (startsWith ("</"))
                        return readEndTag (name);

                    if (children == FlatXmlReader::maximumChildren || !readChild())
                        return false;
                }
            });
    }

    bool readChild()
    {
        // Nothing but white space may precede the end tag, so a child that holds text or another
        // element fails here, and the calls nest no deeper than root and child.
        return readElement (
            [this] (std::string_view name)
            {
                skipWhiteSpace();
                return readEndTag (name);
            });
    }

    // A start tag, then, unless it closes itself, what readContent (name) reads up to the end tag.
    template <typename ReadContent>
    bool readElement (ReadContent&& readContent)
    {
        std::string_view name;
        bool isEmpty = false;

        if (!readStartTag (name, isEmpty))
            return false;

        return isEmpty || readContent (name);
    }

    // "<name attributes>" or "<name attributes/>".
    bool readStartTag (std::string_view& name, bool& isEmpty)
    {
        if (!skip ('<') || !readName (name))
            return false;

        std::vector<std::string_view> attributeNames;

        for (;;)
        {
            const auto hadWhiteSpace = skipWhiteSpace();

            if (skip ('>'))
                return true;

            if (skip ("/>"))
            {
                isEmpty = true;
                return true;
            }

            // White space has to precede each attribute: b="1"c="2" is refused at the c.
            if (!hadWhiteSpace || !readAttribute (attributeNames))
                return false;
        }
    }

    // A name given twice is not XML, and would leave a state that changes on its round trip.
    bool readAttribute (std::vector<std::string_view>& names)
    {
        std::string_view name;

        // The count is compared before the name is stored, so the 65th attribute fails. The limit
        // also keeps the linear search for duplicates short.
        if (!readName (name) || !readValue() || (int) names.size() == FlatXmlReader::maximumAttributes
            || std::find (names.begin(), names.end(), name) != names.end())
            return false;

        names.push_back (name);
        return true;
    }

    bool readEndTag (std::string_view name)
    {
        std::string_view endName;

        if (!skip ("</") || !readName (endName) || endName != name)
            return false;

        skipWhiteSpace();
        return skip ('>');
    }

    // '=' and a quoted value, whose "&" start the standard entities or character references.
    bool readValue()
    {
        skipWhiteSpace();

        if (!skip ('='))
            return false;

        skipWhiteSpace();

        if (atEnd() || (text[position] != '"' && text[position] != '\''))
            return false;

        const auto quote = text[position++];
        const auto start = position;

        while (!atEnd() && text[position] != quote)
        {
            // The limit counts bytes as written, before references are resolved. Refusing '<' also
            // stops a value whose closing quote is missing at the next tag at the latest.
            if (position - start > FlatXmlReader::maximumValueBytes || text[position] == '<')
                return false;

            if (text[position] != '&')
                ++position;
            else if (!readReference())
                return false;
        }

        return skip (quote);
    }

    bool readReference()
    {
        ++position;

        for (const auto* entity : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            if (skip (entity))
                return true;

        if (!skip ('#'))
            return false;

        // Only a small x marks hexadecimal; a capital X is refused as a bad decimal digit.
        const auto hex = skip ('x');
        juce::uint32 c = 0;
        int digits = 0;

        for (; !atEnd() && text[position] != ';'; ++position, ++digits)
        {
            const auto digit = digitValue (text[position], hex);

            // Testing c before it grows keeps it within 32 bits: it reaches 0x10ffff * 16 + 15 at
            // most. The digits 20ac pass through 2, 0x20 and 0x20a to 0x20ac.
            if (digit < 0 || c > 0x10ffff)
                return false;

            c = c * (hex ? 16u : 10u) + (juce::uint32) digit;
        }

        return digits > 0 && isCodePoint (c) && skip (';');
    }

    bool skipDeclaration()
    {
        const auto end = text.find ("?>", position);

        if (end == std::string_view::npos || end - position > maximumDeclarationBytes)
            return false;

        const auto declaration = text.substr (position, end - position);

        // A bracket in between shows that the closing mark found lies beyond the declaration, as
        // when its own is missing.
        if (declaration.find_first_of ("<>") != std::string_view::npos)
            return false;

        position = end + 2;
        return true;
    }

    bool readName (std::string_view& name)
    {
        const auto start = position;

        if (atEnd() || !isNameStart (text[position]))
            return false;

        // Goes at most one byte past the limit, which is enough for the size check below to refuse
        // the name.
        while (!atEnd() && isNameChar (text[position]) && position - start <= maximumNameBytes)
            ++position;

        name = text.substr (start, position - start);
        return name.size() <= maximumNameBytes;
    }

    bool skipWhiteSpace()
    {
        const auto start = position;

        while (!atEnd() && isWhiteSpace (text[position]))
            ++position;

        return position > start;
    }

    bool skip (char c)
    {
        if (atEnd() || text[position] != c)
            return false;

        ++position;
        return true;
    }

    bool skip (std::string_view prefix)
    {
        if (!startsWith (prefix))
            return false;

        position += prefix.size();
        return true;
    }

    bool startsWith (std::string_view prefix) const
    {
        // substr shortens at the end of the text, so a prefix that no longer fits compares
        // unequal. It needs position <= text.size(), which holds because the methods move only
        // over bytes they have seen.
        return text.substr (position, prefix.size()) == prefix;
    }
    bool atEnd() const { return position >= text.size(); }

    std::string_view text;
    size_t position = 0;
};

// A value written under a decimal-comma locale is read as the number it meant; one that is not
// finite is dropped.
void readValues (juce::XmlElement& root)
{
    for (auto* child : root.getChildIterator())
    {
        if (!child->hasAttribute ("value"))
            continue;

        const auto value = ClassicNumbers::fromLocaleText (child->getStringAttribute ("value"));

        // Tested as a float, because 1e300 is a finite double but too large for a float, and is
        // dropped as well.
        if (std::isfinite ((float) value.getDoubleValue()))
            child->setAttribute ("value", value);
        else
            child->removeAttribute ("value");
    }
}
} // namespace

std::unique_ptr<juce::XmlElement> FlatXmlReader::fromText (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr || numBytes > maximumBytes)
        return {};

    std::string_view text (utf8, numBytes);
    text = text.substr (0, text.find ('\0'));

    if (text.substr (0, 3) == "\xef\xbb\xbf")
        text.remove_prefix (3);

    FlatShape shape (text);

    // isFlat() has to run before rootStart is read below. An empty text passes the first test and
    // fails the second for want of a root.
    if (!isValidText (text) || !shape.isFlat())
        return {};

    const auto root = text.substr (shape.rootStart);
    auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 (root.data(), (int) root.size()));

    if (xml != nullptr)
        readValues (*xml);

    return xml;
}

std::unique_ptr<juce::XmlElement> FlatXmlReader::fromBinary (const void* data, int sizeInBytes)
{
    // The framework's own marker of an XML state.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    // The size is tested first, since reading the marker takes four bytes and the whole header
    // eight.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    // A stored length beyond the int range turns negative and is refused. One larger than the data
    // is cut to what is there: 100 bytes that claim 500 give 92.
    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0)
        return {};

    return fromText (bytes + 8, (size_t) std::min (sizeInBytes - 8, length));
}

std::unique_ptr<juce::XmlElement> FlatXmlReader::fromFile (const juce::File& file)
{
    juce::MemoryBlock data;

    // The size is asked before loading, so an oversized file is not read into memory.
    if (file.getSize() > (juce::int64) maximumBytes || !file.loadFileAsData (data))
        return {};

    return fromText (static_cast<const char*> (data.getData()), data.getSize());
}
