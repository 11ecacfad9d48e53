#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "processor/state/SettingsManager.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include <sys/stat.h>

namespace
{
juce::File settingsFile()
{
    return juce::File ("~/.config/Murravine DSP/Murra Stallout.settings");
}

class SettingsManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::File ("~/.config").deleteRecursively();
    }
};
} // namespace

TEST_F (SettingsManagerTest, FirstInstanceCreatesAnEmptySettingsFile)
{
    ASSERT_FALSE (settingsFile().exists());
    SettingsManager settings;
    ASSERT_TRUE (settingsFile().existsAsFile());

    const auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
    EXPECT_EQ (xml->getNumChildElements(), 0);
}

TEST_F (SettingsManagerTest, ValuesAreSharedThroughTheFileAndKeysAreCaseSensitive)
{
    SettingsManager a, b;
    EXPECT_EQ (a.getValue ("scale"), "");
    EXPECT_TRUE (a.setValue ("scale", "1.5"));
    EXPECT_EQ (a.getValue ("scale"), "1.5");
    EXPECT_EQ (b.getValue ("scale"), "1.5");
    EXPECT_EQ (b.getValue ("Scale"), "");

    EXPECT_TRUE (b.setValue ("Scale", "1.0"));
    EXPECT_EQ (a.getValue ("scale"), "1.5");
    EXPECT_EQ (a.getValue ("Scale"), "1.0");

    // Another writer's keys survive a write.
    EXPECT_TRUE (a.setValue ("other", "x"));
    EXPECT_EQ (b.getValue ("Scale"), "1.0");
}

TEST_F (SettingsManagerTest, UnwritableFolderMakesSetValueFail)
{
    // A plain file where the settings folder should be: nothing can be
    // created below it, whatever the user's rights.
    const juce::File folder ("~/.config/Murravine DSP");
    ASSERT_TRUE (folder.getParentDirectory().createDirectory());
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));

    SettingsManager settings;
    EXPECT_FALSE (settings.setValue ("scale", "1.5"));
    EXPECT_EQ (settings.getValue ("scale"), "");
    EXPECT_EQ (folder.loadFileAsString(), "not a folder");
}

TEST_F (SettingsManagerTest, UnreadableFileReadsAsEmpty)
{
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (settingsFile().replaceWithText ("garbage <<<"));
    SettingsManager settings;
    EXPECT_EQ (settings.getValue ("scale"), "");
}

namespace
{
constexpr int patienceMs = 20000;

// Runs `task` on a thread of its own and waits for it at most patienceMs. A
// task that has not ended by then gives nothing; its thread is left behind.
template <typename Task>
auto within (Task task) -> std::optional<decltype (task())>
{
    using Result = decltype (task());
    auto job = std::make_shared<std::packaged_task<Result()>> (std::move (task));
    auto result = job->get_future();
    std::thread ([job] { (*job)(); }).detach();

    if (result.wait_for (std::chrono::milliseconds (patienceMs)) != std::future_status::ready)
        return std::nullopt;

    return result.get();
}

juce::String hangingInstruction()
{
    // The framework's reader loops for ever on a processing instruction
    // followed by text inside an element.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES><VALUE name="scale" val="1.5"/><?x y?> text</PROPERTIES>)";
}

// A well-formed settings file far larger than any the plug-in writes.
juce::String oversized()
{
    return "<PROPERTIES><VALUE name=\"a\" val=\"" + juce::String::repeatedString ("x", 1024 * 1024)
         + "\"/></PROPERTIES>";
}

bool isNamedPipe (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
}

juce::String manyValues()
{
    juce::String text ("<PROPERTIES>");

    for (int i = 0; i < 300; ++i)
        text << "<VALUE name=\"k" << i << "\" val=\"v\"/>";

    return text + "</PROPERTIES>";
}

// A processor that passes a block of audio through unchanged, as it does
// while the host's transport stands still.
void expectItWorks (PluginProcessor& processor)
{
    EXPECT_EQ (processor.getName(), "Murra Stallout");

    processor.setRateAndBufferSizeDetails (44100.0, 256);
    processor.prepareToPlay (44100.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            buffer.setSample (ch, i, 0.5f * std::sin (0.03f * (float) (i + 100 * ch)));

    const auto input = buffer;
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i));
}
} // namespace

// A settings file the guarded reader refuses, or one that is not a settings
// file at all, reads as empty: the processor is built and works. The next
// write keeps the file's bytes in a file beside it, under a clear name, and
// writes a new file. So with a file too large to be one, and with a named
// pipe, which is never opened to wait for a writer.
TEST_F (SettingsManagerTest, ARefusedFileReadsAsEmptyAndIsMovedAsideByTheNextWrite)
{
    const auto utf8 = [] (const juce::String& text) { return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()); };
    const auto raw = [] (const char* bytes) { return juce::MemoryBlock (bytes, std::strlen (bytes)); };
    const auto aside = juce::File ("~/.config/Murravine DSP/Murra Stallout.settings.damaged");

    const struct { const char* name; juce::MemoryBlock bytes; bool pipe = false; } cases[] = {
        { "instruction before text", utf8 (hangingInstruction()) },
        { "not UTF-8", raw ("<PROPERTIES><VALUE name=\"a\" val=\"\xc3\"/></PROPERTIES>") },
        { "document type", utf8 (R"(<!DOCTYPE PROPERTIES [<!ENTITY e "1">]><PROPERTIES><VALUE name="a" val="&e;"/></PROPERTIES>)") },
        { "bare ampersand", utf8 (R"(<PROPERTIES><VALUE name="a" val="1 & 2"/></PROPERTIES>)") },
        { "repeated attribute", utf8 (R"(<PROPERTIES><VALUE name="a" val="1" val="2"/></PROPERTIES>)") },
        { "too many values", utf8 (manyValues()) },
        { "cut short", utf8 (R"(<PROPERTIES><VALUE name="a" val="1")") },
        { "another document", utf8 (R"(<SETTINGS><VALUE name="a" val="1"/></SETTINGS>)") },
        { "no XML at all", utf8 ("garbage <<<") },
        { "larger than a settings file", utf8 (oversized()) },
        { "named pipe", {}, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::File ("~/.config").deleteRecursively();
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());

        if (c.pipe)
            ASSERT_EQ (::mkfifo (settingsFile().getFullPathName().toRawUTF8(), 0600), 0);
        else
            ASSERT_TRUE (settingsFile().replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        auto built = within ([] { return std::make_unique<PluginProcessor>(); });

        if (! built.has_value())
        {
            ADD_FAILURE() << "the processor was not built";
            continue;
        }

        auto& processor = **built;
        expectItWorks (processor);

        auto& settings = processor.settingsManager;
        EXPECT_EQ (within ([&] { return settings.getValue ("a"); }), std::optional<juce::String> (""));
        EXPECT_EQ (within ([&] { return settings.getValue ("scale"); }), std::optional<juce::String> (""));
        EXPECT_EQ (within ([&] { return settings.setValue ("scale", "1.5"); }), std::optional<bool> (true));
        EXPECT_EQ (settings.getValue ("scale"), "1.5");

        if (c.pipe)
        {
            EXPECT_TRUE (isNamedPipe (aside));
        }
        else
        {
            juce::MemoryBlock kept;
            EXPECT_TRUE (aside.loadFileAsData (kept));
            EXPECT_EQ (kept, c.bytes);
        }

        EXPECT_EQ (SettingsManager::readSettingsFile().values.size(), 1);
    }
}

// A file the guarded reader accepts keeps all its values through a write,
// also a value that is itself a document the framework's reader would hang
// on, and a value stored as an element, as the framework writes one that
// reads as XML.
TEST_F (SettingsManagerTest, AWriteKeepsEveryValueOfAReadableFile)
{
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (settingsFile().replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="note" val="&lt;a&gt;&lt;?x y?&gt; t&lt;/a&gt;"/>
  <VALUE name="layout"><a b="1"/></VALUE>
  <VALUE name="scale" val="1.0"/>
</PROPERTIES>)"));

    SettingsManager settings;
    EXPECT_EQ (within ([&] { return settings.setValue ("scale", "1.5"); }), std::optional<bool> (true));

    EXPECT_EQ (settings.getValue ("note"), "<a><?x y?> t</a>");
    EXPECT_EQ (settings.getValue ("layout"), R"(<a b="1"/>)");
    EXPECT_EQ (settings.getValue ("scale"), "1.5");
    EXPECT_FALSE (settingsFile().getSiblingFile ("Murra Stallout.settings.damaged").exists());
}
