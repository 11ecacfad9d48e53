/*
 * Lays out and colours a Label and its in-place editor so that the text sits in the same place
 * below the title strip whether or not the label is being edited. drawLabel is the only entry
 * point: while an edit is open it hands the live TextEditor to styleEditor on every paint, so the
 * editor's bounds and colours follow the label's current size and offset.
 */
#include "DialogInputBoxLookAndFeel.h"

namespace
{
constexpr float labelFontHeight = 14.0f;
constexpr float editorTopGap = 3.75f;
const juce::Colour textColour (0xFF000000);
const juce::Colour clear (0x00000000);
const juce::Colour selectionColour (0xFFADD8E6);
} // namespace

// juce::Font (height) is the framework's default sans-serif face.
DialogInputBoxLookAndFeel::DialogInputBoxLookAndFeel()
    : font (labelFontHeight, juce::Font::plain)
{
    setColour (juce::Label::textColourId, textColour);
    setColour (juce::TextEditor::textColourId, textColour);
}

DialogInputBoxLookAndFeel::~DialogInputBoxLookAndFeel() = default;

juce::Font DialogInputBoxLookAndFeel::fontAtLabelHeight() const
{
    return font.withHeight (labelFontHeight);
}

void DialogInputBoxLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (clear);
    // A rectangle of zero line thickness in a fully transparent colour draws nothing, so the
    // editor gets no frame of its own from this look.
    g.drawRect (0, 0, width, height, 0);
}

juce::Font DialogInputBoxLookAndFeel::getLabelFont (juce::Label&)
{
    return fontAtLabelHeight();
}

void DialogInputBoxLookAndFeel::styleEditor (juce::TextEditor& editor, int labelWidth, int labelHeight) const
{
    // With labelOffset 15 and a label 45 high: y = (int) (15 + 3.75) = 18 and height = (int) (45 -
    // 15) = 30.
    editor.setBounds (0, (int) (labelOffset + editorTopGap), labelWidth, (int) ((float) labelHeight - labelOffset));
    editor.setFont (fontAtLabelHeight());
    editor.applyColourToAllText (textColour);
    editor.setColour (juce::TextEditor::backgroundColourId, clear);
    editor.setColour (juce::TextEditor::outlineColourId, clear);
    editor.setColour (juce::TextEditor::textColourId, textColour);
    editor.setColour (juce::TextEditor::highlightedTextColourId, textColour);
    editor.setColour (juce::TextEditor::highlightColourId, selectionColour);
}

void DialogInputBoxLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.setColour (textColour);
    g.setFont (fontAtLabelHeight());

    if (auto* editor = label.getCurrentTextEditor())
    {
        // While editing, the editor alone shows the text.
        styleEditor (*editor, label.getWidth(), label.getHeight());
        return;
    }

    auto area = label.getLocalBounds();
    // The title strip is removed first, never more than the label's height, and then margin insets
    // every side: a 200 x 45 label with offset 15 gives (0, 15, 200, 30), then (5, 20, 190, 20).
    area.removeFromTop (juce::jmin ((int) labelOffset, label.getHeight()));
    area = area.reduced (margin);

    // The last argument makes text that does not fit end in an ellipsis.
    g.drawText (label.getText(), area, juce::Justification::centredLeft, true);
}
