/*
 * Builds undo-manager actions from a pair of closures each: perform applies the new value and undo
 * the old, both captured when the factory runs. Every closure takes the processor's stateLock
 * while it writes and holds the processor by reference, so the processor must outlive its actions.
 * Curve and fade edits also set the preset: perform marks it dirty, and undo restores the dirty
 * flag and name it had when the action was made.
 */
#include "UndoableStateCommand.h"

#include "../PluginProcessor.h"
#include "StateTree.h"

namespace UndoableStateCommand
{
SimpleAction::SimpleAction (std::function<void()> performCb, std::function<void()> undoCb)
    : performCallback (std::move (performCb)), undoCallback (std::move (undoCb))
{
}

// Both perform and undo always report success, whatever the callback did.
bool SimpleAction::perform()
{
    performCallback();
    return true;
}

bool SimpleAction::undo()
{
    undoCallback();
    return true;
}

// Each action counts as one unit toward the undo manager's size limit.
int SimpleAction::getSizeInUnits()
{
    return 1;
}

namespace
{
struct PresetValue
{
    bool dirty;
    juce::String name;

    static PresetValue of (const Model::Preset& p, bool markDirty)
    {
        // markDirty is ORed with the current flag, so a preset that is already dirty stays dirty
        // in both snapshots.
        return { markDirty || p.isPresetDirty.load(), p.presetName.get() };
    }

    void applyTo (Model::Preset& p) const
    {
        p.isPresetDirty = dirty;
        p.presetName = name;
    }
};
} // namespace

std::unique_ptr<juce::UndoableAction> makeFadeoutAction (PluginProcessor& processor, const Model::Fadeout& newFadeout)
{
    const bool newFlag = newFadeout.shouldFadeOut.load();
    const bool oldFlag = processor.fadeout.shouldFadeOut.load();
    // Both preset snapshots are taken now, so undo restores the clean or dirty state from before
    // the edit, even after later edits.
    const auto newPreset = PresetValue::of (processor.preset, true);
    const auto oldPreset = PresetValue::of (processor.preset, false);

    // The lambda is copied into both closures. Only the processor is held by reference; the values
    // are captured by copy.
    auto apply = [&processor] (bool flag, const PresetValue& presetValue)
    {
        const juce::ScopedLock writers (processor.stateLock);
        processor.fadeout.shouldFadeOut = flag;
        presetValue.applyTo (processor.preset);
    };

    return std::make_unique<SimpleAction> ([apply, newFlag, newPreset] { apply (newFlag, newPreset); },
                                           [apply, oldFlag, oldPreset] { apply (oldFlag, oldPreset); });
}

std::unique_ptr<juce::UndoableAction> makeCurveAction (PluginProcessor& processor, const Model::Curve& newCurve)
{
    // The old curve is taken from the mailbox at the moment the action is created.
    const Model::Curve oldCurve = processor.curveMailbox.takeLatest();
    const auto newPreset = PresetValue::of (processor.preset, true);
    const auto oldPreset = PresetValue::of (processor.preset, false);

    auto apply = [&processor] (const Model::Curve& curve, const PresetValue& presetValue)
    {
        const juce::ScopedLock writers (processor.stateLock);
        processor.curveMailbox.push (curve);
        presetValue.applyTo (processor.preset);
    };

    return std::make_unique<SimpleAction> ([apply, newCurve, newPreset] { apply (newCurve, newPreset); },
                                           [apply, oldCurve, oldPreset] { apply (oldCurve, oldPreset); });
}

std::unique_ptr<juce::UndoableAction> makeStalloutModeAction (PluginProcessor& processor, const juce::ValueTree& newModeTree)
{
    const juce::ValueTree newTree = newModeTree;
    // The old mode is a snapshot of the parameter's value as the action is made.
    const juce::ValueTree oldTree = createStalloutModeTree (processor.modeParameter);

    auto apply = [&processor] (const juce::ValueTree& tree)
    {
        bool written = false;

        {
            // The lock covers only the write. The host is told after the lock is released, and
            // only when the tree passed the gate and a parameter exists.
            const juce::ScopedLock writers (processor.stateLock);
            written = writeStalloutModeTree (tree, processor.modeParameter);
        }

        if (written)
            processor.notifyHostOfMode();
    };

    return std::make_unique<SimpleAction> ([apply, newTree] { apply (newTree); },
                                           [apply, oldTree] { apply (oldTree); });
}
} // namespace UndoableStateCommand
