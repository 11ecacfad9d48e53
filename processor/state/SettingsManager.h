#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_data_structures/juce_data_structures.h>

// A text-keyed store over the plug-in's settings file, an XML properties
// file. Nothing is kept in memory: every call reads the file, and every
// write rewrites it whole at once, so all owners and all instances see the
// file's current content.
//
// The file is read through the guarded XML reader (SafeXml), never through
// the framework's properties file, whose reader can hang on damaged text. A
// file that cannot be read, or that the guarded reader refuses, reads as
// empty, like a missing one. The next write does not overwrite it: it is
// moved aside first, to the same name with ".damaged" added (numbered when
// that name is taken), and a new file is written.
class SettingsManager : public juce::Component
{
public:
    SettingsManager();
    ~SettingsManager() override;

    juce::String getValue (const juce::String& key);
    bool setValue (const juce::String& key, const juce::String& value);

    // The options of the settings file; they name its place.
    static juce::PropertiesFile::Options fileOptions();

    // What the settings file holds.
    struct Contents
    {
        enum class State
        {
            missing,  // no file (or one without any content)
            read,     // its values are in `values`
            unusable  // something is there whose values cannot be read
        };

        State state = State::missing;
        juce::StringPairArray values { false }; // keys are case-sensitive
    };

    static Contents readSettingsFile();
};
