#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PluginProcessorEditor;

// The backmost layer of the main screen: a black ground, the background
// picture with the time grid hanging from the bottom edge, and a faint emblem
// in the middle. Drawn into a cached image and repainted only when the
// processor's stateCounter changes.
class BackgroundSection : public juce::Component,
                          public juce::Timer
{
public:
    explicit BackgroundSection (PluginProcessorEditor& editor);
    ~BackgroundSection() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    PluginProcessorEditor& editor;
    std::unique_ptr<juce::Drawable> backgroundDrawable;
    std::unique_ptr<juce::Drawable> largeStalloutDrawable;
    int lastStateCounter = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackgroundSection)
};
