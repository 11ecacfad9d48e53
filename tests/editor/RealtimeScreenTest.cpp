// The main screen: its undo and redo keys, its layout and its refresh when
// the processor's state changes.
#include "WindowTestSupport.h"

#include "editor/screen/BackgroundSection.h"
#include "support/StateChangeCounter.h"

namespace
{
using namespace windowtest;

class ScreenTest : public FreshUserFilesTest
{
protected:
    void SetUp() override
    {
        FreshUserFilesTest::SetUp();
        h = std::make_unique<EditorHarness>();
    }

    void TearDown() override
    {
        h.reset();
        FreshUserFilesTest::TearDown();
    }

    std::unique_ptr<EditorHarness> h;
};

TEST_F (ScreenTest, LaysOutTheBackgroundOverTheWholeScreen)
{
    auto& screen = h->screen();

    EXPECT_EQ (screen.getBounds(), juce::Rectangle<int> (0, 0, 742, 417));
    ASSERT_NE (screen.backgroundSection, nullptr);
    EXPECT_EQ (screen.getChildComponent (0), screen.backgroundSection.get()) << "backmost";
    EXPECT_EQ (screen.backgroundSection->getBounds(), screen.getLocalBounds());
    EXPECT_TRUE (screen.getWantsKeyboardFocus());
    EXPECT_FALSE (screen.isInterestedInFileDrag ({ "/tmp/a.wav" }));
    EXPECT_FALSE (screen.isInterestedInFileDrag ({}));
}

// The keys, with one step to undo and one to redo ready: whether the screen
// takes the key, what it did to the history, and that the host hears of a
// step undone or redone as it does of an edit.
TEST_F (ScreenTest, UndoAndRedoKeys)
{
    enum class Effect { none, undo, redo };

    struct Case
    {
        const char* name;
        juce::KeyPress key;
        bool consumed;
        Effect effect;
    };

    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto alt = juce::ModifierKeys::altModifier;
    const auto space = juce::KeyPress::spaceKey;

    const Case cases[] = {
        { "Ctrl+Z", juce::KeyPress ('z', ctrl, 0), true, Effect::undo },
        { "Ctrl+Z as a capital", juce::KeyPress ('Z', ctrl, 0), true, Effect::undo },
        { "Ctrl+Z with its text character", juce::KeyPress ('z', ctrl, 'z'), true, Effect::undo },
        { "Ctrl+Y", juce::KeyPress ('y', ctrl, 0), true, Effect::redo },
        { "Ctrl+Shift+Z", juce::KeyPress ('z', ctrl | shift, 0), true, Effect::redo },
        { "Ctrl+Shift+Z as a capital", juce::KeyPress ('Z', ctrl | shift, 'Z'), true, Effect::redo },
        { "Ctrl+Alt+Z", juce::KeyPress ('z', ctrl | alt, 0), false, Effect::none },
        { "Ctrl+Shift+Y", juce::KeyPress ('y', ctrl | shift, 0), false, Effect::none },
        { "Z", juce::KeyPress ('z', 0, 'z'), false, Effect::none },
        { "Y", juce::KeyPress ('y', 0, 'y'), false, Effect::none },
        { "Space", juce::KeyPress (space, 0, ' '), false, Effect::none },
        { "Shift+Space", juce::KeyPress (space, shift, ' '), false, Effect::none },
        { "Ctrl+Space", juce::KeyPress (space, ctrl, 0), false, Effect::none },
        { "Alt+Space", juce::KeyPress (space, alt, 0), false, Effect::none },
    };

    auto& editor = *h->editor;
    auto& processor = h->processor;
    StateChangeCounter host (processor);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Fade off, fade on, undo: fade off, with one step either way.
        editor.undoManager.clearUndoHistory();
        editor.setFadeout (false);
        editor.setFadeout (true);
        ASSERT_TRUE (editor.undoManager.undo());
        const int counter = processor.stateCounter.load();
        const int told = host.count.load();

        EXPECT_EQ (h->screen().keyPressed (c.key, &h->screen()), c.consumed);

        EXPECT_EQ (processor.stateCounter.load(), counter + (c.consumed ? 1 : 0));
        EXPECT_EQ (host.count.load(), told + (c.effect != Effect::none ? 1 : 0));
        EXPECT_EQ (editor.undoManager.canUndo(), c.effect != Effect::undo);
        EXPECT_EQ (editor.undoManager.canRedo(), c.effect != Effect::redo);
        EXPECT_EQ (processor.fadeout.shouldFadeOut.load(), c.effect != Effect::none);
    }
}

// The sections refresh, but the host, whose project did not change, hears
// of nothing.
TEST_F (ScreenTest, UndoWithNothingToUndoStillCountsAsAChange)
{
    auto& processor = h->processor;
    ASSERT_FALSE (h->editor->undoManager.canUndo());
    const int counter = processor.stateCounter.load();
    StateChangeCounter host (processor);

    EXPECT_TRUE (h->screen().keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0), nullptr));
    EXPECT_TRUE (h->screen().keyPressed (juce::KeyPress ('y', juce::ModifierKeys::ctrlModifier, 0), nullptr));

    EXPECT_EQ (processor.stateCounter.load(), counter + 2);
    EXPECT_EQ (host.count.load(), 0);
}

// Through the window on the X display: a key reaches the focused screen, the
// undo key is taken, and a plain Space is handed back unused (so the host
// can start its transport).
TEST_F (ScreenTest, KeysArriveThroughTheWindow)
{
    ASSERT_TRUE (h->skipStartUp());
    ScopedOnDesktop window (*h->editor);
    ASSERT_NE (window.peer(), nullptr);

    h->editor->toFront (true);
    h->screen().grabKeyboardFocus();
    pumpUntil ([&] { return h->screen().hasKeyboardFocus (false); }, 2000);
    ASSERT_TRUE (h->screen().hasKeyboardFocus (false));

    h->editor->setFadeout (false);
    const int counter = h->processor.stateCounter.load();

    EXPECT_FALSE (window.peer()->handleKeyPress (juce::KeyPress (juce::KeyPress::spaceKey, 0, ' ')));
    EXPECT_EQ (h->processor.stateCounter.load(), counter);

    EXPECT_TRUE (window.peer()->handleKeyPress (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE (h->processor.fadeout.shouldFadeOut.load());
    EXPECT_EQ (h->processor.stateCounter.load(), counter + 1);
}

TEST_F (ScreenTest, RefreshesOnlyWhenTheStateCounterChanges)
{
    auto& screen = h->screen();
    pump (100);
    EXPECT_EQ (screen.lastStateCounter, h->processor.stateCounter.load());
    EXPECT_EQ (screen.backgroundSection->lastStateCounter, h->processor.stateCounter.load());

    h->processor.stateCounter = h->processor.stateCounter.load() + 5;
    EXPECT_TRUE (pumpUntil ([&] { return screen.lastStateCounter == h->processor.stateCounter.load()
                                      && screen.backgroundSection->lastStateCounter == h->processor.stateCounter.load(); }));
}
} // namespace
