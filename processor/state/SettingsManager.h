#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <memory>

// A text-keyed store over the plug-in's settings file. Nothing is kept in
// memory: every call opens the file, reads or writes one value and closes it,
// so all owners and all instances see the file's current content.
class SettingsManager : public juce::Component
{
public:
    SettingsManager();
    ~SettingsManager() override;

    juce::String getValue (const juce::String& key);
    bool setValue (const juce::String& key, const juce::String& value);

    std::unique_ptr<juce::PropertiesFile> openPropertiesFile();

    // The options the settings file is opened with.
    static juce::PropertiesFile::Options fileOptions();
};
