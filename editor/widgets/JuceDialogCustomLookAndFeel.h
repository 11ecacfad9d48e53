#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Look of the plug-in's dialog windows: a plain white rounded box with black
// text, a 20-point title and a 16-point message, no icon and no title bar.
class JuceDialogCustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    JuceDialogCustomLookAndFeel();
    ~JuceDialogCustomLookAndFeel() override;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;

    juce::Font titleFont;
    juce::Font messageFont;
};
