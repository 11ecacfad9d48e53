// What the window shows when: the splash during start-up and behind the
// advert, the main screen otherwise, and the scale transform of the content.
#include "WindowTestSupport.h"

#include "editor/SplashComponent.h"
#include "editor/advert/AdComponent.h"

namespace
{
using namespace windowtest;

using InterfaceTest = FreshUserFilesTest;

bool splashShows (EditorHarness& h)
{
    return h.interface().splashComponent->isVisible();
}

// The splash is the frontmost child while it shows.
bool splashIsFrontmost (EditorHarness& h)
{
    auto& ui = h.interface();
    return ui.getChildComponent (ui.getNumChildComponents() - 1) == ui.splashComponent.get();
}

TEST_F (InterfaceTest, WindowOpenedDuringStartUpShowsTheSplashUntilItEnds)
{
    EditorHarness h;
    ASSERT_TRUE (h.processor.isStartingUp.load()) << "the processor was created just now";

    auto& ui = h.interface();
    EXPECT_TRUE (splashShows (h));
    EXPECT_FALSE (h.showsMainScreen());

    // Let the processor's own start-up timer run out, watching every tick.
    bool mainScreenBeforeStartUpEnded = false;
    ASSERT_TRUE (pumpUntil ([&]
    {
        if (h.processor.isStartingUp.load() && h.showsMainScreen())
            mainScreenBeforeStartUpEnded = true;
        return ! h.processor.isStartingUp.load() && h.showsMainScreen();
    }));

    EXPECT_FALSE (mainScreenBeforeStartUpEnded);
    EXPECT_FALSE (splashShows (h));
    EXPECT_EQ (ui.realtimeScreen->getBounds(), juce::Rectangle<int> (0, 0, 742, 417));
    EXPECT_EQ (ui.splashComponent->getBounds(), juce::Rectangle<int> (0, 0, 742, 446));
}

TEST_F (InterfaceTest, WindowOpenedAfterStartUpShowsTheSplashForOneTickOnly)
{
    PluginProcessor processor;
    processor.isStartingUp = false;

    std::unique_ptr<PluginProcessorEditor> editor (dynamic_cast<PluginProcessorEditor*> (processor.createEditorIfNeeded()));
    auto& ui = *editor->pluginInterface;

    EXPECT_TRUE (ui.splashComponent->isVisible()) << "before the first tick";
    ASSERT_TRUE (pumpUntil ([&] { return ui.realtimeScreen->isVisible(); }));
    EXPECT_FALSE (ui.splashComponent->isVisible());

    processor.editorBeingDeleted (editor.get());
}

TEST_F (InterfaceTest, VisibilityFollowsTheStartUpAndAdvertFlags)
{
    struct Case
    {
        bool startingUp, adVisible;
        bool splash, mainScreen;
    };

    const Case cases[] = {
        { true, false, true, false },
        { false, true, true, false },
        { true, true, true, false },
        { false, false, false, true },
        { false, true, true, false },
        { false, false, false, true },
    };

    EditorHarness h;
    ASSERT_TRUE (h.skipStartUp());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("startingUp ") + (c.startingUp ? "on" : "off") + ", advert " + (c.adVisible ? "up" : "down"));

        h.processor.isStartingUp = c.startingUp;
        h.processor.isAdVisible = c.adVisible;
        pumpUntil ([&] { return h.interface().cachedStartingUp == c.startingUp && h.interface().cachedAdVisible == c.adVisible; });

        EXPECT_EQ (splashShows (h), c.splash);
        EXPECT_EQ (h.showsMainScreen(), c.mainScreen);

        // The overlay shows with the advert flag alone, directly above the
        // splash; otherwise the splash is in front of everything.
        auto& ui = h.interface();
        EXPECT_EQ (ui.adComponent->isVisible(), c.adVisible);

        if (c.adVisible)
            EXPECT_EQ (ui.getIndexOfChildComponent (ui.adComponent.get()),
                       ui.getIndexOfChildComponent (ui.splashComponent.get()) + 1);
        else if (c.splash)
            EXPECT_TRUE (splashIsFrontmost (h));
    }
}

// The advert flag outlives a window closed while the advert was up. Without
// an overlay of its own to clear it, the next window would keep its splash.
TEST_F (InterfaceTest, NewWindowStartsWithTheAdvertFlagCleared)
{
    EditorHarness h;
    ASSERT_TRUE (h.skipStartUp());

    h.processor.isAdVisible = true;
    ASSERT_TRUE (pumpUntil ([&] { return ! h.showsMainScreen(); }));

    h.close();
    EXPECT_TRUE (h.processor.isAdVisible.load());

    h.open();
    EXPECT_FALSE (h.processor.isAdVisible.load());
    EXPECT_TRUE (pumpUntil ([&] { return h.showsMainScreen(); }));
}

TEST_F (InterfaceTest, ContentIsScaledByTheStoredScale)
{
    storeScaleText ("1.5");
    EditorHarness h;
    auto& ui = h.interface();

    EXPECT_TRUE (ui.getTransform().isIdentity()) << "the first tick applies the scale";
    ASSERT_TRUE (h.skipStartUp());

    EXPECT_EQ (ui.getTransform(), juce::AffineTransform::scale (1.5f));
    EXPECT_EQ (h.editor->getLocalArea (ui.realtimeScreen.get(), ui.realtimeScreen->getLocalBounds().toFloat()),
               juce::Rectangle<float> (0.0f, 0.0f, 1113.0f, 625.5f));
    EXPECT_EQ (h.editor->getLocalArea (ui.splashComponent.get(), ui.splashComponent->getLocalBounds()),
               juce::Rectangle<int> (0, 0, 1113, 669));
}

// The settings menu changes the scale and resizes the editor; the content
// follows at the next tick.
TEST_F (InterfaceTest, ScaleChangeReachesTheContentAtTheNextTick)
{
    EditorHarness h;
    ASSERT_TRUE (h.skipStartUp());
    auto& ui = h.interface();

    h.editor->scalingManager.setScale (1.5f);
    h.editor->setBounds (h.editor->getX(), h.editor->getY(), h.editor->scalingManager.getScaledWidth(),
                         h.editor->scalingManager.getScaledHeight());
    EXPECT_EQ (ui.getBounds(), juce::Rectangle<int> (0, 0, 1113, 669));

    ASSERT_TRUE (pumpUntil ([&] { return ui.getTransform() == juce::AffineTransform::scale (1.5f); }));

    h.editor->scalingManager.setScale (1.0f);
    h.editor->setBounds (0, 0, 742, 446);
    ASSERT_TRUE (pumpUntil ([&] { return ui.getTransform().isIdentity(); }));
    EXPECT_TRUE (h.showsMainScreen());
}

// A host scales the editor itself (a transform on the editor); the window's
// own scale lives on the interface, so the two compose and neither undoes
// the other.
TEST_F (InterfaceTest, HostScaleComposesWithTheWindowScale)
{
    storeScaleText ("1.5");
    EditorHarness h;
    ASSERT_TRUE (h.skipStartUp());
    auto& ui = h.interface();

    for (const float hostScale : { 2.0f, 1.0f })
    {
        SCOPED_TRACE (hostScale);
        h.editor->setScaleFactor (hostScale);
        pump (50);

        EXPECT_EQ (h.editor->getWidth(), 1113);
        EXPECT_EQ (ui.getTransform(), juce::AffineTransform::scale (1.5f));
        EXPECT_EQ (ui.splashComponent->localAreaToGlobal (ui.splashComponent->getLocalBounds().toFloat()),
                   juce::Rectangle<float> (0.0f, 0.0f, 1113.0f * hostScale, 669.0f * hostScale));
    }
}

TEST_F (InterfaceTest, SplashIsAFaintPatternOnWhite)
{
    SplashComponent splash;
    splash.setBounds (0, 0, 742, 446);

    const auto picture = snapshot (splash);
    savePng (picture, "splash");

    int patterned = 0;
    int darkest = 255;

    for (int y = 0; y < picture.getHeight(); y += 3)
    {
        for (int x = 0; x < picture.getWidth(); x += 3)
        {
            const auto c = picture.getPixelAt (x, y);
            ASSERT_EQ (c.getAlpha(), 255) << x << "," << y;
            darkest = juce::jmin (darkest, (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue());
            patterned += c != juce::Colours::white ? 1 : 0;
        }
    }

    EXPECT_GT (patterned, 100) << "the pattern shows";
    EXPECT_GE (darkest, 0xE8) << "and stays faint";

    splash.drawable.reset();
    const auto plain = snapshot (splash);

    for (int y = 0; y < plain.getHeight(); y += 7)
        for (int x = 0; x < plain.getWidth(); x += 7)
            ASSERT_EQ (plain.getPixelAt (x, y), juce::Colours::white) << x << "," << y;
}
} // namespace
