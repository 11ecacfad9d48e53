/*
 * Builds a Label that paints its own title and box. The constructor gives it a private look, sizes
 * it to the box plus the title strip and makes it editable. paint draws the title, the white box
 * and its frame, then lets the look draw the text. Keystrokes and Escape both pass through report,
 * which calls the owner's callback only when the text differs from what it last reported. The
 * constructor calls the callback once with the initial text, so the owner starts with the text the
 * field shows.
 */
#include "DialogTextInput.h"

namespace
{
const juce::Colour black (0xFF000000);
const juce::Colour white (0xFFFFFFFF);
} // namespace

DialogTextInput::DialogTextInput (const juce::String& initialText,
                                  float width,
                                  float height,
                                  float x,
                                  float y,
                                  std::function<void (const juce::String&)> callback,
                                  const juce::String& titleText)
    : juce::Label (juce::String(), initialText),
      onTextChange (std::move (callback)),
      title (titleText),
      titleFont (14.0f, juce::Font::plain), // the framework's default face
      boxWidth (width),
      boxHeight (height)
{
    if (&getLookAndFeel() != &inputBoxLookAndFeel)
        setLookAndFeel (&inputBoxLookAndFeel);

    inputBoxLookAndFeel.labelOffset = titleHeight;

    // The component's height includes the title strip: a box 30 high becomes a component 45 high.
    setBounds ((int) x, (int) y, (int) boxWidth, (int) (boxHeight + titleHeight));
    // Either one click or a double click opens the editor; losing focus keeps the typed text
    // instead of discarding it.
    setEditable (true, true, false);

    setColour (juce::Label::textColourId, black);
    setColour (juce::TextEditor::textColourId, black);

    currentText = initialText;

    // This call happens whatever the initial text is, even when it is empty.
    if (onTextChange)
        onTextChange (currentText);
}

DialogTextInput::~DialogTextInput()
{
    // Stop using the look before it is destroyed with the members.
    setLookAndFeel (nullptr);
}

void DialogTextInput::mouseEnter (const juce::MouseEvent&)
{
    // While an edit is open, the cursor is left alone; the editor carries its own I-beam cursor.
    if (getCurrentTextEditor() == nullptr)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void DialogTextInput::mouseExit (const juce::MouseEvent&)
{
    if (getCurrentTextEditor() == nullptr)
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void DialogTextInput::paint (juce::Graphics& g)
{
    g.setColour (black);
    g.setFont (titleFont);
    g.drawText (title, juce::Rectangle<int> (0, 0, (int) boxWidth, (int) titleHeight), juce::Justification::left, true);

    g.setColour (white);
    g.fillRoundedRectangle ({ 0.0f, titleHeight, boxWidth, boxHeight }, 0.0f);

    g.setColour (black);
    // The half-pixel inset keeps the 1-pixel stroke on whole pixels inside the white box. A corner
    // size of 0 makes both shapes plain rectangles.
    g.drawRoundedRectangle ({ 0.5f, titleHeight + 0.5f, boxWidth - 1.0f, boxHeight - 1.0f }, 0.0f, 1.0f);

    setColour (juce::Label::textColourId, black);
    getLookAndFeel().drawLabel (g, *this);
}

juce::TextEditor* DialogTextInput::createEditorComponent()
{
    auto* editor = juce::Label::createEditorComponent();
    // This allows at most 500 characters and applies no character filter.
    editor->setInputRestrictions (maxLength);
    editor->setMouseCursor (juce::MouseCursor::IBeamCursor);
    editor->setColour (juce::TextEditor::textColourId, black);
    editor->applyColourToAllText (black);
    return editor;
}

void DialogTextInput::textWasEdited()
{
    setColour (juce::Label::textColourId, black);
}

void DialogTextInput::textEditorTextChanged (juce::TextEditor& editor)
{
    editor.applyColourToAllText (black);
    // The owner hears of every keystroke, not only when the edit is committed.
    report (editor.getText());
}

void DialogTextInput::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    juce::Label::textEditorEscapeKeyPressed (editor);
    report (getText());
}

void DialogTextInput::report (const juce::String& text)
{
    // Without a callback, currentText is not updated either. Example: "ab" is reported, typing
    // gives "abc" (reported), and Escape restores "ab", which is reported again because it differs
    // from "abc".
    if (text != currentText && onTextChange)
    {
        currentText = text;
        onTextChange (currentText);
    }
}
