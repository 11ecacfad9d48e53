/*
 * Drives the state-changing undo actions through a juce::UndoManager, one transaction per edit,
 * and checks what undo and redo put back. Undo must restore the curve, the fade flag or the mode
 * parameter, together with the preset's dirty flag and the name captured when the edit was made.
 * The fixture owns a fresh processor per test, and its helpers build each action from the
 * processor's current state.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "processor/state/StateTree.h"
#include "processor/state/UndoableStateCommand.h"

namespace
{
const Model::Curve curveA { 0, 0, 10, 10, 20, 90, 50, 100 };
const Model::Curve curveB { 0, 0, 40, 10, 45, 90, 80, 100 };

struct UndoFixture : ::testing::Test
{
    // Each call opens its own transaction, so every edit is a separate undo step; release hands
    // ownership of the action to the manager.
    void perform (std::unique_ptr<juce::UndoableAction> action, const char* name)
    {
        undo.beginNewTransaction (name);
        undo.perform (action.release());
    }

    void editCurve (const Model::Curve& c) { perform (UndoableStateCommand::makeCurveAction (p, c), "Curve Change"); }

    void editFade (bool on)
    {
        // Starts from the processor's current fade settings so only the flag differs.
        Model::Fadeout f (p.fadeout);
        f.shouldFadeOut = on;
        perform (UndoableStateCommand::makeFadeoutAction (p, f), "Fadeout Change");
    }

    void editMode (int mode)
    {
        auto tree = createStalloutModeTree (p.modeParameter);
        tree.setProperty (StateIds::stalloutMode, mode, nullptr);
        perform (UndoableStateCommand::makeStalloutModeAction (p, tree), "Stallout Mode Change");
    }

    PluginProcessor p;
    juce::UndoManager undo;
};
} // namespace

TEST_F (UndoFixture, CurveEditMarksThePresetAndUndoRestoresBoth)
{
    editCurve (curveA);
    EXPECT_EQ (p.curveMailbox.takeLatest(), curveA);
    EXPECT_TRUE (p.preset.isPresetDirty.load());

    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (p.curveMailbox.takeLatest(), Model::defaultCurve());
    EXPECT_FALSE (p.preset.isPresetDirty.load());

    ASSERT_TRUE (undo.redo());
    EXPECT_EQ (p.curveMailbox.takeLatest(), curveA);
    EXPECT_TRUE (p.preset.isPresetDirty.load());
    // Actions change only the state; callers count the edit.
    EXPECT_EQ (p.stateCounter.load(), 0);
}

TEST_F (UndoFixture, EachCurveEditIsOneStepOfOneUnit)
{
    editCurve (curveA);
    editCurve (curveB);
    // Each action counts as one unit, so two edits take two.
    EXPECT_EQ (undo.getNumberOfUnitsTakenUpByStoredCommands(), 2);

    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (p.curveMailbox.takeLatest(), curveA);
    EXPECT_TRUE (p.preset.isPresetDirty.load()); // dirty when the second edit was made
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (p.curveMailbox.takeLatest(), Model::defaultCurve());
    EXPECT_FALSE (p.preset.isPresetDirty.load());
    EXPECT_FALSE (undo.canUndo());
}

TEST_F (UndoFixture, FadeEditAndUndo)
{
    editFade (false);
    EXPECT_FALSE (p.fadeout.shouldFadeOut.load());
    EXPECT_TRUE (p.preset.isPresetDirty.load());

    ASSERT_TRUE (undo.undo());
    EXPECT_TRUE (p.fadeout.shouldFadeOut.load());
    EXPECT_FALSE (p.preset.isPresetDirty.load());
}

TEST_F (UndoFixture, ModeEditLeavesThePresetClean)
{
    editMode (2);
    EXPECT_EQ (p.modeParameter->get(), 2);
    EXPECT_FALSE (p.preset.isPresetDirty.load());

    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (p.modeParameter->get(), 1);
    ASSERT_TRUE (undo.redo());
    EXPECT_EQ (p.modeParameter->get(), 2);
}

TEST_F (UndoFixture, UndoPutsBackTheNameCapturedWithTheEdit)
{
    p.preset.presetName = "Before";
    editFade (false);
    editCurve (curveA);
    p.preset.presetName = "Renamed Since"; // as a failed save leaves it

    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (p.preset.presetName, "Before");
    ASSERT_TRUE (undo.undo());
    // The earlier fade edit also captured Before, and undoing it returns the preset to clean, as
    // it was before any edit.
    EXPECT_EQ (p.preset.presetName, "Before");
    EXPECT_FALSE (p.preset.isPresetDirty.load());
}
