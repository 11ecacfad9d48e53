// Feeds thousands of damaged state blobs to a processor: none may crash it,
// hang it or leave it unable to save a well-formed state afterwards.
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

namespace
{
// The state text inside a blob, and a blob around any text.
juce::String textOf (const juce::MemoryBlock& blob)
{
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
}

juce::MemoryBlock wrap (const juce::MemoryBlock& original, const juce::String& text)
{
    const auto utf8 = text.toStdString();
    juce::MemoryBlock b (original.getData(), 8); // keeps the magic number
    b.append (utf8.data(), utf8.size() + 1);
    const auto length = (juce::uint32) utf8.size() + 1;
    std::memcpy (static_cast<char*> (b.getData()) + 4, &length, 4);
    return b;
}

juce::MemoryBlock mutate (const juce::MemoryBlock& source, juce::Random& random)
{
    juce::MemoryBlock b (source);
    auto* bytes = static_cast<juce::uint8*> (b.getData());
    const int size = (int) b.getSize();

    switch (random.nextInt (6))
    {
        case 0: // flip a few bytes
            for (int i = 0, n = 1 + random.nextInt (8); i < n && size > 0; ++i)
                bytes[random.nextInt (size)] ^= (juce::uint8) (1 + random.nextInt (255));
            break;

        case 1: // truncate
            b.setSize ((size_t) random.nextInt (juce::jmax (1, size)));
            break;

        case 2: // insert random bytes inside the text
        {
            juce::MemoryBlock noise ((size_t) (1 + random.nextInt (64)));
            for (size_t i = 0; i < noise.getSize(); ++i)
                noise[i] = (char) random.nextInt (256);
            b.insert (noise.getData(), noise.getSize(), (size_t) (8 + random.nextInt (juce::jmax (1, size - 8))));
            break;
        }

        case 3: // lie about the text length
            if (size >= 8)
            {
                const auto length = (juce::uint32) random.nextInt();
                std::memcpy (bytes + 4, &length, 4);
            }
            break;

        case 4: // replace a number attribute with something odd
        {
            static const char* odd[] = { "nan", "inf", "-1e309", "1e999999", "", "\"", "99999999999999999999", "-0" };
            const auto text = textOf (source).replace ("\"33.0\"", juce::String ("\"") + odd[random.nextInt (8)] + "\"")
                       .replace ("\"1\"", juce::String ("\"") + odd[random.nextInt (8)] + "\"");
            return wrap (source, text);
        }

        default: // the text repeated, nested or cut in the middle
        {
            auto text = textOf (source);
            const int cut = random.nextInt (juce::jmax (1, text.length()));
            return wrap (source, text.substring (0, cut) + text.substring (random.nextInt (juce::jmax (1, text.length()))));
        }
    }

    return b;
}
} // namespace

TEST (HostStateFuzz, DamagedBlobsNeverBreakTheProcessor)
{
    PluginProcessor reference;
    reference.preset.presetName = "Fuzz <Seed>";
    reference.modeParameter->setValueNotifyingHost (1.0f);
    juce::MemoryBlock seed;
    reference.getStateInformation (seed);

    PluginProcessor p;
    juce::Random random (20261213);

    for (int i = 0; i < 3000; ++i)
    {
        const auto blob = mutate (seed, random);
        p.setStateInformation (blob.getData(), (int) blob.getSize());

        if (i % 100 == 0)
        {
            juce::MemoryBlock saved;
            p.getStateInformation (saved);
            const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
            ASSERT_NE (xml, nullptr) << "after blob " << i;
            EXPECT_EQ (xml->getTagName(), "PLUGINSTATE");
            EXPECT_GE (p.modeParameter->get(), 1);
            EXPECT_LE (p.modeParameter->get(), 2);
        }
    }

    // Still fully working: a good blob restores as before.
    p.setStateInformation (seed.getData(), (int) seed.getSize());
    EXPECT_EQ (p.preset.presetName, "Fuzz <Seed>");
    EXPECT_EQ (p.modeParameter->get(), 2);
}
