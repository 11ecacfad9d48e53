#pragma once

#include "ScreenInterface.h"

#include "processor/state/SettingsManager.h"

#include <memory>

class PluginProcessorEditor;
class BackgroundSection;
class CurveComponent;
class DialogsSection;
class TopSection;

// The main screen: the 742 x 417 area above the information bar. It owns and
// lays out its sections (background, top bar, curve editor and dialogs
// section), repaints when the processor's stateCounter changes, and answers
// the undo and redo keys.
class RealtimeScreen : public ScreenInterface,
                       public juce::Timer,
                       public juce::FileDragAndDropTarget,
                       public juce::KeyListener
{
public:
    static constexpr int topBarHeight = 31;

    explicit RealtimeScreen (PluginProcessorEditor& editor);
    ~RealtimeScreen() override;

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void refreshScreen() override;

    void timerCallback() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Ctrl+Z undoes; Ctrl+Y and Ctrl+Shift+Z redo. Anything else, and a
    // plain Space above all, is left to the host.
    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    PluginProcessorEditor& editor;
    std::unique_ptr<SettingsManager> settingsManager;
    std::unique_ptr<CurveComponent> curveComponent;
    std::unique_ptr<DialogsSection> dialogsSection;
    std::unique_ptr<TopSection> topSection;
    std::unique_ptr<BackgroundSection> backgroundSection;
    int lastStateCounter = 0;

private:
    void countStateChange();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RealtimeScreen)
};
