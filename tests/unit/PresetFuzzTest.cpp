// Damaged preset files: loading one must never crash or hang, and a load that
// fails must leave the caller's tree as it was.
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "processor/presets/FactoryPresets.h"
#include "processor/presets/PresetManager.h"

#include <iterator>
#include <string>
#include <vector>

namespace
{
using Bytes = std::string;

int randomIndex (juce::Random& random, size_t size)
{
    return size == 0 ? 0 : random.nextInt ((int) size);
}

void flipBytes (Bytes& bytes, juce::Random& random)
{
    if (bytes.empty())
        return;

    for (int n = 1 + random.nextInt (8); --n >= 0;)
        bytes[(size_t) randomIndex (random, bytes.size())] ^= (char) (1 + random.nextInt (255));
}

void truncate (Bytes& bytes, juce::Random& random)
{
    bytes.resize ((size_t) randomIndex (random, bytes.size()));
}

void insertRandomBytes (Bytes& bytes, juce::Random& random)
{
    Bytes inserted;
    for (int n = 1 + random.nextInt (32); --n >= 0;)
        inserted.push_back ((char) random.nextInt (256));

    bytes.insert ((size_t) randomIndex (random, bytes.size() + 1), inserted);
}

// Copies one element's opening tag (or a whole empty element) to another place.
void duplicateElement (Bytes& bytes, juce::Random& random)
{
    const auto start = bytes.find ('<', (size_t) randomIndex (random, bytes.size()));
    if (start == Bytes::npos)
        return;

    const auto end = bytes.find ('>', start);
    if (end == Bytes::npos)
        return;

    const auto element = bytes.substr (start, end - start + 1);
    for (int n = 1 + random.nextInt (4); --n >= 0;)
        bytes.insert ((size_t) randomIndex (random, bytes.size() + 1), element);
}

// Replaces one attribute value with a very long one: a run of one character,
// or of entity references. Bare ampersands are kept to short runs: the parser
// looks for the closing semicolon from each one, so a long run followed by a
// semicolon takes time that grows with the square of its length.
void inflateAttribute (Bytes& bytes, juce::Random& random)
{
    const auto quote = bytes.find ("=\"", (size_t) randomIndex (random, bytes.size()));
    if (quote == Bytes::npos)
        return;

    const auto valueStart = quote + 2;
    const auto valueEnd = bytes.find ('"', valueStart);
    if (valueEnd == Bytes::npos)
        return;

    Bytes value;

    switch (random.nextInt (4))
    {
        case 0:
            for (int n = 1000 + random.nextInt (8000); --n >= 0;)
                value += "&amp;&#x41;&#66;&lt;";
            break;

        case 1:
            value.assign ((size_t) (1 + random.nextInt (2000)), '&');
            value += ';';
            break;

        default:
            value.assign ((size_t) (10000 + random.nextInt (150000)), "9.eA;<> \n"[random.nextInt (9)]);
            break;
    }

    bytes.replace (valueStart, valueEnd - valueStart, value);
}

// Replaces the file's content; an empty content leaves an empty file.
bool writeWhole (const juce::File& file, const Bytes& bytes)
{
    if (! file.deleteFile() || file.create().failed())
        return false;

    // No flush: it would sync to disk on every one of thousands of writes.
    // The stream writes its buffer out when it is closed.
    juce::FileOutputStream out (file);
    return out.openedOk() && out.write (bytes.data(), bytes.size());
}

// Puts a fragment that means something of its own to the reader somewhere,
// often at the very end.
void insertFragment (Bytes& bytes, juce::Random& random)
{
    static const char* const fragments[] { "&#x4", "&#12", "&#", "&", "&bogus;", "\xf8", "\xc0", "\xbb\xa6",
                                           "<!--", "<?", "<!DOCTYPE a [", "]>", "base64:", "\"", "<", ">" };
    const Bytes fragment (fragments[random.nextInt ((int) std::size (fragments))]);
    const auto position = random.nextBool() ? bytes.size() : (size_t) randomIndex (random, bytes.size() + 1);
    bytes.insert (position, fragment);
}

void mutate (Bytes& bytes, juce::Random& random)
{
    for (int steps = 1 + random.nextInt (3); --steps >= 0;)
    {
        switch (random.nextInt (6))
        {
            case 0:  flipBytes (bytes, random); break;
            case 1:  truncate (bytes, random); break;
            case 2:  insertRandomBytes (bytes, random); break;
            case 3:  duplicateElement (bytes, random); break;
            case 4:  insertFragment (bytes, random); break;
            default: inflateAttribute (bytes, random); break;
        }
    }
}
} // namespace

TEST (PresetFuzz, DamagedFilesNeverCrashAndFailuresLeaveTheTreeUntouched)
{
    const auto root = platform::getCommonDocumentsFolder().getChildFile ("PresetFuzzTest");
    root.deleteRecursively();

    PresetManager manager (root, presetFileExtension());
    const auto presets = getFactoryPresets();
    ASSERT_TRUE (manager.savePreset ("Fuzz", presets[1].state, PresetFolder::User).wasOk());

    const auto file = manager.getPresetFile ("Fuzz", PresetFolder::User);
    juce::MemoryBlock original;
    ASSERT_TRUE (file.loadFileAsData (original));
    const Bytes pristine (static_cast<const char*> (original.getData()), original.getSize());

    juce::Random random (20240613);
    int loaded = 0, failed = 0;

    for (int iteration = 0; iteration < 3000; ++iteration)
    {
        auto bytes = pristine;
        mutate (bytes, random);
        ASSERT_TRUE (writeWhole (file, bytes));

        juce::ValueTree target ("Untouched");
        target.setProperty ("marker", iteration, nullptr);
        const auto before = target;

        const auto result = manager.loadPreset ("Fuzz", target);

        if (result.wasOk())
        {
            ++loaded;
            ASSERT_TRUE (target.isValid()) << "iteration " << iteration;
        }
        else
        {
            ++failed;
            ASSERT_EQ (result.getErrorMessage(), "XML parse error in: " + file.getFullPathName())
                << "iteration " << iteration;
            ASSERT_EQ (target, before) << "iteration " << iteration;
            ASSERT_EQ (target.getType().toString(), "Untouched");
            ASSERT_EQ (target.getNumProperties(), 1);
            ASSERT_EQ ((int) target.getProperty ("marker"), iteration);
        }
    }

    // Both outcomes were reached, so both paths were exercised.
    EXPECT_GT (loaded, 100);
    EXPECT_GT (failed, 100);

    // The undamaged file still loads after all that.
    ASSERT_TRUE (writeWhole (file, pristine));
    juce::ValueTree target;
    ASSERT_TRUE (manager.loadPreset ("Fuzz", target).wasOk());
    EXPECT_TRUE (target.isEquivalentTo (presets[1].state));

    root.deleteRecursively();
}

TEST (PresetFuzz, TextEndingInsideACharacterOrReferenceIsRefused)
{
    // Text that leaves the reader inside a multi-byte character or a
    // character reference at its very end: read naively, such files lead the
    // parser past the end of its input.
    const std::vector<Bytes> contents {
        Bytes ("<?\?><E n=\"\"><e n=\"V\xbb\xa6"),
        Bytes ("<PLUGINSTATE version=\"1\xf8"),
        Bytes ("<PLUGINSTATE version=\"1\"/>\xbf\xbf\xbf"),
        Bytes ("<PLUGINSTATE version=\"1\"/>\xfe"),
        Bytes ("<a>\x80\x80\x80\x80<b>\xc0"),
        Bytes ("<PLUGINSTATE presetName=\"&#x4"),
        Bytes ("<PLUGINSTATE>&#x"),
    };

    const auto root = platform::getCommonDocumentsFolder().getChildFile ("PresetFuzzTest");
    root.deleteRecursively();
    PresetManager manager (root, presetFileExtension());
    const auto file = manager.getPresetFile ("Odd", PresetFolder::Default);

    for (size_t i = 0; i < contents.size(); ++i)
    {
        ASSERT_TRUE (writeWhole (file, contents[i]));

        juce::ValueTree target ("Untouched");
        const auto before = target;
        const auto result = manager.loadPreset ("Odd", target);

        EXPECT_EQ (result.getErrorMessage(), "XML parse error in: " + file.getFullPathName()) << "case " << i;
        EXPECT_EQ (target, before) << "case " << i;
    }

    root.deleteRecursively();
}
