/*
 * Builds the advert overlay from embedded pictures and fonts, then waits for its AdManager, whose
 * onAdLoaded callback marks the advert shown, lays out the buttons and repaints. The layout
 * depends on whether the advert offers a link: two short buttons side by side, or one long close
 * button centred. Painting draws nothing while no advert is shown. The text line is split around
 * its highlighted part and centred as a whole. Closing registers a view with the service and hands
 * control back through onClose.
 */
#include "AdComponent.h"

#include "BinaryData.h"

#include <cmath>

namespace
{
constexpr float buttonFontHeight = 14.0f;
const juce::Colour buttonTextColour (0xFFFFFFFF);
const juce::Colour textColour (0xFF000000);

// Gap between the narrow close button and the link button, and the space
// kept below the buttons.
constexpr float buttonGap = 15.0f;
constexpr float buttonBottomMargin = 30.0f;

// Where the logo is drawn on the panel, and how far below the window's
// centre the advert's picture is centred.
const juce::Point<float> logoIconPosition { 150.0f, 40.0f };
constexpr float logoNameTop = 60.0f;
constexpr float pictureDrop = 34.0f;

std::unique_ptr<juce::Drawable> loadDrawable (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, (size_t) size);
}

juce::Font loadFont (const char* data, int size)
{
    // Every face starts at 14; paint sets them to textHeight before drawing the text line.
    return juce::Font (juce::Typeface::createSystemTypefaceFor (data, (size_t) size)).withHeight (14.0f);
}

juce::Rectangle<float> boundsOf (const std::unique_ptr<juce::Drawable>& drawable)
{
    // A picture that failed to load gives an empty rectangle, so the buttons sized from it get
    // zero size.
    return drawable != nullptr ? drawable->getDrawableBounds() : juce::Rectangle<float>();
}

int widthOf (const juce::Font& font, const juce::String& text)
{
    // Rounded up so that each run's box is never narrower than its text.
    return (int) std::ceil (font.getStringWidthFloat (text));
}
} // namespace

AdComponent::AdComponent()
{
    adManager = std::make_unique<AdManager>();

    loadDrawables();
    loadFonts();
    createButtons();

    setInterceptsMouseClicks (true, true);

    // The advert arrives later through the message loop; the SafePointer makes the callback do
    // nothing if this component has been deleted by then.
    adManager->onAdLoaded = [safe = juce::Component::SafePointer<AdComponent> (this)]
    {
        if (auto* self = safe.getComponent())
        {
            self->adShown = true;
            self->layoutButtons();
            self->repaint();

            if (self->onAdShown)
                self->onAdShown();
        }
    };
}

AdComponent::~AdComponent() = default;

void AdComponent::loadDrawables()
{
    longButtonBlack = loadDrawable (BinaryData::long_button_black_svg, BinaryData::long_button_black_svgSize);
    largeLogoIcon = loadDrawable (BinaryData::large_logo_icon_svg, BinaryData::large_logo_icon_svgSize);
    largeLogoName = loadDrawable (BinaryData::large_logo_name_svg, BinaryData::large_logo_name_svgSize);
    adBackground = juce::ImageFileFormat::loadFrom (BinaryData::ad_background_png, (size_t) BinaryData::ad_background_pngSize);
    shortButtonBlack = loadDrawable (BinaryData::short_button_black_svg, BinaryData::short_button_black_svgSize);
    shortButtonGold = loadDrawable (BinaryData::short_button_gold_svg, BinaryData::short_button_gold_svgSize);
}

void AdComponent::loadFonts()
{
    regularFont = loadFont (BinaryData::SofiaSansRegular_ttf, BinaryData::SofiaSansRegular_ttfSize);
    boldFont = loadFont (BinaryData::SofiaSansBold_ttf, BinaryData::SofiaSansBold_ttfSize);
    lightFont = loadFont (BinaryData::SofiaSansLight_ttf, BinaryData::SofiaSansLight_ttfSize);
}

void AdComponent::createButtons()
{
    // The buttons call back through a SafePointer as well, so a click handled after deletion is
    // ignored.
    const juce::Component::SafePointer<AdComponent> safe (this);

    const auto close = [safe]
    {
        if (auto* self = safe.getComponent())
            self->closeAdvert();
    };

    const auto follow = [safe]
    {
        if (auto* self = safe.getComponent())
            self->openLink();
    };

    const auto makeButton = [this] (const char* name, const char* text, const std::unique_ptr<juce::Drawable>& picture,
                                    std::function<void()> onClick)
    {
        // A picture that failed to load still gives a (text-only) button.
        const juce::DrawableComposite none;
        auto button = std::make_unique<SvgButton> (name, text, picture != nullptr ? *picture : (const juce::Drawable&) none,
                                                   lightFont, buttonFontHeight, buttonTextColour, 0.0f, 0.0f,
                                                   std::move (onClick), 0.0f);
        // Added hidden; layoutButtons decides which of the three are shown once an advert has
        // arrived.
        addChildComponent (*button);
        return button;
    };

    closeButton = makeButton ("Close Button", "Close", longButtonBlack, close);
    closeButtonSmall = makeButton ("Close Button Small", "Close", shortButtonBlack, close);
    adLinkButton = makeButton ("Ad Link Button", "", shortButtonGold, follow);
}

bool AdComponent::offersLink() const
{
    return adManager->linkButtonText.isNotEmpty() && AdManager::isOpenableLink (adManager->linkUrl);
}

void AdComponent::layoutButtons()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const bool withLink = offersLink();

    if (withLink)
    {
        const auto picture = boundsOf (shortButtonBlack);
        const auto bw = picture.getWidth();
        const auto bh = picture.getHeight();
        // The pair of buttons and the gap are centred together: with w = 742 and bw = 100, x0 =
        // (742 - 215) / 2 = 263.5, the close button starts at 263 and the link button at 378.
        const auto x0 = (w - (2.0f * bw + buttonGap)) / 2.0f;
        const auto y = h - bh - buttonBottomMargin;

        closeButtonSmall->setBounds ((int) x0, (int) y, (int) bw, (int) bh);
        adLinkButton->setBounds ((int) (bw + x0 + buttonGap), (int) y, (int) bw, (int) bh);
        // The link text is set again on every layout, so it follows the advert last loaded.
        adLinkButton->setText (adManager->linkButtonText);
    }
    else
    {
        const auto picture = boundsOf (longButtonBlack);
        const auto bw = picture.getWidth();
        const auto bh = picture.getHeight();

        closeButton->setBounds ((int) ((w - bw) / 2.0f), (int) (h - bh - buttonBottomMargin), (int) bw, (int) bh);
    }

    // Exactly one layout is visible: the close and link pair with a link, otherwise the single
    // long close button.
    closeButtonSmall->setVisible (withLink);
    adLinkButton->setVisible (withLink);
    closeButton->setVisible (! withLink);
}

AdComponent::CopyParts AdComponent::splitCopy (const juce::String& copy, const juce::String& highlighted)
{
    // An empty highlight is treated as not found, so nothing is drawn in bold.
    const int at = highlighted.isEmpty() ? -1 : copy.indexOf (highlighted);

    if (at < 0)
        return { {}, {}, copy };

    // For "Get 50% off now" with "50%" highlighted: "Get ", "50%" and " off now".
    return { copy.substring (0, at), highlighted, copy.substring (at + highlighted.length()) };
}

std::array<AdComponent::TextRun, 3> AdComponent::textLine() const
{
    const auto parts = splitCopy (adManager->adCopy, adManager->adCopyHighlighted);
    const auto regular = regularFont.withHeight (textHeight);
    const auto bold = boldFont.withHeight (textHeight);

    const int w1 = widthOf (regular, parts.before);
    const int w2 = widthOf (bold, parts.highlighted);
    const int w3 = widthOf (regular, parts.after);
    // Widths of 100, 40 and 60 in a 742-wide window give x = 271; a line wider than the window
    // gives a negative x and runs past both edges.
    const auto x = (float) (getWidth() - (w1 + w2 + w3)) / 2.0f;
    const int height = (int) textHeight;

    return { TextRun { parts.before, { (int) x, textTop, w1, height }, false },
             TextRun { parts.highlighted, { (int) (x + (float) w1), textTop, w2, height }, true },
             TextRun { parts.after, { (int) (x + (float) (w1 + w2)), textTop, w3, height }, false } };
}

void AdComponent::paint (juce::Graphics& g)
{
    // Before the advert arrives and after it is closed the overlay paints nothing.
    if (! adShown)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // The background is centred on the window and skipped if it failed to load.
    if (adBackground.isValid())
        g.drawImageAt (adBackground,
                       (int) ((w - (float) adBackground.getWidth()) / 2.0f),
                       (int) ((h - (float) adBackground.getHeight()) / 2.0f));

    if (largeLogoIcon != nullptr)
        largeLogoIcon->draw (g, 1.0f, juce::AffineTransform::translation (logoIconPosition));

    if (largeLogoName != nullptr)
        largeLogoName->draw (g, 1.0f, juce::AffineTransform::translation ((w - boundsOf (largeLogoName).getWidth()) / 2.0f,
                                                                          logoNameTop));

    // The advert's picture is centred horizontally and drawn pictureDrop below the vertical
    // centre, under the text line.
    if (const auto& picture = adManager->image; picture.isValid())
        g.drawImageAt (picture,
                       (int) ((w - (float) picture.getWidth()) / 2.0f),
                       (int) ((h - (float) picture.getHeight()) / 2.0f + pictureDrop));

    // The drawing fonts must match the heights textLine measured with, or the runs would not line
    // up.
    regularFont.setHeight (textHeight);
    boldFont.setHeight (textHeight);
    g.setColour (textColour);

    for (const auto& run : textLine())
    {
        // Empty runs, such as before and highlighted when there is no highlight, are skipped.
        if (run.text.isEmpty())
            continue;

        g.setFont (run.bold ? boldFont : regularFont);
        // Text wider than its box is clipped, not shortened with an ellipsis.
        g.drawText (run.text, run.area, juce::Justification::left, false);
    }
}

void AdComponent::closeAdvert()
{
    // The overlay stays on screen until its owner's next tick hides it; a
    // second click in that time closes nothing and registers no second view.
    if (! adShown)
        return;

    // Sends nothing when the instance or the advert's id is empty.
    adManager->registerAdView();
    adShown = false;
    repaint();

    if (onClose)
        onClose();
}

void AdComponent::openLink()
{
    const auto& link = adManager->linkUrl;

    // The link is checked again at click time, and nothing happens when no browser handler is set.
    if (AdManager::isOpenableLink (link) && openInBrowser)
        openInBrowser (juce::URL (link));
}
