#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// Which of the two preset folders an operation works on. Anything that is not
// Default counts as User.
enum class PresetFolder
{
    User = 0,
    Default = 1
};

// The folder that holds "User Presets" and "Default Presets", below the
// documents folder. Computed on every call; nothing is created.
juce::File getPresetRootFolder();

// The preset file extension (without the dot) to hand to PresetManager.
juce::String presetFileExtension();

// Lists, names, writes and reads preset files: one XML file per preset, each
// holding a PLUGINSTATE tree. Keeps no list of its own: every query reads the
// folders again. Message thread only.
class PresetManager
{
public:
    // Creates the root and the two preset folders when they are missing.
    // An extension without a leading dot gets one.
    PresetManager (juce::File root, juce::String extension);

    // The file of the sanitised name directly inside the folder, whatever
    // the name looks like (a leading "~" included).
    juce::File getPresetFile (const juce::String& name, PresetFolder folder) const;
    static juce::String sanitiseName (const juce::String& name);

    // The name a new preset is saved under: sanitised, without control
    // characters and without dots or white space at either end, so that its
    // file lies in the folder under the name that the list shows.
    static juce::String cleanNewPresetName (const juce::String& name);

    juce::StringArray getPresetNames (PresetFolder folder) const;
    juce::StringArray getDefaultPresetNames() const;
    juce::StringArray getAllPresetNames() const;

    bool presetExists (const juce::String& name) const;

    // The sanitised name, or it followed by " 2", " 3" and so on, such that
    // no preset of either folder carries it, whatever the case of its
    // letters: a saved preset never replaces another one, not even on a file
    // system that ignores case, and every listed name stays unique.
    juce::String makeUniqueUserPresetName (const juce::String& name) const;

    // On failure, `systemReason` (when given) receives why, in the file
    // system's words where it gave any ("Permission denied").
    juce::Result savePreset (const juce::String& name, const juce::ValueTree& state, PresetFolder folder,
                             juce::String* systemReason = nullptr);

    // A listed name loads the file it was listed from (user folder first);
    // any other name loads its sanitised file, the user one first.
    juce::Result loadPreset (const juce::String& name, juce::ValueTree& state);

    const juce::File& getRootFolder() const noexcept { return rootFolder; }
    const juce::File& getUserFolder() const noexcept { return userFolder; }
    const juce::File& getDefaultFolder() const noexcept { return defaultFolder; }
    const juce::String& getExtension() const noexcept { return extension; }

private:
    const juce::File& folderFor (PresetFolder folder) const noexcept;
    juce::Array<juce::File> findPresetFiles (PresetFolder folder) const;
    juce::File findListedFile (const juce::String& name, PresetFolder folder) const;

    const juce::File rootFolder;
    const juce::File userFolder;
    const juce::File defaultFolder;
    const juce::String extension;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
