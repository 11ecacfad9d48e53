#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class PluginProcessorEditor;
class SettingsMenu;
class SvgButton;

// The 28-pixel strip along the bottom of the window. It shows one line of
// help (the editor's info text, set by whatever the mouse hovers, or a
// default line), the version at its left, whose hover steps through a dozen
// jokes, and the product logo at its right, which opens the settings menu or,
// with Shift held, copies the diagnostic text to the clipboard. It polls the
// editor's info text every 16 ms and repaints only when it changed.
class Infobar : public juce::Component,
                public juce::KeyListener,
                public juce::Timer
{
public:
    static constexpr int numJokes = 12;

    explicit Infobar (PluginProcessorEditor& editor);
    ~Infobar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Consumes a key exactly when Shift is held.
    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    void timerCallback() override;

    // Shows the next joke in the info line; the sequence wraps.
    void showNextJoke();

    // The line the bar shows now: the editor's info text as last polled, or
    // the default line when that is empty.
    juce::String getDisplayedLine() const;

    // The logo's click: Shift copies the diagnostic text, otherwise the
    // settings menu opens.
    void logoClicked();

    PluginProcessorEditor& editor;
    juce::String shownText;
    std::unique_ptr<juce::Drawable> logoDrawable;
    std::unique_ptr<juce::DrawableText> versionText;
    std::unique_ptr<SvgButton> logoButton;
    std::unique_ptr<SvgButton> versionButton;
    juce::Font infoFont;
    juce::Font versionFont;
    std::unique_ptr<SettingsMenu> settingsMenu;
    std::array<juce::String, numJokes> jokes;
    int jokeIndex = 0;

private:
    void loadFonts();
    void createVersionText();
    void createButtons();
    void drawInfoText (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Infobar)
};
