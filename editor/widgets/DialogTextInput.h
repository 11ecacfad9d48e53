#pragma once

#include "DialogInputBoxLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A titled one-line text field for the plug-in's dialogs: a small title above
// a white box with a thin black frame, editable with one click. Every change
// of the text inside the editor is reported at once to the change callback.
class DialogTextInput : public juce::Label
{
public:
    DialogTextInput (const juce::String& initialText,
                     float boxWidth,
                     float boxHeight,
                     float x,
                     float y,
                     std::function<void (const juce::String&)> onTextChange,
                     const juce::String& title);

    ~DialogTextInput() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    void textEditorTextChanged (juce::TextEditor&) override;

    // Escape puts the label's text back; the owner is told of it like of any
    // other change, so that it always holds the text the field shows.
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

    static constexpr int maxTextLength = 500;

protected:
    juce::TextEditor* createEditorComponent() override;
    void textWasEdited() override;

private:
    void report (const juce::String& text);

    std::function<void (const juce::String&)> onTextChange;
    DialogInputBoxLookAndFeel inputBoxLookAndFeel;
    juce::String currentText;
    int maxLength = maxTextLength;
    juce::String title;
    float titleHeight = 15.0f;
    juce::Font titleFont;
    float boxWidth = 0.0f;
    float boxHeight = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogTextInput)
};
