#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Colours of the settings popup menu: light text on a dark grey background,
// a lighter grey under the item the mouse points at.
class SettingsMenuLookAndFeel : public juce::LookAndFeel_V4
{
public:
    SettingsMenuLookAndFeel();
};
