/*
 * Shared base of the two modal dialogs. The constructor loads the button font once. Subclass
 * layouts rely on keepDialogWidth and on visibilityChanged. createDialogButton gives every
 * subclass button the same font and the same click guard.
 */
#include "MRDialogWindow.h"

#include "BinaryData.h"

namespace
{
constexpr float buttonFontHeight = 14.0f;
}

MRDialogWindow::MRDialogWindow (const juce::String& title, const juce::String& message,
                                juce::Component* associatedComponent)
    : juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, associatedComponent),
      buttonFont (makeEmbeddedFont (BinaryData::SofiaSansLight_ttf, BinaryData::SofiaSansLight_ttfSize, buttonFontHeight))
{
}

MRDialogWindow::~MRDialogWindow() = default;

void MRDialogWindow::visibilityChanged()
{
    // Laying out again whenever the window becomes visible means a dialog that is shown again is
    // placed for its current size.
    if (isVisible())
        resized();
}

float MRDialogWindow::getDesktopScaleFactor() const
{
    // The editor's scale multiplies the desktop-wide factor: a scale of 1.5 with a global factor
    // of 2 draws at 3.
    return scale * juce::Desktop::getInstance().getGlobalScaleFactor();
}

juce::Font MRDialogWindow::makeEmbeddedFont (const char* data, int size, float height)
{
    return juce::Font (juce::Typeface::createSystemTypefaceFor (data, (size_t) size)).withHeight (height);
}

std::unique_ptr<juce::Drawable> MRDialogWindow::makeEmbeddedDrawable (const char* data, int size)
{
    if (auto drawable = juce::Drawable::createFromImageData (data, (size_t) size))
        return drawable;

    // An empty drawable lets callers dereference the result even when the data does not parse.
    return std::make_unique<juce::DrawableComposite>();
}

std::unique_ptr<SvgButton> MRDialogWindow::createDialogButton (const juce::String& text,
                                                               const juce::Drawable& picture,
                                                               juce::Colour textColour,
                                                               std::function<void()> action)
{
    // The action runs only while the SafePointer still finds this dialog, so a click that arrives
    // after deletion does nothing.
    auto onClick = [safe = juce::Component::SafePointer<MRDialogWindow> (this), action = std::move (action)]
    {
        if (safe != nullptr && action)
            action();
    };

    auto button = std::make_unique<SvgButton> (juce::String(), text, picture, buttonFont, buttonFontHeight,
                                               textColour, 0.0f, 0.0f, std::move (onClick), 0.0f);
    button->drawsThroughImage = false;
    return button;
}

void MRDialogWindow::keepDialogWidth()
{
    // Only the width is forced to 500. If the width changed, the framework calls resized again,
    // and that second pass finds 500 and changes nothing.
    setBounds (getX(), getY(), dialogWidth, getHeight());
}
