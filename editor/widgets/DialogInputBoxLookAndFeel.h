#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Look of the dialog text field: the label text sits below a title strip of
// labelOffset pixels, inset by margin; the in-place editor has no outline,
// no background and black text.
class DialogInputBoxLookAndFeel : public juce::LookAndFeel_V4
{
public:
    DialogInputBoxLookAndFeel();
    ~DialogInputBoxLookAndFeel() override;

    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    int margin = 5;
    float labelOffset = 0.0f;
    juce::Font font;

private:
    juce::Font fontAtLabelHeight() const;
    void styleEditor (juce::TextEditor&, int labelWidth, int labelHeight) const;
};
