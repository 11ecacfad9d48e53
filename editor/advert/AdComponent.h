#pragma once

#include "AdManager.h"
#include "editor/widgets/SvgButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

// The full-window overlay that shows one advert: the panel with the brand's
// logo, one line of advert text with a bold part, the advert's picture, and
// buttons to close the advert or to follow its link. It owns the AdManager
// that fetches the advert and draws nothing until the advert has arrived.
// Its owner places it over the whole window, sets the two callbacks, starts
// the fetch and shows or hides it as the callbacks tell. Message thread only.
class AdComponent : public juce::Component
{
public:
    AdComponent();
    ~AdComponent() override;

    void paint (juce::Graphics& g) override;

    // The advert text around the first occurrence of its highlighted part.
    // A highlighted part that is empty or does not occur in the text leaves
    // the whole text in `after`, with nothing in bold.
    struct CopyParts
    {
        juce::String before, highlighted, after;
    };

    static CopyParts splitCopy (const juce::String& copy, const juce::String& highlighted);

    // One piece of the text line: its text, where it is drawn, and whether in
    // the bold face.
    struct TextRun
    {
        juce::String text;
        juce::Rectangle<int> area;
        bool bold = false;
    };

    // The three pieces of the advert's text line (before, highlighted,
    // after), placed so that the line is centred as a whole.
    std::array<TextRun, 3> textLine() const;

    // True when the advert offers a link the link button may open: a link
    // text, and an address that is plain http or https.
    bool offersLink() const;

    std::unique_ptr<AdManager> adManager;
    std::unique_ptr<juce::Drawable> longButtonBlack;
    std::unique_ptr<juce::Drawable> largeLogoIcon;
    std::unique_ptr<juce::Drawable> largeLogoName;
    juce::Image adBackground;
    std::unique_ptr<juce::Drawable> shortButtonBlack;
    std::unique_ptr<juce::Drawable> shortButtonGold;
    std::unique_ptr<SvgButton> closeButton;
    std::unique_ptr<SvgButton> closeButtonSmall;
    std::unique_ptr<SvgButton> adLinkButton;
    bool adShown = false;
    std::function<void()> onClose;
    std::function<void()> onAdShown;
    juce::Font boldFont { 14.0f };
    juce::Font regularFont { 14.0f };
    juce::Font lightFont { 14.0f };

    // Hands the advert's link to the system browser. Replaceable, so that a
    // click can be followed without starting a browser.
    std::function<void (const juce::URL&)> openInBrowser = [] (const juce::URL& link)
    { link.launchInDefaultBrowser(); };

    static constexpr float textHeight = 23.0f;
    static constexpr int textTop = 130;

private:
    void loadDrawables();
    void loadFonts();
    void createButtons();
    void layoutButtons();

    void closeAdvert();
    void openLink();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdComponent)
};
