#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The editor's one button class: a vector picture with an optional text
// centred over it, and callbacks for clicks and for the mouse entering and
// leaving (used to drive the information bar's help line).
class SvgButton : public juce::Button
{
public:
    SvgButton (const juce::String& name,
               const juce::String& text,
               const juce::Drawable& drawable,
               const juce::Font& font,
               float fontHeight,
               const juce::Colour& textColour,
               float x,
               float y,
               std::function<void()> onClick,
               float extraSize);

    ~SvgButton() override;

    void setText (const juce::String& newText);
    void setOnMouseEnter (std::function<void()> callback);
    void setOnMouseExit (std::function<void()> callback);

    // Sizes the button from the picture's current bounds plus extraSize and
    // places it at (x, y) in its parent.
    void setButtonPosition (float x, float y);

    const juce::String& getText() const noexcept { return text; }
    const juce::Font& getFont() const noexcept { return font; }
    juce::Drawable* getDrawable() const noexcept { return drawable.get(); }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    // When true the picture is rendered at three times the button's size and
    // reduced into it (it then grows with extraSize); when false it is drawn
    // straight into the button at its natural size.
    bool drawsThroughImage = true;

protected:
    void clicked() override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    void paintPictureThroughImage (juce::Graphics&);
    void paintPictureDirectly (juce::Graphics&);

    std::unique_ptr<juce::Drawable> drawable;
    juce::Font font;
    juce::String text;
    std::function<void()> onClick;
    std::function<void()> onMouseEnter;
    std::function<void()> onMouseExit;
    juce::Colour textColour;
    float extraSize = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SvgButton)
};
