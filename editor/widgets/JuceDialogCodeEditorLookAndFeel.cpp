/*
 * The constructor only overrides four colour ids, so every shape still comes from LookAndFeel_V4
 * and only these colours differ.
 */
#include "JuceDialogCodeEditorLookAndFeel.h"

JuceDialogCodeEditorLookAndFeel::JuceDialogCodeEditorLookAndFeel()
{
    setColour (juce::CodeEditorComponent::highlightColourId, juce::Colour::fromString ("FFCEC9FF"));
    setColour (juce::CodeEditorComponent::defaultTextColourId, juce::Colour (0xFF000000));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xFF000000));
    setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0x00000000));
}
