#include "JuceDialogCustomLookAndFeelWhiteSpacerComponent.h"

void JuceDialogCustomLookAndFeelWhiteSpacerComponent::paint (juce::Graphics& g)
{
    // White at zero alpha: whatever lies behind the gap shows through.
    g.fillAll (juce::Colour (0x00FFFFFF));
}
