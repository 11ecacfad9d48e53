#include "PresetManager.h"

#include "../FixedText.h"
#include "../state/SafeXml.h"
#include "../../platform/Platform.h"

namespace
{
constexpr FixedText makerFolderName { "Murravine DSP" };
constexpr FixedText productFolderName { "Murra Stallout" };
constexpr FixedText fileExtension { "mspreset" };

juce::String withLeadingDot (const juce::String& extension)
{
    return extension.startsWithChar ('.') ? extension : "." + extension;
}

// Something (a file or a folder) is at the path, and the path is not empty.
bool somethingExistsAt (const juce::File& path)
{
    return path.getFullPathName().isNotEmpty() && path.exists();
}

// The listed name of a preset file: the part of its full path between the
// last path separator and the last dot; the whole file name when the dot is
// its first character.
juce::String presetNameFromPath (const juce::String& fullPath)
{
    const int i = fullPath.lastIndexOfChar (juce::File::getSeparatorChar());
    const int j = fullPath.lastIndexOfChar ('.');

    if (i + 1 < j)
        return fullPath.substring (i + 1, j);

    return fullPath.substring (i + 1);
}
} // namespace

juce::File getPresetRootFolder()
{
    return platform::getCommonDocumentsFolder()
        .getChildFile (makerFolderName.decode())
        .getChildFile (productFolderName.decode());
}

juce::String presetFileExtension()
{
    return fileExtension.decode();
}

PresetManager::PresetManager (juce::File root, juce::String ext)
    : rootFolder (std::move (root)),
      userFolder (rootFolder.getChildFile ("User Presets")),
      defaultFolder (rootFolder.getChildFile ("Default Presets")),
      extension (withLeadingDot (ext))
{
    for (const auto* folder : { &rootFolder, &userFolder, &defaultFolder })
        if (! somethingExistsAt (*folder))
            (void) folder->createDirectory();
}

const juce::File& PresetManager::folderFor (PresetFolder folder) const noexcept
{
    return folder == PresetFolder::Default ? defaultFolder : userFolder;
}

juce::File PresetManager::getPresetFile (const juce::String& name, PresetFolder folder) const
{
    return folderFor (folder).getChildFile (sanitiseName (name) + extension);
}

juce::String PresetManager::sanitiseName (const juce::String& name)
{
    const auto trimmed = name.trim();

    if (trimmed.isEmpty())
        return {};

    return trimmed.removeCharacters ("<>:\"/\\|?*");
}

juce::StringArray PresetManager::getPresetNames (PresetFolder folder) const
{
    juce::StringArray names;

    for (const auto& file : folderFor (folder).findChildFiles (juce::File::findFiles, false, "*" + extension))
        names.add (presetNameFromPath (file.getFullPathName()));

    names.sort (true);
    return names;
}

juce::StringArray PresetManager::getDefaultPresetNames() const
{
    static const juce::String defaultPresetName ("Default Preset");

    auto names = getPresetNames (PresetFolder::Default);
    const int index = names.indexOf (defaultPresetName, false, 0);

    if (index > 0)
    {
        names.remove (index);
        names.insert (0, defaultPresetName);
    }

    return names;
}

juce::StringArray PresetManager::getAllPresetNames() const
{
    auto names = getDefaultPresetNames();
    names.addArray (getPresetNames (PresetFolder::User));
    return names;
}

bool PresetManager::presetExists (const juce::String& name) const
{
    return getPresetFile (name, PresetFolder::User).existsAsFile()
        || getPresetFile (name, PresetFolder::Default).existsAsFile();
}

juce::String PresetManager::makeUniqueUserPresetName (const juce::String& name) const
{
    const auto base = sanitiseName (name);

    if (base.isEmpty())
        return {};

    const auto existing = getPresetNames (PresetFolder::User);
    auto candidate = base;

    for (int counter = 2; existing.contains (candidate); ++counter)
        candidate = base + " " + juce::String (counter);

    return candidate;
}

juce::Result PresetManager::savePreset (const juce::String& name, const juce::ValueTree& state, PresetFolder folder)
{
    if (name.isEmpty())
        return juce::Result::fail ("Preset name is empty");

    const auto& target = folderFor (folder);

    if (! somethingExistsAt (target) && target.createDirectory().failed())
        return juce::Result::fail ("Cannot create preset folder: " + target.getFullPathName());

    const auto xml = state.createXml();

    if (xml == nullptr)
        return juce::Result::fail ("Could not convert ValueTree to XML");

    const auto file = getPresetFile (name, folder);

    if (! xml->writeTo (file, juce::XmlElement::TextFormat()))
        return juce::Result::fail ("Failed to write preset file: " + file.getFullPathName());

    return juce::Result::ok();
}

juce::Result PresetManager::loadPreset (const juce::String& name, juce::ValueTree& state)
{
    auto file = getPresetFile (name, PresetFolder::User);

    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        file = getPresetFile (name, PresetFolder::Default);

    if (! file.existsAsFile())
        return juce::Result::fail ("Preset file does not exist: " + file.getFullPathName());

    // Preset files come from outside the program: they are read through the
    // guarded parser, which refuses text that could lead the framework's
    // reader past the end of its input.
    const auto xml = SafeXml::parseFile (file);

    if (xml == nullptr)
        return juce::Result::fail ("XML parse error in: " + file.getFullPathName());

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid())
        return juce::Result::fail ("File does not contain a valid ValueTree: " + file.getFullPathName());

    state = tree;
    return juce::Result::ok();
}
