/*
 * Replaces how the alert window's box is painted and which two fonts it uses. Buttons keep
 * LookAndFeel_V4's drawing but take the black fill and white text set here. drawAlertBox ignores
 * the text area the window passes in and places the laid-out text at a fixed top of 30 pixels,
 * ending above the button row and a 20-pixel gap. The two fonts are public members, so an owner
 * can change their face, but the height is reset each time a font is asked for.
 */
#include "JuceDialogCustomLookAndFeel.h"

namespace
{
constexpr float boxCornerSize = 3.0f;
constexpr float boxOutlineThickness = 2.0f;
constexpr int textTop = 30;
constexpr int textBottomGap = 20;
} // namespace

// juce::Font (height) is the framework's default sans-serif face.
JuceDialogCustomLookAndFeel::JuceDialogCustomLookAndFeel()
    : titleFont (14.0f, juce::Font::plain),
      messageFont (14.0f, juce::Font::plain)
{
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xFFFFFFFF));
    setColour (juce::AlertWindow::textColourId, juce::Colour (0xFF000000));
    // The outline colour matches the background, so the 2-pixel stroke blends into the fill.
    setColour (juce::AlertWindow::outlineColourId, juce::Colour (0xFFFFFFFF));
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF000000));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xFFFFFFFF));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFFFFFFF));
}

JuceDialogCustomLookAndFeel::~JuceDialogCustomLookAndFeel() = default;

void JuceDialogCustomLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                                const juce::Rectangle<int>&, juce::TextLayout& textLayout)
{
    // The box is inset by one pixel on every side, and jmax keeps the size from going negative: a
    // 300 x 150 window gives (1, 1, 298, 148).
    const juce::Rectangle<float> box (1.0f, 1.0f,
                                      (float) juce::jmax (0, alert.getWidth() - 2),
                                      (float) juce::jmax (0, alert.getHeight() - 2));

    // A window too narrow or too low for a box gets none (stroking an empty
    // box would still draw a line).
    if (! box.isEmpty())
    {
        g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
        g.fillRoundedRectangle (box, boxCornerSize);

        g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
        g.drawRoundedRectangle (box, boxCornerSize, boxOutlineThickness);
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    const auto textWidth = (int) box.getWidth();
    // Example: a 150-high window gives a box 148 high; the text then gets 148 minus the button
    // height minus 20, starting at y = 30.
    const auto textHeight = (int) (box.getHeight() - (float) getAlertWindowButtonHeight() - (float) textBottomGap);
    textLayout.draw (g, juce::Rectangle<int> (1, textTop, textWidth, textHeight).toFloat());
}

juce::Font JuceDialogCustomLookAndFeel::getAlertWindowTitleFont()
{
    auto font = titleFont;
    // The height is set on a copy, so the member keeps 14 and every call returns 20.
    font.setHeight (20.0f);
    return font;
}

juce::Font JuceDialogCustomLookAndFeel::getAlertWindowMessageFont()
{
    auto font = messageFont;
    font.setHeight (16.0f);
    return font;
}
