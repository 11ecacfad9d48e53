#pragma once

#include "ScalingManager.h"
#include "processor/PluginProcessor.h"
#include "processor/presets/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class PluginInterface;

// The plug-in's window. It draws nothing itself: its single child, the
// PluginInterface, holds everything visible. The editor owns what outlives a
// screen (scale, undo history, preset files, the information text) and offers
// the commands the window's sections send to the processor. Message thread
// only.
class PluginProcessorEditor : public juce::AudioProcessorEditor,
                              public juce::Timer
{
public:
    explicit PluginProcessorEditor (PluginProcessor& processor);
    ~PluginProcessorEditor() override;

    void resized() override;
    void timerCallback() override;

    // Performs the action as an undo transaction of its own, counts the edit
    // and tells the host that the plug-in's state changed.
    void performUndoable (std::unique_ptr<juce::UndoableAction> action, const juce::String& transactionName);

    // Tells the host that the plug-in's saved state changed (not through a
    // parameter), so that it marks its project as modified.
    void notifyHostOfStateChange();

    void setMode (int mode);
    void setFadeout (bool shouldFadeOut);

    // Hover help sets the information text and clears it again. A notice
    // (a preset that could not be saved or loaded) lies over the help until
    // another help text replaces it or the next preset command ends it.
    void setInfoText (juce::String text);
    void clearInfoText();

    // Shows in the information text how long a ramp ending at endX percent
    // of the full ramp takes.
    void showTimeTaken (float endX);

    void loadPreset (juce::String name);

    // Steps through the list of both folders, wrapping at either end, past
    // presets that fail to load.
    void loadNextPreset();
    void loadPreviousPreset();

    // Saves the live state as a new user preset under the cleaned, unique
    // name and, once it is written, tells the host as an edit does. When the
    // file cannot be written the live state is left as it was and the
    // information text says why.
    void savePreset (juce::String name);

    PluginProcessor& processorRef;
    ScalingManager scalingManager;
    std::unique_ptr<PluginInterface> pluginInterface;
    juce::UndoManager undoManager;
    std::unique_ptr<PresetManager> presetManager;
    juce::String infoText;

private:
    bool tryLoadPreset (const juce::String& name);
    void loadPresetAt (int step);
    void installFactoryPresets();
    void showNotice (juce::String text);
    void endNotice();

    bool showingNotice = false;
    juce::String helpText; // the hover help last set, also under a notice

    // The listed name the current preset was loaded by, and the name that
    // loading gave it (a file may store a name other than its own).
    juce::String loadedByName;
    juce::String loadedAsName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessorEditor)
};
