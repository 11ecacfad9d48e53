#include "SettingsManager.h"

#include "../FixedText.h"
#include "../PluginProcessor.h"
#include "../../platform/Platform.h"
#include "SafeXml.h"

#include <exception>

namespace
{
constexpr FixedText filenameSuffix { "settings" };
constexpr FixedText folderName { "Murravine DSP" };
constexpr FixedText osxLibrarySubFolder { "Application Support" };

// The layout of the framework's XML properties files.
constexpr const char* fileTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";

juce::File settingsFile()
{
    return SettingsManager::fileOptions().getDefaultFile();
}

bool holdsOnlyWhiteSpace (const juce::MemoryBlock& bytes)
{
    for (size_t i = 0; i < bytes.getSize(); ++i)
        if (! juce::CharacterFunctions::isWhitespace ((char) bytes[i]))
            return false;

    return true;
}

// Written as the framework writes a properties file, except that every value
// is an attribute: the framework would store a value that reads as XML as an
// element, parsing it with its own reader, which a damaged value can hang.
bool writeValues (const juce::File& file, const juce::StringPairArray& values)
{
    if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return false;

    juce::XmlElement document (fileTag);

    for (int i = 0; i < values.size(); ++i)
    {
        auto* element = document.createNewChildElement (valueTag);
        element->setAttribute (nameAttribute, values.getAllKeys()[i]);
        element->setAttribute (valueAttribute, values.getAllValues()[i]);
    }

    return document.writeTo (file, {});
}

// Moves an unusable settings file out of the way, keeping its content.
bool moveAside (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    return file.moveFileTo (file.getSiblingFile (file.getFileName() + ".damaged").getNonexistentSibling());
}
} // namespace

SettingsManager::SettingsManager()
{
    const auto file = settingsFile();

    if (! platform::fileExists (file.getFullPathName()))
        (void) writeValues (file, {});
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

SettingsManager::Contents SettingsManager::readSettingsFile()
{
    Contents contents;
    const auto file = settingsFile();

    if (! platform::fileExists (file.getFullPathName()))
        return contents;

    juce::MemoryBlock bytes;

    // A file too large to be ours, or one that is not a regular file (a
    // named pipe would wait for a writer), counts as unreadable.
    if (! SafeXml::readFile (file, bytes))
    {
        contents.state = Contents::State::unusable;
        return contents;
    }

    if (holdsOnlyWhiteSpace (bytes))
        return contents;

    const auto document = SafeXml::parseData (bytes.getData(), bytes.getSize());

    if (document == nullptr || ! document->getTagName().equalsIgnoreCase (fileTag))
    {
        contents.state = Contents::State::unusable;
        return contents;
    }

    // As the framework reads them: a value held as an element is that
    // element's text.
    for (const auto* element : document->getChildIterator())
    {
        if (! element->getTagName().equalsIgnoreCase (valueTag))
            continue;

        const auto name = element->getStringAttribute (nameAttribute);

        if (name.isEmpty())
            continue;

        const auto* child = element->getFirstChildElement();
        contents.values.set (name, child != nullptr
                                       ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                       : element->getStringAttribute (valueAttribute));
    }

    contents.state = Contents::State::read;
    return contents;
}

juce::String SettingsManager::getValue (const juce::String& key)
{
    try
    {
        return readSettingsFile().values[key];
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
        const auto file = settingsFile();
        auto contents = readSettingsFile();

        if (contents.state == Contents::State::unusable && ! moveAside (file))
            return false;

        if (key.isNotEmpty())
            contents.values.set (key, value);

        return writeValues (file, contents.values);
    }
    catch (const std::exception&)
    {
        return false;
    }
}
