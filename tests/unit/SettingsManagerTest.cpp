#include <gtest/gtest.h>

#include "processor/state/SettingsManager.h"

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
