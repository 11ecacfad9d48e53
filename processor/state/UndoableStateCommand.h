#pragma once

#include "Model.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

class PluginProcessor;

// Undoable edits of the curve, the fade flag and the mode. Each factory
// captures the old and the new value when it runs; the actions change only
// the processor's state fields (callers count the edit and tell the host).
namespace UndoableStateCommand
{
class SimpleAction : public juce::UndoableAction
{
public:
    SimpleAction (std::function<void()> performCallback, std::function<void()> undoCallback);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;

    std::function<void()> performCallback;
    std::function<void()> undoCallback;
};

std::unique_ptr<juce::UndoableAction> makeFadeoutAction (PluginProcessor& processor, const Model::Fadeout& newFadeout);
std::unique_ptr<juce::UndoableAction> makeCurveAction (PluginProcessor& processor, const Model::Curve& newCurve);
std::unique_ptr<juce::UndoableAction> makeStalloutModeAction (PluginProcessor& processor, const juce::ValueTree& newModeTree);
} // namespace UndoableStateCommand
