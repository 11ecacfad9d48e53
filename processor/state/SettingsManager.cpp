#include "SettingsManager.h"

#include "../FixedText.h"
#include "../PluginProcessor.h"
#include "../../platform/Platform.h"

#include <exception>

namespace
{
constexpr FixedText filenameSuffix { "settings" };
constexpr FixedText folderName { "Murravine DSP" };
constexpr FixedText osxLibrarySubFolder { "Application Support" };
} // namespace

SettingsManager::SettingsManager()
{
    if (auto file = openPropertiesFile())
        if (! platform::fileExists (file->getFile().getFullPathName()))
            file->save();
}

SettingsManager::~SettingsManager() = default;

juce::PropertiesFile::Options SettingsManager::fileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = productName;
    options.filenameSuffix = filenameSuffix;
    options.folderName = platform::settingsFolderName (folderName);
    options.osxLibrarySubFolder = osxLibrarySubFolder;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

std::unique_ptr<juce::PropertiesFile> SettingsManager::openPropertiesFile()
{
    try
    {
        return std::make_unique<juce::PropertiesFile> (fileOptions());
    }
    catch (const std::exception&)
    {
        return nullptr;
    }
}

juce::String SettingsManager::getValue (const juce::String& key)
{
    try
    {
        auto file = openPropertiesFile();

        if (file == nullptr)
            return {};

        return file->getValue (key, juce::String());
    }
    catch (const std::exception&)
    {
        return {};
    }
}

bool SettingsManager::setValue (const juce::String& key, const juce::String& value)
{
    try
    {
        auto file = openPropertiesFile();

        if (file == nullptr)
            return false;

        file->setValue (key, juce::var (value));
        return file->save();
    }
    catch (const std::exception&)
    {
        return false;
    }
}
