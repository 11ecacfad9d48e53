// The settings menu: its entries, texts and enabled states for every mode,
// fade and scale and for empty and full preset folders; what choosing each
// item does; and the menu as it opens on screen, upwards from the mouse.
#include "MenuTestSupport.h"
#include "OpenEditorTest.h"
#include "WidgetTestSupport.h"

#include "editor/infobar/SettingsMenu.h"
#include "editor/widgets/SvgButton.h"
#include "processor/ServiceTexts.h"
#include "support/FrameworkAssertions.h"

namespace
{
using namespace windowtest;
using namespace menutest;

class SettingsMenuTest : public OpenEditorTest
{
protected:
    SettingsMenu& settingsMenu() const { return *infobar().settingsMenu; }
    juce::PopupMenu menu() const { return settingsMenu().buildMenu(); }

    void setMode (int mode) { *h->processor.modeParameter = mode; }

    // Leaves the default folder without any preset file.
    void emptyDefaultFolder() const
    {
        for (const auto& file : h->editor->presetManager->getDefaultFolder().findChildFiles (juce::File::findFiles, false))
            ASSERT_TRUE (file.deleteFile());
    }
};

TEST_F (SettingsMenuTest, EntriesFollowModeFadeAndScale)
{
    struct Case
    {
        int mode;
        bool fading;
        float scale;
        const char* fadeText;
        const char* scaleText;
    };

    const Case cases[] = {
        { 1, true, 1.0f, "Disable Fade-out", "Scale-up Plugin Dimensions" },
        { 1, false, 1.0f, "Enable Fade-out", "Scale-up Plugin Dimensions" },
        { 2, true, 1.0f, "Disable Fade-in", "Scale-up Plugin Dimensions" },
        { 2, false, 1.0f, "Enable Fade-in", "Scale-up Plugin Dimensions" },
        { 1, true, 1.5f, "Disable Fade-out", "Scale-down Plugin Dimensions" },
        { 2, false, 1.5f, "Enable Fade-in", "Scale-down Plugin Dimensions" },
        // A scale from an edited settings file offers the way back to 1.0.
        { 1, true, 1.25f, "Disable Fade-out", "Scale-down Plugin Dimensions" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fadeText) + " / " + c.scaleText + " at " + juce::String (c.scale));
        setMode (c.mode);
        h->processor.fadeout.shouldFadeOut = c.fading;
        h->editor->scalingManager.scale = c.scale;

        const auto built = menu();
        EXPECT_EQ (textsOf (built),
                   juce::StringArray ({ "View Licence Agreement", "View Manual", "-", c.fadeText, "-", "Load Preset",
                                        "Save Preset", "View Preset Folder", "-", c.scaleText }));

        for (const auto& entry : entriesOf (built))
        {
            if (entry.separator)
                continue;

            SCOPED_TRACE (entry.text);
            EXPECT_TRUE (entry.enabled);
            EXPECT_FALSE (entry.ticked);
            EXPECT_FALSE (entry.hasShortcut);
            EXPECT_FALSE (entry.hasIcon);
            EXPECT_EQ (entry.hasSubMenu, entry.text == "Load Preset");
            EXPECT_EQ (entry.hasAction, entry.text != "Load Preset");
        }
    }
}

TEST_F (SettingsMenuTest, PresetSubMenusListBothFoldersAndGreyOutAnEmptyOne)
{
    auto& presets = *h->editor->presetManager;

    // The window installed the factory presets; the user folder is empty.
    {
        const auto built = menu();
        const auto* load = findItem (built, { "Load Preset" });
        ASSERT_NE (load, nullptr);
        EXPECT_EQ (textsOf (*load->subMenu), juce::StringArray ({ "Default Presets", "User Presets" }));

        const auto* defaults = findItem (built, { "Load Preset", "Default Presets" });
        const auto* user = findItem (built, { "Load Preset", "User Presets" });
        ASSERT_NE (defaults, nullptr);
        ASSERT_NE (user, nullptr);
        EXPECT_TRUE (defaults->isEnabled);
        EXPECT_EQ (textsOf (*defaults->subMenu), presets.getDefaultPresetNames());
        EXPECT_EQ (textsOf (*defaults->subMenu)[0], "Default Preset");
        EXPECT_GT (defaults->subMenu->getNumItems(), 1);
        EXPECT_FALSE (user->isEnabled);
        EXPECT_EQ (user->subMenu->getNumItems(), 0);
    }

    // User presets appear sorted; an empty default folder greys its menu out
    // while "Load Preset" stays enabled.
    h->editor->savePreset ("Zebra");
    h->editor->savePreset ("Alpha");
    emptyDefaultFolder();
    {
        const auto built = menu();
        EXPECT_TRUE (findItem (built, { "Load Preset" })->isEnabled);
        EXPECT_FALSE (findItem (built, { "Load Preset", "Default Presets" })->isEnabled);

        const auto* user = findItem (built, { "Load Preset", "User Presets" });
        EXPECT_TRUE (user->isEnabled);
        EXPECT_EQ (textsOf (*user->subMenu), juce::StringArray ({ "Alpha", "Zebra" }));
    }

    // Both empty.
    for (const auto& file : presets.getUserFolder().findChildFiles (juce::File::findFiles, false))
        ASSERT_TRUE (file.deleteFile());
    {
        const auto built = menu();
        EXPECT_TRUE (findItem (built, { "Load Preset" })->isEnabled);
        EXPECT_FALSE (findItem (built, { "Load Preset", "Default Presets" })->isEnabled);
        EXPECT_FALSE (findItem (built, { "Load Preset", "User Presets" })->isEnabled);
    }
}

TEST_F (SettingsMenuTest, ChoosingAPresetLoadsIt)
{
    h->editor->setFadeout (false);
    h->editor->savePreset ("Mine");
    h->editor->setFadeout (true); // an edit the load throws away
    ASSERT_TRUE (h->editor->undoManager.canUndo());

    const auto defaults = h->editor->presetManager->getDefaultPresetNames();
    ASSERT_GE (defaults.size(), 2);

    ASSERT_TRUE (choose (menu(), { "Load Preset", "Default Presets", defaults[1] }));
    EXPECT_EQ (h->processor.preset.presetName.get(), defaults[1]);
    EXPECT_FALSE (h->editor->undoManager.canUndo());

    ASSERT_TRUE (choose (menu(), { "Load Preset", "User Presets", "Mine" }));
    EXPECT_EQ (h->processor.preset.presetName.get(), "Mine");
    EXPECT_FALSE (h->processor.fadeout.shouldFadeOut.load()) << "saved with fading off";
}

TEST_F (SettingsMenuTest, DialogItemsRaiseTheirRequests)
{
    ASSERT_FALSE (h->processor.shouldShowCopyrightDialog.load());
    ASSERT_FALSE (h->processor.shouldShowSavePresetDialog.load());

    ASSERT_TRUE (choose (menu(), { "View Licence Agreement" }));
    EXPECT_TRUE (h->processor.shouldShowCopyrightDialog.load());
    EXPECT_FALSE (h->processor.shouldShowSavePresetDialog.load());

    ASSERT_TRUE (choose (menu(), { "Save Preset" }));
    EXPECT_TRUE (h->processor.shouldShowSavePresetDialog.load());
}

TEST_F (SettingsMenuTest, FadeItemIsOneUndoStepFixedWhenTheMenuWasBuilt)
{
    auto& undo = h->editor->undoManager;
    ASSERT_TRUE (h->processor.fadeout.shouldFadeOut.load());
    const int counter = h->processor.stateCounter.load();

    ASSERT_TRUE (choose (menu(), { "Disable Fade-out" }));
    EXPECT_FALSE (h->processor.fadeout.shouldFadeOut.load());
    EXPECT_EQ (undo.getUndoDescription(), "Fadeout Change");
    EXPECT_EQ (h->processor.stateCounter.load(), counter + 1);

    ASSERT_TRUE (undo.undo());
    EXPECT_TRUE (h->processor.fadeout.shouldFadeOut.load());
    EXPECT_FALSE (undo.canUndo()) << "exactly one step";

    // Built while fading was on, chosen after it went off elsewhere: the item
    // still switches fading off, and that is still an undo step of its own.
    const auto builtWhileOn = menu();
    h->editor->setFadeout (false);
    ASSERT_TRUE (choose (builtWhileOn, { "Disable Fade-out" }));
    EXPECT_FALSE (h->processor.fadeout.shouldFadeOut.load());
    EXPECT_EQ (undo.getNumActionsInCurrentTransaction(), 1);
    ASSERT_TRUE (undo.undo());
    EXPECT_FALSE (h->processor.fadeout.shouldFadeOut.load());

    ASSERT_TRUE (choose (menu(), { "Enable Fade-out" }));
    EXPECT_TRUE (h->processor.fadeout.shouldFadeOut.load());
}

TEST_F (SettingsMenuTest, ScaleItemResizesTheWindowInPlaceAndIsRemembered)
{
    auto& editor = *h->editor;
    editor.setTopLeftPosition (37, 23);
    ASSERT_EQ (editor.getBounds(), juce::Rectangle<int> (37, 23, 742, 446));

    ASSERT_TRUE (choose (menu(), { "Scale-up Plugin Dimensions" }));
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (37, 23, 1113, 669));
    EXPECT_EQ (editor.scalingManager.scale, 1.5f);
    EXPECT_EQ (storedScaleText(), juce::String (1.5f));
    EXPECT_TRUE (pumpUntil ([&] { return h->interface().getTransform() == juce::AffineTransform::scale (1.5f); }))
        << "the content follows at the interface's next tick";

    ASSERT_TRUE (choose (menu(), { "Scale-down Plugin Dimensions" }));
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (37, 23, 742, 446));
    EXPECT_EQ (storedScaleText(), juce::String (1.0f));
    EXPECT_TRUE (pumpUntil ([&] { return h->interface().getTransform().isIdentity(); }));

    // An odd stored scale scales down to 1.0.
    editor.scalingManager.scale = 1.25f;
    ASSERT_TRUE (choose (menu(), { "Scale-down Plugin Dimensions" }));
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (37, 23, 742, 446));
    EXPECT_EQ (editor.scalingManager.scale, 1.0f);
}

TEST_F (SettingsMenuTest, ManualAndPresetFolderOpenOnlyOurOwnTargets)
{
    auto& m = settingsMenu();
    juce::Array<juce::URL> urls;
    juce::Array<juce::File> folders;
    m.launchBrowser = [&] (const juce::URL& url) { urls.add (url); };
    m.showFolder = [&] (const juce::File& folder) { folders.add (folder); };

    ASSERT_TRUE (choose (menu(), { "View Manual" }));
    ASSERT_EQ (urls.size(), 1);
    EXPECT_EQ (urls[0].toString (true), manualAddress.decode());
    EXPECT_EQ (urls[0].getScheme(), "https");
    EXPECT_TRUE (urls[0].getDomain() == "murravine.com" || urls[0].getDomain().endsWith (".murravine.com"));

    // The address goes to the browser's launcher as it is: nothing in it that
    // a command line could read as more than one word or as a command.
    for (auto c : { '"', '\'', '`', '$', ' ', ';', '&', '|', '\\', '<', '>', '(', ')' })
        EXPECT_FALSE (manualAddress.decode().containsChar (c)) << c;

    ASSERT_TRUE (choose (menu(), { "View Preset Folder" }));
    ASSERT_EQ (folders.size(), 1);
    EXPECT_EQ (folders[0], getPresetRootFolder());
    EXPECT_TRUE (folders[0].isDirectory());

    // Without the folder nothing is opened.
    ASSERT_TRUE (getPresetRootFolder().deleteRecursively());
    ASSERT_TRUE (choose (menu(), { "View Preset Folder" }));
    EXPECT_EQ (folders.size(), 1);
}

TEST_F (SettingsMenuTest, ItemsChosenAfterTheWindowClosedDoNothing)
{
    const auto built = menu();
    const auto fadingBefore = h->processor.fadeout.shouldFadeOut.load();
    const auto presetBefore = h->processor.preset.presetName.get();
    const auto defaults = h->editor->presetManager->getDefaultPresetNames();

    h->close();

    for (const auto& path : { juce::StringArray { "View Licence Agreement" }, juce::StringArray { "Save Preset" },
                              juce::StringArray { "Disable Fade-out" }, juce::StringArray { "View Manual" },
                              juce::StringArray { "View Preset Folder" }, juce::StringArray { "Scale-up Plugin Dimensions" },
                              juce::StringArray { "Load Preset", "Default Presets", defaults[defaults.size() - 1] } })
    {
        SCOPED_TRACE (path.joinIntoString (" > "));
        EXPECT_TRUE (choose (built, path));
    }

    EXPECT_FALSE (h->processor.shouldShowCopyrightDialog.load());
    EXPECT_FALSE (h->processor.shouldShowSavePresetDialog.load());
    EXPECT_EQ (h->processor.fadeout.shouldFadeOut.load(), fadingBefore);
    EXPECT_EQ (h->processor.preset.presetName.get(), presetBefore);
    EXPECT_EQ (storedScaleText(), juce::String (1.0f));
}

// The real thing: a click on the logo opens the menu as a window of its
// own, upwards from the pointer, in the menu's colours, scaled with the
// window; choosing an item with the mouse runs it.
TEST_F (SettingsMenuTest, OpensUpwardsFromTheMouseAndRunsTheClickedItem)
{
    for (const float scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);

        if (h->editor->scalingManager.scale != scale)
            ASSERT_TRUE (choose (menu(), { scale == 1.0f ? "Scale-down Plugin Dimensions" : "Scale-up Plugin Dimensions" }));

        ASSERT_TRUE (pumpUntil ([&] { return h->interface().getTransform() == juce::AffineTransform::scale (scale); }));

        // Placed in the screen's upper half, where the framework would open
        // a menu without a target area downwards.
        showWindow ({ 200, 60 });
        ASSERT_NE (window->peer(), nullptr);

        widget_test::PeerMouse mouse (*h->editor);
        auto& logo = *infobar().logoButton;
        mouse.clickCentreOf (logo);

        juce::Component* menuWindow = nullptr;
        ASSERT_TRUE (pumpUntil ([&] { return (menuWindow = findOpenMenuWindow()) != nullptr; }));
        pump (300); // the menu takes no click in its first 250 ms

        const auto mouseOnScreen = logo.localPointToGlobal (logo.getLocalBounds().getCentre());
        const auto menuOnScreen = menuWindow->getScreenBounds();
        EXPECT_LE (menuOnScreen.getBottom(), mouseOnScreen.y + 2) << "opens upwards from the pointer";
        EXPECT_GE (menuOnScreen.getBottom(), mouseOnScreen.y - 4);
        EXPECT_NEAR (menuOnScreen.getX(), mouseOnScreen.x, 4 * scale);
        EXPECT_NEAR (juce::Component::getApproximateScaleFactorForComponent (menuWindow), scale, 0.01);

        auto* saveItem = findItemComponent (*menuWindow, "Save Preset");
        ASSERT_NE (saveItem, nullptr);

        // Point at "Save Preset" and keep the picture: the window with the menu
        // over it, as the user sees it.
        pointAtItem (*menuWindow, *saveItem);
        pump (100);

        const auto editorImage = snapshot (*h->editor);
        const auto menuImage = menuWindow->createComponentSnapshot (menuWindow->getLocalBounds(), true, scale)
                                   .convertedToFormat (juce::Image::ARGB);
        {
            const auto editorOnScreen = h->editor->getScreenBounds();
            const auto both = editorOnScreen.getUnion (menuOnScreen);
            juce::Image composed (juce::Image::ARGB, both.getWidth(), both.getHeight(), true);
            juce::Graphics g (composed);
            g.fillAll (juce::Colour (0xFF808080));
            g.drawImageAt (editorImage, editorOnScreen.getX() - both.getX(), editorOnScreen.getY() - both.getY());
            g.drawImageAt (menuImage, menuOnScreen.getX() - both.getX(), menuOnScreen.getY() - both.getY());
            savePng (composed, "settings-menu-open-" + juce::String (scale, 1));
        }

        // The menu's colours: dark grey, the item under the mouse lighter,
        // white text.
        const auto itemArea = saveItem->getBoundsInParent() * scale;
        EXPECT_TRUE (colourNear (menuImage.getPixelAt (2, 2), juce::Colour (0xFF292A2D), 8));
        EXPECT_GT (widget_test::countPixels (menuImage, itemArea.toNearestInt(), widget_test::isNear (juce::Colour (0xFF4B4C4F), 4)), 50);
        EXPECT_GT (widget_test::countPixels (menuImage, itemArea.toNearestInt(), widget_test::isInk (false)), 10);

        ASSERT_FALSE (h->processor.shouldShowSavePresetDialog.load());
        clickItem (*menuWindow, *saveItem);
        EXPECT_TRUE (pumpUntil ([&] { return h->processor.shouldShowSavePresetDialog.load(); }));
        EXPECT_TRUE (pumpUntil ([] { return findOpenMenuWindow() == nullptr; }));

        h->processor.shouldShowSavePresetDialog = false;
        pump (50);
    }
}

// The window closing while the menu is open (a sub-menu too) takes the menu
// away before its look goes with the window: no window is left drawing with
// a look that no longer exists, and the framework does not object.
TEST_F (SettingsMenuTest, ClosingTheWindowWithTheMenuOpenDismissesTheMenuFirst)
{
    static_assert (JUCE_LOG_ASSERTIONS, "the framework's assertions must reach the test log");

    const auto menuWindows = []
    {
        int count = 0;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu")
                ++count;

        return count;
    };

    showWindow();
    widget_test::PeerMouse mouse (*h->editor);
    mouse.clickCentreOf (*infobar().logoButton);

    juce::Component* menuWindow = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (menuWindow = findOpenMenuWindow()) != nullptr; }));
    pump (300); // the menu takes no mouse in its first 250 ms

    auto* loadItem = findItemComponent (*menuWindow, "Load Preset");
    ASSERT_NE (loadItem, nullptr);
    pointAtItem (*menuWindow, *loadItem);
    ASSERT_TRUE (pumpUntil ([&] { return menuWindows() == 2; })) << "the sub-menu opens";

    const testsupport::AssertionWatch watch;

    // As a host closes it: off the screen, then deleted.
    window.reset();
    h->close();

    EXPECT_EQ (findOpenMenuWindow(), nullptr) << "dismissed with the window, not later";
    EXPECT_TRUE (pumpUntil ([&] { return menuWindows() == 0; }));
    EXPECT_TRUE (watch.caught().isEmpty()) << watch.caught().joinIntoString ("\n");
}
} // namespace
