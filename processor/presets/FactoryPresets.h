#pragma once

#include "../state/Model.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

// One of the presets the plug-in ships with: its name (both the file name and
// the presetName inside the tree) and the PLUGINSTATE tree to write.
struct FactoryPreset
{
    juce::String name;
    juce::ValueTree state;
};

// The PLUGINSTATE tree of one factory preset: InternalState (curve, fade flag
// and a clean preset of that name) followed by an empty ParameterState.
juce::ValueTree createFactoryPresetState (const juce::String& name, const Model::Curve& curve, const Model::Fadeout& fadeout);

// The five factory presets, in menu order, with new trees on every call.
std::vector<FactoryPreset> getFactoryPresets();
