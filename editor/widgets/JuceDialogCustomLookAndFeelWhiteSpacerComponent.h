#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A transparent gap between the custom parts of a dialog window.
class JuceDialogCustomLookAndFeelWhiteSpacerComponent : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
};
