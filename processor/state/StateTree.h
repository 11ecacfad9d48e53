#pragma once

#include "Model.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

// The tree format of the plug-in's state. Every tree written here carries an
// int `version` of 1 as its first property; readers require the property but
// accept any value, and apply whatever they can read over what the target
// already holds.
namespace StateIds
{
inline const juce::Identifier pluginState { "PLUGINSTATE" };
inline const juce::Identifier parameterState { "ParameterState" };
inline const juce::Identifier internalState { "InternalState" };
inline const juce::Identifier curveTree { "CurveTree" };
inline const juce::Identifier fadeoutTree { "FadeoutTree" };
inline const juce::Identifier presetTree { "PresetTree" };
inline const juce::Identifier stalloutModeTree { "StalloutModeTree" };

inline const juce::Identifier version { "version" };
inline const juce::Identifier startPointX { "startPointX" };
inline const juce::Identifier startPointY { "startPointY" };
inline const juce::Identifier control1X { "control1X" };
inline const juce::Identifier control1Y { "control1Y" };
inline const juce::Identifier control2X { "control2X" };
inline const juce::Identifier control2Y { "control2Y" };
inline const juce::Identifier endPointX { "endPointX" };
inline const juce::Identifier endPointY { "endPointY" };
inline const juce::Identifier shouldFadeOut { "shouldFadeOut" };
inline const juce::Identifier isPresetDirty { "isPresetDirty" };
inline const juce::Identifier presetName { "presetName" };
inline const juce::Identifier stalloutMode { "stalloutMode" };
} // namespace StateIds

juce::ValueTree curveToTree (const Model::Curve& curve);
bool curveFromTree (const juce::ValueTree& tree, Model::Curve& curve);

juce::ValueTree fadeoutToTree (const Model::Fadeout& fadeout);
bool fadeoutFromTree (const juce::ValueTree& tree, Model::Fadeout& fadeout);

juce::ValueTree presetToTree (const Model::Preset& preset);
bool presetFromTree (const juce::ValueTree& tree, Model::Preset& preset);

bool readFloatProperty (const juce::ValueTree& tree, const juce::Identifier& name, float& target);
bool readBoolProperty (const juce::ValueTree& tree, const juce::Identifier& name, std::atomic<bool>& target);

juce::ValueTree createParameterState();

juce::ValueTree createStalloutModeTree (juce::AudioParameterInt* modeParameter);
bool applyStalloutModeTree (const juce::ValueTree& tree, juce::AudioParameterInt* modeParameter);

// Sets the mode parameter from the tree as applyStalloutModeTree does, but
// leaves telling the host to the caller, who may hold the state lock now.
bool writeStalloutModeTree (const juce::ValueTree& tree, juce::AudioParameterInt* modeParameter);
