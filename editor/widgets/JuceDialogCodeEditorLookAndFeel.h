#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

// Colours of the read-only text viewer in the licence dialog: black text,
// a pale violet selection and thin black scroll bars on a clear track.
class JuceDialogCodeEditorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    JuceDialogCodeEditorLookAndFeel();
};
