#include "SafeXml.h"

#include "../../platform/Platform.h"

#include <algorithm>
#include <vector>

namespace
{
// UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates, nothing
// above U+10FFFF. The framework decodes those forms without complaint, but
// counts their bytes and characters inconsistently, so a name holding one
// comes out cut short when written again.
bool isStrictUtf8 (const juce::String& text)
{
    const auto* s = reinterpret_cast<const juce::uint8*> (text.toRawUTF8());

    for (size_t i = 0; s[i] != 0;)
    {
        const auto b = s[i];
        int continuation = 0;
        juce::uint8 low = 0x80, high = 0xbf; // range of the first continuation byte

        if (b < 0x80)
            continuation = 0;
        else if (b >= 0xc2 && b <= 0xdf)
            continuation = 1;
        else if (b == 0xe0)
            continuation = 2, low = 0xa0;
        else if (b == 0xed)
            continuation = 2, high = 0x9f;
        else if (b >= 0xe1 && b <= 0xef)
            continuation = 2;
        else if (b == 0xf0)
            continuation = 3, low = 0x90;
        else if (b >= 0xf1 && b <= 0xf3)
            continuation = 3;
        else if (b == 0xf4)
            continuation = 3, high = 0x8f;
        else
            return false;

        ++i;

        for (int k = 0; k < continuation; ++k, ++i)
        {
            const auto c = s[i];

            if (c < (k == 0 ? low : 0x80) || c > (k == 0 ? high : 0xbf))
                return false;
        }
    }

    return true;
}

// A state or preset document holds a handful of elements. The framework's
// reader follows nested elements (and markup inside entity references) by
// recursion, at most one level per '<', so a cap on those also keeps it from
// running out of stack on deeply nested text.
constexpr int maxMarkupCharacters = 256;

bool hasTooMuchMarkup (const juce::String& text)
{
    int count = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p == '<' && ++count > maxMarkupCharacters)
            return true;

    return false;
}

// Written back out, a document takes one '<' for its declaration and up to
// two for each element (the framework's reader is lenient: unclosed elements
// are closed for it, so text can hold more elements than it has end tags).
// Refusing documents with more elements than fit under the cap above keeps
// every document that is accepted acceptable again once it is saved.
constexpr int maxElements = (maxMarkupCharacters - 1) / 2;

int countElements (const juce::XmlElement& element, int limit)
{
    int count = 1;

    for (const auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
            continue;

        count += countElements (*child, limit - count);

        if (count > limit)
            break;
    }

    return count;
}

// The framework's reader takes an entity whose expansion starts with '<' as
// markup and reads it from the expansion's own text, where a reference cut
// off at its end ("&#x") makes it read past the end of that text. Two things
// expand that way: an unknown entity, which expands to its own name (the
// reader takes everything up to the next ';' as the name), and an entity a
// document type declaration defines. Neither has a place in a state document,
// so a document type declaration is refused, and so is every '&' that does
// not start a well-formed reference: '&' then a name, '#' and decimal digits,
// or "#x" and hexadecimal digits, closed by ';'. The rule holds in comments
// and CDATA too, which the program never writes.
bool hasDocumentTypeDeclaration (const juce::String& text)
{
    return text.containsIgnoreCase ("<!DOCTYPE");
}

bool isNameCharacter (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '_' || c == ':' || c == '-' || c == '.' || c >= 0x80;
}

bool hasMalformedReference (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (*p != '&')
            continue;

        auto q = p + 1;
        int count = 0;

        if (*q == '#')
        {
            ++q;
            const bool hex = *q == 'x' || *q == 'X';

            if (hex)
                ++q;

            for (; hex ? juce::CharacterFunctions::getHexDigitValue (*q) >= 0 : (*q >= '0' && *q <= '9'); ++q)
                ++count;
        }
        else
        {
            if (*q == '-' || *q == '.' || (*q >= '0' && *q <= '9'))
                return true;

            for (; isNameCharacter (*q); ++q)
                ++count;
        }

        if (count == 0 || *q != ';')
            return true;

        p = q;
    }

    return false;
}

// The framework's reader loops for ever on a processing instruction that is
// followed by text inside an element: it skips the instruction while looking
// for the next element, finds text, steps back to before the instruction to
// read the text and stops at the instruction again. The declaration at the
// very start is read safely; any other instruction is refused.
bool hasProcessingInstructionAfterDeclaration (const juce::String& text)
{
    auto rest = text.trimStart();

    if (rest.startsWith ("<?xml"))
    {
        const int end = rest.indexOf ("?>");

        if (end < 0)
            return true;

        rest = rest.substring (end + 2);
    }

    return rest.contains ("<?");
}

// An element may not name an attribute twice. The framework reads such an
// element into a tree that holds the property twice: readers then see the
// first value while writing the tree out keeps the last one.
bool hasRepeatedAttribute (const juce::XmlElement& element)
{
    std::vector<juce::String> names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.push_back (element.getAttributeName (i));

    std::sort (names.begin(), names.end());

    if (std::adjacent_find (names.begin(), names.end()) != names.end())
        return true;

    for (const auto* child : element.getChildIterator())
        if (hasRepeatedAttribute (*child))
            return true;

    return false;
}
} // namespace

namespace SafeXml
{
std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    // A well-formed document ends with '>' after any trailing white space.
    if (! text.trimEnd().endsWithChar ('>'))
        return nullptr;

    if (! isStrictUtf8 (text) || hasTooMuchMarkup (text) || hasProcessingInstructionAfterDeclaration (text)
        || hasDocumentTypeDeclaration (text) || hasMalformedReference (text))
        return nullptr;

    auto element = juce::XmlDocument::parse (text);

    if (element != nullptr && (hasRepeatedAttribute (*element) || countElements (*element, maxElements) > maxElements))
        return nullptr;

    return element;
}

std::unique_ptr<juce::XmlElement> parseData (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max())
        return nullptr;

    const auto* bytes = static_cast<const juce::uint8*> (data);

    // UTF-16 with a byte-order mark: the framework converts it safely.
    if (numBytes >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
        return parse (juce::String::createStringFromData (data, (int) numBytes));

    if (numBytes >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
    {
        bytes += 3;
        numBytes -= 3;
    }

    const auto* text = reinterpret_cast<const char*> (bytes);

    if (! juce::CharPointer_UTF8::isValidString (text, (int) numBytes))
        return nullptr;

    return parse (juce::String::fromUTF8 (text, (int) numBytes));
}

bool readFile (const juce::File& file, juce::MemoryBlock& content)
{
    return platform::readRegularFile (file, maxFileBytes, content);
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file)
{
    juce::MemoryBlock content;

    if (! readFile (file, content))
        return nullptr;

    return parseData (content.getData(), content.getSize());
}

std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes)
{
    // The same wrapping as juce::AudioProcessor::copyXmlToBinary: a magic
    // number, the text's length, then the text.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return nullptr;

    const auto stringLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (stringLength <= 0)
        return nullptr;

    return parseData (static_cast<const char*> (data) + 8, (size_t) juce::jmin (sizeInBytes - 8, stringLength));
}
} // namespace SafeXml
