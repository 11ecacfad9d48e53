/*
 * The top bar: the logo, the preset name between two arrow buttons, and pairs of SVG buttons for
 * the trigger, the mode and the fade. The constructor loads the drawables and the font before it
 * builds the buttons, because each button takes a drawable and textFont. Clicks go to the editor
 * or straight to the trigger parameter. A 16 ms timer polls six processor values into caches and
 * repaints on any change. paint draws the name and the logo, and decides from the caches which
 * button of each pair shows.
 */
#include "TopSection.h"

#include "BinaryData.h"
#include "CachedValue.h"
#include "editor/PluginProcessorEditor.h"
#include "editor/widgets/SvgButton.h"

namespace
{
// Buttons are built off the bar and put in place by the layout at once.
constexpr float initialX = 0.0f;
constexpr float initialY = 293.0f;
constexpr float buttonExtraSize = 3.0f;
constexpr float buttonFontHeight = 14.0f;
const juce::Colour buttonTextColour (0xFF000000);

constexpr float arrowDistanceFromCentre = 90.0f;
constexpr int presetNameMargin = 15;
constexpr float presetNameFontHeight = 13.0f;
const juce::Colour presetNameColour (0xFFFFFFFF);

constexpr int buttonTop = 4;
constexpr int rightMargin = 10;

std::unique_ptr<juce::Drawable> loadSvg (const void* data, int size)
{
    return juce::Drawable::createFromImageData (data, (size_t) size);
}
} // namespace

TopSection::TopSection (PluginProcessorEditor& e)
    : editor (e),
      textFont (juce::String(), 14.0f, juce::Font::plain)
{
    // The bar paints only its name and logo, so what lies behind it shows through.
    setOpaque (false);

    // Building the buttons dereferences each drawable, so the drawables are loaded first.
    loadDrawables();
    loadFonts();
    createStalloutButtons();
    createPresetSelectorButtons();

    setInterceptsMouseClicks (true, true);

    // The layout runs once here, and again whenever the bar gets new bounds.
    resized();
    repaint();
    startTimer (16);
}

TopSection::~TopSection()
{
    stopTimer();

    presetRightButton.reset();
    presetLeftButton.reset();
    noFadeButton.reset();
    fadeButton.reset();
    modeStalloutButton.reset();
    modeSpinupButton.reset();
    spinupButton.reset();
    cancelButton.reset();
    stalloutButton.reset();
}

void TopSection::loadDrawables()
{
    logoDrawable = loadSvg (BinaryData::plugin_logo_svg, BinaryData::plugin_logo_svgSize);
    stalloutButtonDrawable = loadSvg (BinaryData::stallout_button_svg, BinaryData::stallout_button_svgSize);
    cancelButtonDrawable = loadSvg (BinaryData::cancel_button_svg, BinaryData::cancel_button_svgSize);
    spinupButtonDrawable = loadSvg (BinaryData::spinup_button_svg, BinaryData::spinup_button_svgSize);
    modeSpinupButtonDrawable = loadSvg (BinaryData::mode_spinup_button_svg, BinaryData::mode_spinup_button_svgSize);
    modeStalloutButtonDrawable = loadSvg (BinaryData::mode_stallout_button_svg, BinaryData::mode_stallout_button_svgSize);
    fadeButtonDrawable = loadSvg (BinaryData::fade_button_svg, BinaryData::fade_button_svgSize);
    noFadeButtonDrawable = loadSvg (BinaryData::no_fade_button_svg, BinaryData::no_fade_button_svgSize);
    arrowLeftDrawable = loadSvg (BinaryData::small_white_arrow_left_svg, BinaryData::small_white_arrow_left_svgSize);
    arrowRightDrawable = loadSvg (BinaryData::small_white_arrow_right_svg, BinaryData::small_white_arrow_right_svgSize);
}

void TopSection::loadFonts()
{
    // If the embedded typeface cannot be created, textFont keeps the plain 14-point font it was
    // initialised with.
    if (auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::SofiaSansRegular_ttf,
                                                                 (size_t) BinaryData::SofiaSansRegular_ttfSize))
        textFont = juce::Font (typeface).withHeight (14.0f);
}

std::unique_ptr<SvgButton> TopSection::makeButton (const juce::String& name,
                                                   const juce::Drawable& picture,
                                                   std::function<void (TopSection&)> action,
                                                   const juce::String& hoverText)
{
    // Through the SafePointer, the click and hover lambdas do nothing once the bar has been
    // deleted.
    const juce::Component::SafePointer<TopSection> self (this);

    auto onClick = [self, action = std::move (action)]
    {
        if (auto* bar = self.getComponent())
        {
            // The action gets the bar itself, so the same action lambda can serve more than one
            // button.
            action (*bar);

            // The action may have closed the window.
            if (auto* stillThere = self.getComponent())
                stillThere->repaint();
        }
    };

    auto button = std::make_unique<SvgButton> (name, juce::String(), picture, textFont, buttonFontHeight,
                                               buttonTextColour, initialX, initialY, std::move (onClick),
                                               buttonExtraSize);

    // Hovering puts the button's help text on the editor's information bar; leaving clears it.
    button->setOnMouseEnter ([self, hoverText]
    {
        if (auto* bar = self.getComponent())
            bar->editor.setInfoText (hoverText);
    });

    button->setOnMouseExit ([self]
    {
        if (auto* bar = self.getComponent())
            bar->editor.clearInfoText();
    });

    return button;
}

void TopSection::setTrigger (float value)
{
    // setValueNotifyingHost also informs the host. 1 starts a run and 0 cancels it.
    editor.processorRef.triggerParameter->setValueNotifyingHost (value);
}

void TopSection::createStalloutButtons()
{
    // One start action serves both the stallout and the spinup button; the mode parameter decides
    // which ramp runs.
    const auto start = [] (TopSection& bar) { bar.setTrigger (1.0f); };

    stalloutButton = makeButton ("StalloutButton", *stalloutButtonDrawable, start,
                                 "Click to manually start a stallout (you can also use the param).");
    cancelButton = makeButton ("CancelButton", *cancelButtonDrawable,
                               [] (TopSection& bar) { bar.setTrigger (0.0f); },
                               "Click to cancel the stallout in progress.");
    spinupButton = makeButton ("SpinupButton", *spinupButtonDrawable, start,
                               "Click to manually start a spinup (you can also use the param).");
    // The mode button shown in mode 1 switches to mode 2, and the other switches back, so a click
    // on the visible one flips the mode.
    modeStalloutButton = makeButton ("ModeStalloutButton", *modeStalloutButtonDrawable,
                                     [] (TopSection& bar) { bar.editor.setMode (2); },
                                     "Click to set the mode to Spinup.");
    modeSpinupButton = makeButton ("ModeSpinupButton", *modeSpinupButtonDrawable,
                                   [] (TopSection& bar) { bar.editor.setMode (1); },
                                   "Click to set the mode to Stallout (the default).");
    // The fade button shows while fading is on and turns it off; the no-fade button does the
    // reverse.
    fadeButton = makeButton ("FadeButton", *fadeButtonDrawable,
                             [] (TopSection& bar) { bar.editor.setFadeout (false); },
                             "Click to disable fading.");
    noFadeButton = makeButton ("NoFadeButton", *noFadeButtonDrawable,
                               [] (TopSection& bar) { bar.editor.setFadeout (true); },
                               "Click to enable fading.");

    // Which of each pair shows is decided when the bar paints.
    for (auto* button : { modeStalloutButton.get(), modeSpinupButton.get(), fadeButton.get(), noFadeButton.get(),
                          stalloutButton.get(), spinupButton.get(), cancelButton.get() })
        addChildComponent (*button);
}

void TopSection::createPresetSelectorButtons()
{
    presetLeftButton = makeButton ("PresetLeftButton", *arrowLeftDrawable,
                                   [] (TopSection& bar) { bar.editor.loadPreviousPreset(); },
                                   "Click to load the previous preset.");
    presetRightButton = makeButton ("PresetRightButton", *arrowRightDrawable,
                                    [] (TopSection& bar) { bar.editor.loadNextPreset(); },
                                    "Click to load the next preset.");

    // Unlike the other buttons, the arrows are always visible.
    addAndMakeVisible (*presetLeftButton);
    addAndMakeVisible (*presetRightButton);
}

void TopSection::resized()
{
    if (presetLeftButton != nullptr && presetRightButton != nullptr)
    {
        // The arrows sit symmetrically, 90 px either side of the centre, both centred vertically
        // in barHeight. For example, a width of 742 and a left button 12 wide put the left arrow
        // at x 269 and the right one at x 461.
        const float centre = (float) getWidth() * 0.5f;
        const float y = ((float) barHeight - (float) presetLeftButton->getHeight()) * 0.5f;

        presetLeftButton->setTopLeftPosition ((int) (centre - arrowDistanceFromCentre - (float) presetLeftButton->getWidth()),
                                              (int) y);
        // The right arrow takes the left arrow's height, so the two match.
        presetRightButton->setBounds ((int) (centre + arrowDistanceFromCentre), (int) y,
                                      presetRightButton->getWidth(), presetLeftButton->getHeight());
    }

    positionButtons();
}

void TopSection::positionButtons()
{
    const int w = getWidth();
    // Cancel, stallout and spinup share the rightmost slot, because updateButtonVisibility shows
    // at most one of them. The mode pair sits 5 px left of cancel's width, and the fade pair 20 px
    // further left of the mode spinup width. For example, w 742 and a cancel width of 60 put
    // cancel at x 671.
    const int cancelWidth = cancelButton->getWidth();
    const int modeSpinupWidth = modeSpinupButton->getWidth();

    const auto place = [] (SvgButton& button, int x) { button.setTopLeftPosition (x, buttonTop); };

    place (*cancelButton, w - rightMargin - cancelWidth - 1);
    place (*stalloutButton, w - rightMargin - stalloutButton->getWidth() - 1);
    place (*spinupButton, w - rightMargin - spinupButton->getWidth() - 1);
    place (*modeStalloutButton, w - rightMargin - cancelWidth - 5 - modeStalloutButton->getWidth() - 1);
    place (*modeSpinupButton, w - rightMargin - cancelWidth - 5 - modeSpinupButton->getWidth() - 1);
    place (*fadeButton, w - rightMargin - cancelWidth - 20 - modeSpinupWidth - fadeButton->getWidth() + 2);
    place (*noFadeButton, w - rightMargin - cancelWidth - 20 - modeSpinupWidth - noFadeButton->getWidth() + 2);
}

void TopSection::timerCallback()
{
    auto& processor = editor.processorRef;

    const bool running = processor.triggerParameter->get(); // value at or above 0.5
    const int mode = juce::roundToInt (processor.modeParameter->get());
    const int counter = processor.stateCounter.load();
    const bool shouldFadeOut = processor.fadeout.shouldFadeOut.load();
    const bool isPresetDirty = processor.preset.isPresetDirty.load();
    // The name is compared as a string, so loading a preset with a different name counts as a
    // change.
    const juce::String presetName = processor.preset.presetName.get();

    bool changed = false;
    // |= rather than || keeps every cache updated on each tick.
    changed |= refreshCachedValue (lastRunning, running);
    changed |= refreshCachedValue (lastMode, mode);
    changed |= refreshCachedValue (lastStateCounter, counter);
    changed |= refreshCachedValue (lastShouldFadeOut, shouldFadeOut);
    changed |= refreshCachedValue (lastIsPresetDirty, isPresetDirty);
    changed |= refreshCachedValue (lastPresetName, presetName);

    // Only a repaint is needed, because paint sets the buttons' visibility itself.
    if (changed)
        repaint();
}

juce::Rectangle<int> TopSection::presetNameBounds() const
{
    const float centre = (float) getWidth() * 0.5f;
    const int leftWidth = presetLeftButton->getWidth();
    // The same arithmetic as resized, so the name sits between the arrows with a 15 px margin on
    // each side. With centre 371 and a left arrow 12 wide, x is 296 and the width is 461 - 296 -
    // 15 = 150.
    const int leftX = (int) (centre - arrowDistanceFromCentre - (float) leftWidth);
    const int x = leftX + presetNameMargin + leftWidth;
    const int rightX = (int) (centre + arrowDistanceFromCentre);

    return { x, 0, rightX - x - presetNameMargin, barHeight };
}

juce::String TopSection::presetNameText() const
{
    // A preset that has been edited since loading shows its name with a trailing asterisk.
    return lastIsPresetDirty ? lastPresetName + "*" : lastPresetName;
}

void TopSection::drawPresetName (juce::Graphics& g)
{
    if (presetLeftButton == nullptr || presetRightButton == nullptr)
        return;

    g.setFont (textFont.withHeight (presetNameFontHeight));
    g.setColour (presetNameColour);
    // The final true shortens a name too long for the space, with an ellipsis.
    g.drawText (presetNameText(), presetNameBounds().toFloat(), juce::Justification::centred, true);
}

void TopSection::updateButtonVisibility()
{
    const bool modeOne = lastMode == 1;

    // Cancel shows whenever a run is active, whatever the mode. When nothing runs, stallout shows
    // only in mode 1 and spinup only in mode 2.
    cancelButton->setVisible (lastRunning);
    stalloutButton->setVisible (! lastRunning && lastMode == 1);
    spinupButton->setVisible (! lastRunning && lastMode == 2);

    modeStalloutButton->setVisible (modeOne);
    modeSpinupButton->setVisible (! modeOne);

    fadeButton->setVisible (lastShouldFadeOut);
    noFadeButton->setVisible (! lastShouldFadeOut);
}

void TopSection::paint (juce::Graphics& g)
{
    drawPresetName (g);

    if (logoDrawable != nullptr)
    {
        const float logoHeight = logoDrawable->getDrawableBounds().getHeight();
        // The logo sits at x 21, vertically centred on y 15.5 whatever its height.
        logoDrawable->draw (g, 1.0f, juce::AffineTransform::translation (21.0f, 15.5f - logoHeight * 0.5f));
    }

    // Set here, before the children paint, so that a change shows in this
    // very frame.
    updateButtonVisibility();
}
