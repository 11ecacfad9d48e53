#pragma once

#include "editor/widgets/SettingsMenuLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PluginProcessorEditor;

// The settings popup menu behind the information bar's logo: licence
// agreement, manual, fading, presets, preset folder and window size. The menu
// is built anew from the current state every time it opens, so its texts and
// enabled states always match the moment of opening.
//
// Never shown itself: it owns the menu's look and is what every menu action
// checks for before it runs (the window may close while the menu is open).
class SettingsMenu : public juce::Component
{
public:
    explicit SettingsMenu (PluginProcessorEditor& editor);
    ~SettingsMenu() override;

    // Builds the menu and shows it asynchronously, opening upwards from the
    // mouse pointer; returns at once.
    void openPopup (juce::Component* target);

    // The menu exactly as openPopup would show it now.
    juce::PopupMenu buildMenu();

    // "View Manual": opens the manual's address in the default browser.
    void openManual();

    // "View Preset Folder": shows the preset root folder in the system file
    // browser, when it exists.
    void revealPresetFolder();

    // The two ways out of the plug-in, replaceable so that tests can see what
    // would be opened without starting a browser or a file manager.
    std::function<void (const juce::URL&)> launchBrowser;
    std::function<void (const juce::File&)> showFolder;

    PluginProcessorEditor& editor;
    SettingsMenuLookAndFeel menuLookAndFeel;

private:
    juce::PopupMenu buildLoadPresetMenu (const juce::Component::SafePointer<SettingsMenu>& safeThis);
    void applyScale (float newScale);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsMenu)
};
