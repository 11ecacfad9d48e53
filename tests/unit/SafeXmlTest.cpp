#include <gtest/gtest.h>

#include "processor/state/SafeXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

TEST (SafeXml, TextCutOffInsideACharacterReferenceIsRefused)
{
    const struct { const char* text; bool parses; } cases[] = {
        { "<a>&#x", false },
        { "<a>&#x1", false },
        { "<a>&#x12345678", false },
        { "<a b=\"&#x", false },
        { "<a>&#12", false },
        { "<a/>", true },
        { "<a b=\"1\"/>  \r\n", true },
        { "<?xml version=\"1.0\"?><a>&#x41;</a>", true },
        { "<a><!-- note --></a><!-- trailing -->", true },
        { "", false },
        { "hello", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SafeXml::parse (c.text) != nullptr, c.parses) << c.text;

    EXPECT_EQ (SafeXml::parse ("<a>&#x41;</a>")->getAllSubText(), "A");
}

TEST (SafeXml, BinaryWrappingMatchesTheFramework)
{
    juce::XmlElement element ("STATE");
    element.setAttribute ("value", 3);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (element, blob);

    const auto xml = SafeXml::fromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->isEquivalentTo (&element, false));

    EXPECT_EQ (SafeXml::fromBinary (nullptr, 100), nullptr);
    EXPECT_EQ (SafeXml::fromBinary (blob.getData(), 8), nullptr);
    EXPECT_EQ (SafeXml::fromBinary ("plain text, no wrapping", 23), nullptr);

    // A wrapped text that stops inside a character reference.
    const char cut[] = "<a>&#x4";
    juce::MemoryBlock bad (blob.getData(), 8);
    bad.append (cut, sizeof (cut));
    const auto length = (juce::uint32) sizeof (cut);
    std::memcpy (static_cast<char*> (bad.getData()) + 4, &length, 4);
    EXPECT_EQ (SafeXml::fromBinary (bad.getData(), (int) bad.getSize()), nullptr);
}

TEST (SafeXml, InvalidUtf8IsRefusedAndByteOrderMarksAreRead)
{
    const std::string cases[] = {
        std::string ("<a b=\"\xc9") + "\"/>",     // a lead byte that swallows what follows
        std::string ("<a>x</a>\xc2"),             // a lead byte at the very end
        std::string ("<a>\xff</a>"),
    };

    for (const auto& c : cases)
        EXPECT_EQ (SafeXml::parseData (c.data(), c.size()), nullptr);

    const std::string bom ("\xef\xbb\xbf<a b=\"\xc3\xa9\"/>");
    const auto withBom = SafeXml::parseData (bom.data(), bom.size());
    ASSERT_NE (withBom, nullptr);
    EXPECT_EQ (withBom->getStringAttribute ("b"), juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")));

    const char16_t utf16[] = u"\xfeff<a b=\"2\"/>";
    const auto fromUtf16 = SafeXml::parseData (utf16, sizeof (utf16) - sizeof (char16_t));
    ASSERT_NE (fromUtf16, nullptr);
    EXPECT_EQ (fromUtf16->getIntAttribute ("b"), 2);
}

TEST (SafeXml, TextThatWouldHangOrExhaustTheReaderIsRefused)
{
    const auto nested = [] (int depth)
    {
        juce::String text;
        for (int i = 0; i < depth; ++i) text << "<a>";
        for (int i = 0; i < depth; ++i) text << "</a>";
        return text;
    };

    // Empty elements take one '<' each, however they are written back.
    const auto flat = [] (int count)
    {
        return "<r>" + juce::String::repeatedString ("<a/>", count) + "</r>";
    };

    const struct { juce::String text; bool parses; } cases[] = {
        // A processing instruction before text inside an element: the
        // framework's reader would loop for ever.
        { "<a><?pi?>text</a>", false },
        { "<?xml version=\"1.0\"?><a><?pi?></a>", false },
        { "<?xml version=\"1.0\"?>\r\n<a>text</a>", true },
        { "  <?xml version=\"1.0\"?><a/>", true },
        // At most 256 '<' in all, and no more elements than can be written
        // back under that: a declaration and two tags each.
        { nested (127), true },
        { nested (128), false },
        { nested (129), false },
        { flat (126), true },
        { flat (127), false },
        // An attribute named twice.
        { "<a x=\"1\" y=\"2\"/>", true },
        { "<a><b x=\"1\" x=\"2\"/></a>", false },
        // Overlong forms and surrogates are not UTF-8.
        { juce::String (juce::CharPointer_UTF8 ("<a n=\"\xc3\xa9\"/>")), true },
        { juce::String (juce::CharPointer_UTF8 ("<PLU\xc0\xb6NSTATE/>")), false },
        { juce::String (juce::CharPointer_UTF8 ("<a n=\"\xed\xa0\x80\"/>")), false },
    };

    for (const auto& c : cases)
    {
        const auto element = SafeXml::parse (c.text);
        EXPECT_EQ (element != nullptr, c.parses) << c.text.substring (0, 80);

        // What is accepted is accepted again once written out.
        if (element != nullptr)
            EXPECT_NE (SafeXml::parse (element->toString()), nullptr) << c.text.substring (0, 80);
    }
}

// The reader would take the expansion of an unknown entity, or of one a
// document type declaration defines, as markup and read past its end when it
// ends inside a reference.
TEST (SafeXml, EntityTextThatTheReaderWouldTakeAsMarkupIsRefused)
{
    const struct { const char* text; bool parses; } cases[] = {
        { "<a n=\"&amp;&lt;&gt;&quot;&apos;\">&#65;&#x41;&#X4a;&name;&a.b-c:d_1;</a>", true },
        { "<a>&<b>&#x;</a>", false },
        { "<a>&<b><c>;</a>", false },
        { "<a>&</a>", false },
        { "<a>& b;</a>", false },
        { "<a>&;</a>", false },
        { "<a>&#;</a>", false },
        { "<a>&#x;</a>", false },
        { "<a>&#12a;</a>", false },
        { "<a>&1a;</a>", false },
        { "<a n=\"&amp\"/>", false },
        { "<a><!-- fish & chips --></a>", false },
        { "<!DOCTYPE a><a/>", false },
        { "<?xml version=\"1.0\"?>\n<!doctype a [<!ENTITY e \"<b>&#x\">]><a>&e;</a>", false },
        { "<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY e \"text\">]><a>&e;</a>", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SafeXml::parse (c.text) != nullptr, c.parses) << c.text;

    // An unknown entity reads as its name.
    EXPECT_EQ (SafeXml::parse ("<a>&name;</a>")->getAllSubText(), "name");
}
