#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What a screen of the plug-in window implements.
class ScreenInterface : public juce::Component
{
public:
    void paint (juce::Graphics& g) override = 0;
    void resized() override = 0;

    // Brings the screen up to date with the processor's state.
    virtual void refreshScreen() = 0;
};
