/*
 * The constructor only sets five PopupMenu colour ids on LookAndFeel_V4; item layout, fonts and
 * separators stay the stock ones.
 */
#include "SettingsMenuLookAndFeel.h"

SettingsMenuLookAndFeel::SettingsMenuLookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour::fromString ("FF292A2D"));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xFFFFFFFF));
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xFF555555));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour::fromString ("FF4B4C4F"));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xFFFFFFFF));
}
