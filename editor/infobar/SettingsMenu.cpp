#include "SettingsMenu.h"

#include "editor/PluginProcessorEditor.h"
#include "platform/Platform.h"
#include "processor/ServiceTexts.h"

namespace
{
using SafeMenu = juce::Component::SafePointer<SettingsMenu>;

// A menu action that runs only while the settings menu still exists.
std::function<void()> whileAlive (SafeMenu safeMenu, std::function<void (SettingsMenu&)> action)
{
    return [safeMenu, action = std::move (action)]
    {
        if (auto* menu = safeMenu.getComponent())
            action (*menu);
    };
}
} // namespace

SettingsMenu::SettingsMenu (PluginProcessorEditor& e)
    : launchBrowser ([] (const juce::URL& url) { (void) url.launchInDefaultBrowser(); }),
      showFolder ([] (const juce::File& folder) { (void) platform::showFolderInFileBrowser (folder); }),
      editor (e)
{
}

SettingsMenu::~SettingsMenu()
{
    // The window can close while the menu is open. The menu's windows draw
    // with menuLookAndFeel, which goes with this object, so they are
    // dismissed first. The framework can only dismiss every open menu at
    // once; it is asked to when a menu window draws with this look (a click
    // outside an open menu closes it, so no other is open then).
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        if (auto* window = desktop.getComponent (i); window != nullptr && &window->getLookAndFeel() == &menuLookAndFeel)
        {
            juce::PopupMenu::dismissAllActiveMenus();
            break;
        }
    }
}

void SettingsMenu::openPopup (juce::Component* target)
{
    // The target area is the pixel under the mouse pointer rather than an
    // empty point: the framework lays an empty target out by which half of
    // the screen it is in, and only honours the preferred direction for a
    // real area. So the menu opens upwards from the pointer wherever the
    // window is, and downwards only when there is no room above.
    const auto mouse = juce::Desktop::getMousePosition();

    buildMenu().showMenuAsync (juce::PopupMenu::Options()
                                   .withTargetComponent (target)
                                   .withTargetScreenArea ({ mouse.x, mouse.y, 1, 1 })
                                   .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::upwards));
}

juce::PopupMenu SettingsMenu::buildMenu()
{
    const SafeMenu safeThis (this);
    auto& processor = editor.processorRef;

    juce::PopupMenu menu;
    menu.setLookAndFeel (&menuLookAndFeel);

    menu.addItem ("View Licence Agreement", whileAlive (safeThis, [] (SettingsMenu& m)
    {
        (void) m.editor.processorRef.shouldShowCopyrightDialog.exchange (true);
    }));

    menu.addItem ("View Manual", whileAlive (safeThis, [] (SettingsMenu& m) { m.openManual(); }));

    menu.addSeparator();

    // The fade item names the fade of the current mode, and what it does is
    // fixed now: "Disable" always switches fading off, even if fading was
    // switched off elsewhere while the menu was open.
    const bool fadingOn = processor.fadeout.shouldFadeOut.load();
    const bool stalloutMode = juce::roundToInt (processor.modeParameter->get()) == 1;
    const juce::String fadeText = juce::String (fadingOn ? "Disable " : "Enable ")
                                  + (stalloutMode ? "Fade-out" : "Fade-in");

    menu.addItem (fadeText, whileAlive (safeThis, [newFade = ! fadingOn] (SettingsMenu& m)
    {
        m.editor.setFadeout (newFade);
    }));

    menu.addSeparator();

    menu.addSubMenu ("Load Preset", buildLoadPresetMenu (safeThis), true);

    menu.addItem ("Save Preset", whileAlive (safeThis, [] (SettingsMenu& m)
    {
        (void) m.editor.processorRef.shouldShowSavePresetDialog.exchange (true);
    }));

    menu.addItem ("View Preset Folder", whileAlive (safeThis, [] (SettingsMenu& m) { m.revealPresetFolder(); }));

    menu.addSeparator();

    // Only exactly 1.0 counts as the small window; any other scale (an
    // edited settings file, say) offers the way back to 1.0.
    const bool isSmall = editor.scalingManager.scale == 1.0f;

    menu.addItem (isSmall ? "Scale-up Plugin Dimensions" : "Scale-down Plugin Dimensions",
                  whileAlive (safeThis, [newScale = isSmall ? 1.5f : 1.0f] (SettingsMenu& m)
                  {
                      m.applyScale (newScale);
                  }));

    return menu;
}

juce::PopupMenu SettingsMenu::buildLoadPresetMenu (const SafeMenu& safeThis)
{
    const auto addPresets = [&safeThis] (juce::PopupMenu& subMenu, const juce::StringArray& names)
    {
        for (const auto& name : names)
            subMenu.addItem (name, whileAlive (safeThis, [name] (SettingsMenu& m) { m.editor.loadPreset (name); }));
    };

    const auto defaultNames = editor.presetManager->getDefaultPresetNames();
    const auto userNames = editor.presetManager->getPresetNames (PresetFolder::User);

    juce::PopupMenu defaultPresets, userPresets;
    addPresets (defaultPresets, defaultNames);
    addPresets (userPresets, userNames);

    juce::PopupMenu loadPreset;
    loadPreset.addSubMenu ("Default Presets", defaultPresets, ! defaultNames.isEmpty());
    loadPreset.addSubMenu ("User Presets", userPresets, ! userNames.isEmpty());
    return loadPreset;
}

void SettingsMenu::openManual()
{
    const juce::URL manual (manualAddress.decode());

    if (manual.isWellFormed() && launchBrowser)
        launchBrowser (manual);
}

void SettingsMenu::revealPresetFolder()
{
    const auto folder = getPresetRootFolder();

    if (platform::fileExists (folder.getFullPathName()) && showFolder)
        showFolder (folder);
}

void SettingsMenu::applyScale (float newScale)
{
    auto& scaling = editor.scalingManager;
    scaling.setScale (newScale);

    // The window keeps its top-left corner; the interface applies the new
    // scale to its content at its next tick.
    editor.setBounds (editor.getX(), editor.getY(), scaling.getScaledWidth(), scaling.getScaledHeight());
}
