// The top bar in a window on the X display: its layout, which buttons show
// for the processor's state (after clicks and after host automation), the
// hover texts, the preset name with its modified mark and ellipsis, and the
// preset arrows stepping through the real preset files.
#include "MainScreenFixtures.h"

#include "editor/screen/CurveComponent.h"
#include "editor/screen/TopSection.h"
#include "editor/widgets/SvgButton.h"

#include <map>

namespace
{
using namespace windowtest;

class TopBarTest : public ShownMainScreenTest
{
protected:
    void SetUp() override
    {
        ShownMainScreenTest::SetUp();

        if (HasFatalFailure())
            return;

        ASSERT_TRUE (pumpUntil ([&] { return bar().lastPresetName == "Default Preset"; }));

        // The default state (not running, mode 1, fading on) once painted.
        ASSERT_TRUE (shows ({ "StalloutButton", "ModeStalloutButton", "FadeButton" })) << visibleButtons().joinIntoString (",");
    }

    TopSection& bar() const { return *h->screen().topSection; }

    float triggerValue() const
    {
        return static_cast<const juce::AudioProcessorParameter&> (*h->processor.triggerParameter).getValue();
    }

    std::map<juce::String, SvgButton*> buttons() const
    {
        auto& b = bar();
        std::map<juce::String, SvgButton*> all;

        for (auto* button : { b.stalloutButton.get(), b.cancelButton.get(), b.spinupButton.get(),
                              b.modeSpinupButton.get(), b.modeStalloutButton.get(), b.fadeButton.get(),
                              b.noFadeButton.get(), b.presetLeftButton.get(), b.presetRightButton.get() })
            all[button->getName()] = button;

        return all;
    }

    juce::StringArray visibleButtons() const
    {
        juce::StringArray names;

        for (const auto& [name, button] : buttons())
            if (button->isVisible())
                names.add (name);

        names.sort (false);
        return names;
    }

    static juce::StringArray sorted (juce::StringArray names)
    {
        names.addArray (juce::StringArray { "PresetLeftButton", "PresetRightButton" });
        names.sort (false);
        return names;
    }

    // Waits until the window has shown exactly these buttons (and the arrows).
    bool shows (const juce::StringArray& names)
    {
        const auto expected = sorted (names);
        return pumpUntil ([&] { return visibleButtons() == expected; });
    }
};

TEST_F (TopBarTest, LaysOutTheButtonsArrowsAndPresetBox)
{
    const std::map<juce::String, juce::Rectangle<int>> expected {
        { "CancelButton", { 641, 4, 90, 24 } },     { "StalloutButton", { 641, 4, 90, 24 } },
        { "SpinupButton", { 641, 4, 90, 24 } },     { "ModeStalloutButton", { 607, 4, 29, 23 } },
        { "ModeSpinupButton", { 607, 4, 29, 23 } }, { "FadeButton", { 514, 4, 81, 24 } },
        { "NoFadeButton", { 514, 4, 81, 24 } },     { "PresetLeftButton", { 271, 8, 10, 15 } },
        { "PresetRightButton", { 461, 8, 10, 15 } },
    };

    const auto all = buttons();
    ASSERT_EQ (all.size(), expected.size());

    for (const auto& [name, bounds] : expected)
    {
        SCOPED_TRACE (name);
        ASSERT_EQ (all.count (name), 1u);
        EXPECT_EQ (all.at (name)->getBounds(), bounds);
        EXPECT_EQ (all.at (name)->getParentComponent(), &bar());
    }

    EXPECT_EQ (bar().presetNameBounds(), juce::Rectangle<int> (296, 0, 150, 31));
    EXPECT_FALSE (bar().isOpaque());
}

// Clicks through the window: each swaps the buttons once the processor's
// value has changed.
TEST_F (TopBarTest, ClicksCommandTheProcessorAndSwapTheButtons)
{
    auto& b = bar();
    auto& p = h->processor;

    mouse->clickCentreOf (*b.stalloutButton);
    EXPECT_EQ (triggerValue(), 1.0f);
    EXPECT_TRUE (shows ({ "CancelButton", "ModeStalloutButton", "FadeButton" }));

    // While a ramp runs the mode and fade buttons still work.
    mouse->clickCentreOf (*b.modeStalloutButton);
    EXPECT_EQ (p.modeParameter->get(), 2);
    EXPECT_TRUE (shows ({ "CancelButton", "ModeSpinupButton", "FadeButton" }));

    mouse->clickCentreOf (*b.cancelButton);
    EXPECT_EQ (triggerValue(), 0.0f);
    EXPECT_TRUE (shows ({ "SpinupButton", "ModeSpinupButton", "FadeButton" }));

    mouse->clickCentreOf (*b.fadeButton);
    EXPECT_FALSE (p.fadeout.shouldFadeOut.load());
    EXPECT_TRUE (shows ({ "SpinupButton", "ModeSpinupButton", "NoFadeButton" }));

    mouse->clickCentreOf (*b.spinupButton);
    EXPECT_EQ (triggerValue(), 1.0f);
    EXPECT_TRUE (shows ({ "CancelButton", "ModeSpinupButton", "NoFadeButton" }));

    mouse->clickCentreOf (*b.noFadeButton);
    mouse->clickCentreOf (*b.modeSpinupButton);
    EXPECT_TRUE (p.fadeout.shouldFadeOut.load());
    EXPECT_EQ (p.modeParameter->get(), 1);
    EXPECT_TRUE (shows ({ "CancelButton", "ModeStalloutButton", "FadeButton" }));

    // Mode and fade clicks are undo steps; start and cancel are not.
    EXPECT_EQ (h->editor->undoManager.getUndoDescriptions(),
               (juce::StringArray { "Stallout Mode Change", "Fadeout Change", "Fadeout Change", "Stallout Mode Change" }));
}

// The host automating "Stall Out" or the mode: one poll and the next paint
// show the other buttons.
TEST_F (TopBarTest, HostAutomationSwapsTheButtonsWithinOnePoll)
{
    auto& b = bar();
    auto& trigger = static_cast<juce::AudioProcessorParameter&> (*h->processor.triggerParameter);
    auto& mode = static_cast<juce::AudioProcessorParameter&> (*h->processor.modeParameter);

    struct Step
    {
        juce::AudioProcessorParameter* parameter;
        float value;
        juce::StringArray shown;
    };

    const Step steps[] = {
        { &trigger, 1.0f, { "CancelButton", "ModeStalloutButton", "FadeButton" } },
        { &mode, 1.0f, { "CancelButton", "ModeSpinupButton", "FadeButton" } },
        { &trigger, 0.0f, { "SpinupButton", "ModeSpinupButton", "FadeButton" } },
        { &mode, 0.0f, { "StalloutButton", "ModeStalloutButton", "FadeButton" } },
        { &trigger, 0.7f, { "CancelButton", "ModeStalloutButton", "FadeButton" } },
        { &trigger, 0.2f, { "StalloutButton", "ModeStalloutButton", "FadeButton" } },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.shown.joinIntoString (","));
        s.parameter->setValue (s.value); // as a host sets it, from no particular thread
        b.timerCallback();
        (void) snapshot (b);
        EXPECT_EQ (visibleButtons(), sorted (s.shown));
    }
}

TEST_F (TopBarTest, HoverTextsReachTheInformationText)
{
    auto& b = bar();
    auto& p = h->processor;

    struct Case
    {
        SvgButton* button;
        bool running;
        int mode;
        bool fade;
        const char* text;
    };

    const Case cases[] = {
        { b.stalloutButton.get(), false, 1, true, "Click to manually start a stallout (you can also use the param)." },
        { b.cancelButton.get(), true, 1, true, "Click to cancel the stallout in progress." },
        { b.spinupButton.get(), false, 2, true, "Click to manually start a spinup (you can also use the param)." },
        { b.modeSpinupButton.get(), false, 2, true, "Click to set the mode to Stallout (the default)." },
        { b.modeStalloutButton.get(), false, 1, true, "Click to set the mode to Spinup." },
        { b.fadeButton.get(), false, 1, true, "Click to disable fading." },
        { b.noFadeButton.get(), false, 1, false, "Click to enable fading." },
        { b.presetLeftButton.get(), false, 1, true, "Click to load the previous preset." },
        { b.presetRightButton.get(), false, 1, true, "Click to load the next preset." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button->getName());
        p.triggerParameter->setValueNotifyingHost (c.running ? 1.0f : 0.0f);
        *p.modeParameter = c.mode;
        p.fadeout.shouldFadeOut = c.fade;
        ASSERT_TRUE (pumpUntil ([&] { return c.button->isVisible(); }));

        mouse->moveToCentreOf (*c.button);
        EXPECT_EQ (h->editor->infoText, c.text);
        mouse->moveAway();
        EXPECT_EQ (h->editor->infoText, "");
    }

    // From one control straight onto the next: the newer text wins.
    p.triggerParameter->setValueNotifyingHost (0.0f);
    *p.modeParameter = 1;
    p.fadeout.shouldFadeOut = true;
    ASSERT_TRUE (shows ({ "StalloutButton", "ModeStalloutButton", "FadeButton" }));
    mouse->moveToCentreOf (*b.fadeButton);
    mouse->moveToCentreOf (*b.modeStalloutButton);
    EXPECT_EQ (h->editor->infoText, "Click to set the mode to Spinup.");

    // After a click with the mouse still on the button, its text shows again.
    h->editor->clearInfoText();
    mouse->clickCentreOf (*b.modeStalloutButton);
    EXPECT_EQ (h->editor->infoText, "Click to set the mode to Spinup.");
    mouse->moveAway();
}

// Light ink in a column range of the bar.
int inkIn (const juce::Image& image, int fromX, int toX)
{
    return widget_test::countPixels (image, { fromX, 0, toX - fromX, 31 }, [] (juce::Colour c)
    {
        return c.getAlpha() > 100 && c.getBrightness() > 0.5f;
    });
}

TEST_F (TopBarTest, PresetNameShowsTheModifiedMarkAndEndsLongNamesWithAnEllipsis)
{
    auto& b = bar();
    auto& p = h->processor;
    EXPECT_EQ (b.presetNameText(), "Default Preset");

    p.preset.isPresetDirty = true;
    ASSERT_TRUE (pumpUntil ([&] { return b.lastIsPresetDirty; }));
    EXPECT_EQ (b.presetNameText(), "Default Preset*");

    // A curve edit marks the preset modified too, and the bar follows.
    p.preset.isPresetDirty = false;
    ASSERT_TRUE (pumpUntil ([&] { return ! b.lastIsPresetDirty; }));
    h->screen().curveComponent->commitCurve();
    ASSERT_TRUE (pumpUntil ([&] { return b.presetNameText() == "Default Preset*"; }));

    // The name alone changing is enough for the bar to follow.
    const int counter = p.stateCounter.load();
    p.preset.presetName = "A preset whose name is far too long to fit between the two arrows";
    ASSERT_TRUE (pumpUntil ([&] { return b.lastPresetName.startsWith ("A preset whose"); }));
    EXPECT_EQ (p.stateCounter.load(), counter);

    const auto image = snapshot (b);
    savePng (widget_test::render (image.getWidth(), image.getHeight(), [&] (juce::Graphics& g)
             {
                 g.fillAll (juce::Colours::black); // the bar has no ground of its own
                 g.drawImageAt (image, 0, 0);
             }),
             "top-bar-long-preset-name");
    const auto box = b.presetNameBounds();

    EXPECT_GT (inkIn (image, box.getX(), box.getRight()), 100) << "the name is drawn";
    EXPECT_EQ (inkIn (image, 282, box.getX()), 0) << "nothing between the left arrow and the box";
    EXPECT_EQ (inkIn (image, box.getRight(), 461), 0) << "nothing between the box and the right arrow";

    // A short name sits in the middle of the box.
    p.preset.presetName = "Short";
    ASSERT_TRUE (pumpUntil ([&] { return b.lastPresetName == "Short"; }));
    const auto ink = widget_test::boundsOfPixels (snapshot (b), box, [] (juce::Colour c) { return c.getAlpha() > 100 && c.getBrightness() > 0.5f; });
    EXPECT_NEAR (ink.getCentreX(), box.getCentreX(), 3);
    EXPECT_NEAR (ink.getCentreY(), 15, 3);
}

// The arrows step through the real preset files (the factory presets the
// editor installed, then a user preset), wrapping at both ends; the curve
// editor follows each loaded curve.
TEST_F (TopBarTest, ArrowsStepThroughThePresetFiles)
{
    auto& b = bar();
    auto& p = h->processor;
    auto& editor = *h->editor;

    editor.savePreset ("My Own");
    const auto names = editor.presetManager->getAllPresetNames();
    ASSERT_EQ (names.size(), 6) << names.joinIntoString (", ");
    ASSERT_EQ (names[0], "Default Preset");
    ASSERT_EQ (names[5], "My Own");

    const auto loaded = [&] (const juce::String& name)
    {
        return pumpUntil ([&] { return b.presetNameText() == name; });
    };

    p.preset.presetName = "Default Preset";
    ASSERT_TRUE (loaded ("Default Preset"));

    for (int i = 1; i <= names.size(); ++i)
    {
        const auto expected = names[i % names.size()];
        SCOPED_TRACE (expected);
        editor.setFadeout (false); // something to lose: loading clears the history
        mouse->clickCentreOf (*b.presetRightButton);
        ASSERT_TRUE (loaded (expected)) << b.presetNameText();
        EXPECT_FALSE (editor.undoManager.canUndo());
        EXPECT_FALSE (p.preset.isPresetDirty.load());

        // The curve editor shows the loaded curve.
        const auto curve = p.curveMailbox.takeLatest();
        auto& c = *h->screen().curveComponent;
        EXPECT_TRUE (pumpUntil ([&] { return std::abs (c.endPoint->centre.x - curve.endPointX * 0.01f * 742.0f) < 1.0e-3f
                                          && std::abs (c.control1Point->centre.y - curve.control1Y * 0.01f * 386.0f) < 1.0e-3f; }));
    }

    mouse->clickCentreOf (*b.presetLeftButton);
    EXPECT_TRUE (loaded (names[5])) << "previous from the first wraps to the last";
    mouse->clickCentreOf (*b.presetLeftButton);
    EXPECT_TRUE (loaded (names[4]));
}

// An arrow click that passes over a preset that cannot be loaded says so on
// the information line, and the arrow's own help, repeated after the click,
// does not cover it; leaving the arrow does not clear it, another control's
// help replaces it, and the next arrow click that loads cleanly ends it.
TEST_F (TopBarTest, ArrowPassingOverADamagedPresetSaysWhichOne)
{
    auto& b = bar();
    auto& editor = *h->editor;
    const juce::String notice ("The preset \"Classic Vinyl Stallout\" could not be loaded.");
    const juce::String nextHelp ("Click to load the next preset.");

    ASSERT_TRUE (editor.presetManager->getPresetFile ("Classic Vinyl Stallout", PresetFolder::Default).replaceWithText ("<damaged"));

    mouse->clickCentreOf (*b.presetRightButton);
    EXPECT_TRUE (pumpUntil ([&] { return b.presetNameText() == "LA Stopover"; })) << b.presetNameText();
    EXPECT_EQ (editor.infoText, notice);

    mouse->moveAway();
    EXPECT_EQ (editor.infoText, notice);

    mouse->moveToCentreOf (*b.modeStalloutButton);
    EXPECT_EQ (editor.infoText, "Click to set the mode to Spinup.");
    mouse->moveAway();

    // Past the damaged one backwards and forwards again, then a clean step.
    mouse->clickCentreOf (*b.presetLeftButton);
    EXPECT_EQ (h->processor.preset.presetName.get(), "Default Preset");
    EXPECT_EQ (editor.infoText, notice);
    mouse->clickCentreOf (*b.presetRightButton);
    EXPECT_EQ (h->processor.preset.presetName.get(), "LA Stopover");
    EXPECT_EQ (editor.infoText, notice);
    mouse->clickCentreOf (*b.presetRightButton);
    EXPECT_EQ (h->processor.preset.presetName.get(), "Rio Sunset");
    EXPECT_EQ (editor.infoText, nextHelp);
}
} // namespace
