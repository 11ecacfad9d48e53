/*
 * A Button that owns a copy of its picture, sizes itself from the picture's bounds plus extraSize,
 * and paints the picture with any text over it. The hover callbacks run after the base class has
 * handled the event and the cursor has changed. clicked runs the click action and then repeats the
 * enter callback if the mouse is still over the button, so a help line changed by the action is
 * shown again. drawsThroughImage chooses between the offscreen-image path and the direct path.
 */
#include "SvgButton.h"

namespace
{
// The image path renders at this factor: a 40 x 20 button is drawn into a 120 x 60 image.
constexpr float supersampling = 3.0f;
}

SvgButton::SvgButton (const juce::String& name,
                      const juce::String& initialText,
                      const juce::Drawable& picture,
                      const juce::Font& baseFont,
                      float fontHeight,
                      const juce::Colour& colour,
                      float x,
                      float y,
                      std::function<void()> clickCallback,
                      float extra)
    : juce::Button (name),
      drawable (picture.createCopy()),
      font (baseFont.withHeight (fontHeight)),
      text (initialText),
      onClick (std::move (clickCallback)),
      textColour (colour),
      extraSize (extra)
{
    setButtonPosition (x, y);
}

SvgButton::~SvgButton() = default;

void SvgButton::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void SvgButton::setOnMouseEnter (std::function<void()> callback)
{
    onMouseEnter = std::move (callback);
}

void SvgButton::setOnMouseExit (std::function<void()> callback)
{
    onMouseExit = std::move (callback);
}

void SvgButton::setButtonPosition (float x, float y)
{
    // Without a picture the rectangle is empty, so the button becomes an extraSize square.
    const auto pictureBounds = drawable != nullptr ? drawable->getDrawableBounds() : juce::Rectangle<float>();
    setBounds ((int) x,
               (int) y,
               (int) (pictureBounds.getWidth() + extraSize),
               (int) (pictureBounds.getHeight() + extraSize));
}

void SvgButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    if (onMouseEnter)
        onMouseEnter();
}

void SvgButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    setMouseCursor (juce::MouseCursor::NormalCursor);

    if (onMouseExit)
        onMouseExit();
}

void SvgButton::clicked()
{
    // The click action may delete this button (a dialog closed by its owner
    // from inside the callback): touch nothing of it afterwards in that case.
    const juce::Component::SafePointer<SvgButton> self (this);

    if (onClick)
        onClick();

    if (self == nullptr)
        return;

    // isMouseOver (true) also counts the button's children. The help line is only restored when
    // the pointer really is still over the button.
    if (onMouseEnter && isMouseOver (true))
        onMouseEnter();
}

void SvgButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (drawable != nullptr)
    {
        if (drawsThroughImage)
            paintPictureThroughImage (g);
        else
            paintPictureDirectly (g);
    }

    if (text.isNotEmpty())
    {
        // The text is always drawn fully opaque, whatever alpha the given colour had.
        g.setColour (textColour.withAlpha ((juce::uint8) 0xFF));
        g.setFont (font);
        g.drawText (text, getLocalBounds().toFloat(), juce::Justification::centred, true);
    }
}

void SvgButton::paintPictureThroughImage (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto imageWidth = (int) (supersampling * w);
    const auto imageHeight = (int) (supersampling * h);

    if (imageWidth <= 0 || imageHeight <= 0)
        return;

    const auto b = drawable->getDrawableBounds();

    // An empty picture would make the scale below divide by zero.
    if (b.isEmpty())
        return;

    // The scale keeps the aspect ratio and anchors the picture top-left. Example: a 30 x 30 button
    // and a 24 x 12 picture give a 90 x 90 image and s = min(3.75, 7.5) = 3.75, so the picture
    // fills 90 x 45 in the image and 30 x 15 in the button.
    const auto s = juce::jmin (supersampling * w / b.getWidth(), supersampling * h / b.getHeight());

    juce::Image image (juce::Image::ARGB, imageWidth, imageHeight, true, juce::NativeImageType());
    {
        juce::Graphics ig (image);
        // The translation moves the picture's top-left corner to the origin before it is scaled.
        drawable->draw (ig, 1.0f, juce::AffineTransform::translation (-b.getX(), -b.getY()).scaled (s));
    }

    g.drawImage (image, { 0.0f, 0.0f, w, h }, juce::RectanglePlacement::stretchToFit);
}

void SvgButton::paintPictureDirectly (juce::Graphics& g)
{
    // The drawable is not a child component, so it is placed and drawn by hand, using the button's
    // own transform.
    drawable->setBounds (0, 0, getWidth(), getHeight());
    drawable->draw (g, 1.0f, getTransform());
}
