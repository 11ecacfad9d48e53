#include "PresetManager.h"

#include "../FixedText.h"
#include "../state/SafeXml.h"
#include "../../platform/Platform.h"

#include <cerrno>
#include <cstring>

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

// The file of that name directly inside the folder. The framework's
// getChildFile reads a name that starts with "~" as a path of its own (and
// "./" or "../" as steps), so it is not used for names that come from users.
juce::File childFile (const juce::File& folder, const juce::String& fileName)
{
    return juce::File (juce::File::addTrailingSeparator (folder.getFullPathName()) + fileName);
}

// Writes the element as juce::XmlElement::writeTo does with a file (the
// whole text into a temporary file beside the target, which then replaces
// the target), but keeps the file system's reason when a step fails.
// The temporary file is hidden and does not carry the preset extension, so
// one left behind by a save that never finished (the host died) is never
// listed as a preset; and its name does not grow with the preset's, so a
// name that fits the file system can always be saved.
juce::Result writeReplacing (const juce::File& file, const juce::XmlElement& xml)
{
    const auto folder = file.getParentDirectory();
    juce::File temporary;

    do
    {
        temporary = childFile (folder, ".saving-"
                                           + juce::String::toHexString (juce::Random::getSystemRandom().nextInt())
                                           + ".tmp");
    } while (temporary.exists());

    juce::TemporaryFile writer (file, temporary);

    {
        juce::FileOutputStream out (writer.getFile());

        if (! out.openedOk())
            return out.getStatus();

        xml.writeTo (out, juce::XmlElement::TextFormat());
        out.flush();

        if (out.getStatus().failed())
            return out.getStatus();
    }

    errno = 0;

    if (! writer.overwriteTargetFileWithTemporary())
        return juce::Result::fail (errno != 0 ? juce::String (std::strerror (errno))
                                              : juce::String ("the file could not be replaced"));

    return juce::Result::ok();
}

bool isControlCharacter (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool isLooseEnd (juce::juce_wchar c)
{
    return c == '.' || juce::CharacterFunctions::isWhitespace (c);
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
    return childFile (folderFor (folder), sanitiseName (name) + extension);
}

juce::String PresetManager::sanitiseName (const juce::String& name)
{
    const auto trimmed = name.trim();

    if (trimmed.isEmpty())
        return {};

    return trimmed.removeCharacters ("<>:\"/\\|?*");
}

juce::String PresetManager::cleanNewPresetName (const juce::String& name)
{
    const auto sanitised = sanitiseName (name);
    juce::String kept;

    for (auto p = sanitised.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); ! isControlCharacter (c))
            kept += c;

    // A name ending in dots or blanks would lose them on some file systems,
    // and one starting with a dot would make a hidden file.
    int start = 0;
    int end = kept.length();

    while (start < end && isLooseEnd (kept[start]))
        ++start;

    while (end > start && isLooseEnd (kept[end - 1]))
        --end;

    return kept.substring (start, end);
}

juce::Array<juce::File> PresetManager::findPresetFiles (PresetFolder folder) const
{
    return folderFor (folder).findChildFiles (juce::File::findFiles, false, "*" + extension);
}

juce::File PresetManager::findListedFile (const juce::String& name, PresetFolder folder) const
{
    for (const auto& file : findPresetFiles (folder))
        if (presetNameFromPath (file.getFullPathName()) == name)
            return file;

    return {};
}

juce::StringArray PresetManager::getPresetNames (PresetFolder folder) const
{
    juce::StringArray names;

    for (const auto& file : findPresetFiles (folder))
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

    const auto existing = getAllPresetNames();
    auto candidate = base;

    for (int counter = 2; existing.contains (candidate, true); ++counter)
        candidate = base + " " + juce::String (counter);

    return candidate;
}

juce::Result PresetManager::savePreset (const juce::String& name, const juce::ValueTree& state, PresetFolder folder,
                                       juce::String* systemReason)
{
    const auto fail = [systemReason] (const juce::String& text, const juce::String& reason)
    {
        if (systemReason != nullptr)
            *systemReason = reason;

        return juce::Result::fail (text);
    };

    if (name.isEmpty())
        return fail ("Preset name is empty", "the name is empty");

    const auto& target = folderFor (folder);

    if (! somethingExistsAt (target))
        if (const auto created = target.createDirectory(); created.failed())
            return fail ("Cannot create preset folder: " + target.getFullPathName(), created.getErrorMessage());

    const auto xml = state.createXml();

    if (xml == nullptr)
        return fail ("Could not convert ValueTree to XML", "the state cannot be written as XML");

    const auto file = getPresetFile (name, folder);

    if (const auto written = writeReplacing (file, *xml); written.failed())
        return fail ("Failed to write preset file: " + file.getFullPathName(), written.getErrorMessage());

    return juce::Result::ok();
}

juce::Result PresetManager::loadPreset (const juce::String& name, juce::ValueTree& state)
{
    // The list is cut from file names, which may hold characters that
    // sanitising removes ("Deep: Fall"): a listed name finds its own file.
    auto file = findListedFile (name, PresetFolder::User);

    if (file == juce::File())
        file = findListedFile (name, PresetFolder::Default);

    if (file == juce::File())
    {
        file = getPresetFile (name, PresetFolder::User);

        if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
            file = getPresetFile (name, PresetFolder::Default);
    }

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
