/*
 * Converts the curve, the fade flag, the preset and the mode parameter to and from versioned value
 * trees. Each writer starts from makeTree, so its tree has the right type and a version of 1. Each
 * reader first goes through passesGate, then reads properties one by one into the target through
 * the StateValues converters, so text, numbers and flags all read back. A reader returns false at
 * the first gate failure or missing property, and keeps in the target whatever it read before
 * that. The mode has two appliers: writeStalloutModeTree only sets the parameter, while
 * applyStalloutModeTree also tells the parameter's listeners.
 */
#include "StateTree.h"

#include "StateValues.h"

#include <limits>

namespace
{
// The gate every reader passes first: the right tree type with a version.
bool passesGate (const juce::ValueTree& tree, const juce::Identifier& type)
{
    // An invalid tree, or one of another type, is refused before any property is looked at.
    if (! tree.isValid() || tree.getType() != type)
        return false;

    if (! tree.hasProperty (StateIds::version))
        return false;

    [[maybe_unused]] const int version = StateValues::toInt (tree.getProperty (StateIds::version));
    return true;
}

juce::ValueTree makeTree (const juce::Identifier& type)
{
    juce::ValueTree tree (type);
    // Every tree starts with this property, which passesGate requires of every tree it reads back.
    tree.setProperty (StateIds::version, 1, nullptr);
    return tree;
}
} // namespace

bool readFloatProperty (const juce::ValueTree& tree, const juce::Identifier& name, float& target)
{
    // A null pointer means the property is absent, which keeps a missing value apart from a stored
    // 0.
    const auto* value = tree.getPropertyPointer (name);

    if (value == nullptr)
        return false;

    // A number past the range of float is kept as the largest float of its
    // sign: an infinite coordinate would be written back as text that reads
    // as 0.
    constexpr auto largest = (double) std::numeric_limits<float>::max();
    target = (float) juce::jlimit (-largest, largest, StateValues::toDouble (*value));
    return true;
}

bool readBoolProperty (const juce::ValueTree& tree, const juce::Identifier& name, std::atomic<bool>& target)
{
    const auto* value = tree.getPropertyPointer (name);

    if (value == nullptr)
        return false;

    // The value is stored into the atomic flag, and any stored kind is turned into a bool through
    // toBool.
    target.store (StateValues::toBool (*value));
    return true;
}

juce::ValueTree curveToTree (const Model::Curve& c)
{
    auto tree = makeTree (StateIds::curveTree);
    // Coordinates are widened to double for storage; readFloatProperty narrows them again when
    // they are read back.
    tree.setProperty (StateIds::startPointX, (double) c.startPointX, nullptr);
    tree.setProperty (StateIds::startPointY, (double) c.startPointY, nullptr);
    tree.setProperty (StateIds::control1X, (double) c.control1X, nullptr);
    tree.setProperty (StateIds::control1Y, (double) c.control1Y, nullptr);
    tree.setProperty (StateIds::control2X, (double) c.control2X, nullptr);
    tree.setProperty (StateIds::control2Y, (double) c.control2Y, nullptr);
    tree.setProperty (StateIds::endPointX, (double) c.endPointX, nullptr);
    tree.setProperty (StateIds::endPointY, (double) c.endPointY, nullptr);
    return tree;
}

bool curveFromTree (const juce::ValueTree& tree, Model::Curve& c)
{
    // The && chain stops at the first missing property, so the fields read before it are already
    // overwritten and the ones after it keep their old values.
    return passesGate (tree, StateIds::curveTree)
        && readFloatProperty (tree, StateIds::startPointX, c.startPointX)
        && readFloatProperty (tree, StateIds::startPointY, c.startPointY)
        && readFloatProperty (tree, StateIds::control1X, c.control1X)
        && readFloatProperty (tree, StateIds::control1Y, c.control1Y)
        && readFloatProperty (tree, StateIds::control2X, c.control2X)
        && readFloatProperty (tree, StateIds::control2Y, c.control2Y)
        && readFloatProperty (tree, StateIds::endPointX, c.endPointX)
        && readFloatProperty (tree, StateIds::endPointY, c.endPointY);
}

juce::ValueTree fadeoutToTree (const Model::Fadeout& fadeout)
{
    auto tree = makeTree (StateIds::fadeoutTree);
    tree.setProperty (StateIds::shouldFadeOut, fadeout.shouldFadeOut.load(), nullptr);
    return tree;
}

bool fadeoutFromTree (const juce::ValueTree& tree, Model::Fadeout& fadeout)
{
    return passesGate (tree, StateIds::fadeoutTree)
        && readBoolProperty (tree, StateIds::shouldFadeOut, fadeout.shouldFadeOut);
}

juce::ValueTree presetToTree (const Model::Preset& preset)
{
    auto tree = makeTree (StateIds::presetTree);
    tree.setProperty (StateIds::isPresetDirty, preset.isPresetDirty.load(), nullptr);
    tree.setProperty (StateIds::presetName, preset.presetName.get(), nullptr);
    return tree;
}

bool presetFromTree (const juce::ValueTree& tree, Model::Preset& preset)
{
    // The dirty flag is stored before the name is looked for, so a tree without a name still
    // changes the flag even though this returns false.
    if (! passesGate (tree, StateIds::presetTree)
        || ! readBoolProperty (tree, StateIds::isPresetDirty, preset.isPresetDirty))
        return false;

    const auto* name = tree.getPropertyPointer (StateIds::presetName);

    if (name == nullptr)
        return false;

    // The name is taken as text, whatever kind of value was stored.
    preset.presetName = name->toString();
    return true;
}

juce::ValueTree createParameterState()
{
    return makeTree (StateIds::parameterState);
}

juce::ValueTree createStalloutModeTree (juce::AudioParameterInt* modeParameter)
{
    auto tree = makeTree (StateIds::stalloutModeTree);
    // Without a parameter, the tree records mode 0.
    tree.setProperty (StateIds::stalloutMode, modeParameter != nullptr ? modeParameter->get() : 0, nullptr);
    return tree;
}

bool writeStalloutModeTree (const juce::ValueTree& tree, juce::AudioParameterInt* modeParameter)
{
    // A null parameter is refused here, so neither applier nor any caller dereferences it.
    if (! passesGate (tree, StateIds::stalloutModeTree) || modeParameter == nullptr)
        return false;

    // A missing property reads as a void var, which toInt turns into 0.
    const int mode = StateValues::toInt (tree.getProperty (StateIds::stalloutMode));
    // The base-class setValue takes a normalised value, so the integer mode is first mapped into
    // 0..1. The host is not told here.
    static_cast<juce::AudioProcessorParameter&> (*modeParameter).setValue (modeParameter->convertTo0to1 ((float) mode));
    return true;
}

bool applyStalloutModeTree (const juce::ValueTree& tree, juce::AudioParameterInt* modeParameter)
{
    if (! writeStalloutModeTree (tree, modeParameter))
        return false;

    auto& parameter = static_cast<juce::AudioProcessorParameter&> (*modeParameter);
    // This passes the parameter's current normalised value to its listeners, which is the telling
    // that writeStalloutModeTree leaves out.
    parameter.sendValueChangedMessageToListeners (parameter.getValue());
    return true;
}
