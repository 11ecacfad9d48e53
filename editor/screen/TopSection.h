#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class PluginProcessorEditor;
class SvgButton;

// The 31-pixel bar across the top of the main screen: the product logo, the
// current preset's name between two arrows that step through the presets,
// and at the right edge the fade, mode and start/cancel buttons. Clicks
// command the processor; hovering puts a help line into the editor's info
// text. The bar polls six processor values every 16 ms and repaints when one
// changed; which of the alternative buttons shows is settled when it paints.
class TopSection : public juce::Component,
                   public juce::Timer
{
public:
    static constexpr int barHeight = 31;

    explicit TopSection (PluginProcessorEditor& editor);
    ~TopSection() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    // The box the preset name is drawn into.
    juce::Rectangle<int> presetNameBounds() const;

    // The text shown in that box.
    juce::String presetNameText() const;

    PluginProcessorEditor& editor;
    juce::Font textFont;

    std::unique_ptr<juce::Drawable> logoDrawable;
    std::unique_ptr<juce::Drawable> stalloutButtonDrawable;
    std::unique_ptr<juce::Drawable> cancelButtonDrawable;
    std::unique_ptr<juce::Drawable> spinupButtonDrawable;
    std::unique_ptr<juce::Drawable> modeSpinupButtonDrawable;
    std::unique_ptr<juce::Drawable> modeStalloutButtonDrawable;
    std::unique_ptr<juce::Drawable> fadeButtonDrawable;
    std::unique_ptr<juce::Drawable> noFadeButtonDrawable;
    std::unique_ptr<juce::Drawable> arrowLeftDrawable;
    std::unique_ptr<juce::Drawable> arrowRightDrawable;

    std::unique_ptr<SvgButton> stalloutButton;
    std::unique_ptr<SvgButton> cancelButton;
    std::unique_ptr<SvgButton> spinupButton;
    std::unique_ptr<SvgButton> modeSpinupButton;
    std::unique_ptr<SvgButton> modeStalloutButton;
    std::unique_ptr<SvgButton> fadeButton;
    std::unique_ptr<SvgButton> noFadeButton;
    std::unique_ptr<SvgButton> presetLeftButton;
    std::unique_ptr<SvgButton> presetRightButton;

    bool lastRunning = false;
    int lastMode = 1;
    int lastStateCounter = 0;
    bool lastShouldFadeOut = false;
    bool lastIsPresetDirty = false;
    juce::String lastPresetName { "Unknown Preset" };

private:
    void loadDrawables();
    void loadFonts();
    void createStalloutButtons();
    void createPresetSelectorButtons();
    void positionButtons();
    void drawPresetName (juce::Graphics&);
    void updateButtonVisibility();

    // A button of the bar: the action runs on a click (then the bar
    // repaints), the hover text shows while the mouse is over it.
    std::unique_ptr<SvgButton> makeButton (const juce::String& name,
                                           const juce::Drawable& picture,
                                           std::function<void (TopSection&)> action,
                                           const juce::String& hoverText);

    void setTrigger (float value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopSection)
};
