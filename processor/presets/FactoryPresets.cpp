/*
 * Builds the presets the plug-in ships with. Each one pairs a name with a new plug-in state tree:
 * a version-1 internal state holding the curve, the fade-out flag and a clean preset record of
 * that name, followed by a parameter state. getFactoryPresets defines the curves, and makePreset
 * turns each name and curve into such a tree through fadeoutOf and createFactoryPresetState.
 * Curves with fractional points are written as bit patterns and read back through floatFromBits.
 */
#include "FactoryPresets.h"

#include "../state/StateTree.h"

#include <cstdint>
#include <cstring>

juce::ValueTree createFactoryPresetState (const juce::String& name, const Model::Curve& curve, const Model::Fadeout& fadeout)
{
    juce::ValueTree root (StateIds::pluginState);
    root.setProperty (StateIds::version, 1, nullptr);

    juce::ValueTree internal (StateIds::internalState);
    internal.setProperty (StateIds::version, 1, nullptr);

    // The preset record is stored with its dirty flag cleared and with the same name the returned
    // FactoryPreset carries.
    Model::Preset preset;
    preset.isPresetDirty.store (false);
    preset.presetName = name;

    // Inside the internal state the children go in this order: curve, fade-out, preset. The root
    // then holds the internal state before the parameter state.
    internal.appendChild (curveToTree (curve), nullptr);
    internal.appendChild (fadeoutToTree (fadeout), nullptr);
    internal.appendChild (presetToTree (preset), nullptr);

    root.appendChild (internal, nullptr);
    root.appendChild (createParameterState(), nullptr);
    return root;
}

namespace
{
// The float whose IEEE 754 single-precision bit pattern is `bits`.
float floatFromBits (std::uint32_t bits) noexcept
{
    static_assert (sizeof (float) == sizeof (std::uint32_t), "float must be 32 bits");
    // Copying the bytes gives exactly the stored pattern, and it avoids the aliasing a pointer
    // cast would bring.
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

Model::Fadeout fadeoutOf (bool shouldFadeOut)
{
    Model::Fadeout fadeout;
    fadeout.shouldFadeOut.store (shouldFadeOut);
    return fadeout;
}

FactoryPreset makePreset (const char* name, const Model::Curve& curve, bool shouldFadeOut)
{
    // The name is converted once, so the FactoryPreset and the tree's presetName get the same
    // string.
    const juce::String presetName (name);
    return { presetName, createFactoryPresetState (presetName, curve, fadeoutOf (shouldFadeOut)) };
}
} // namespace

std::vector<FactoryPreset> getFactoryPresets()
{
    // Fractional points are given by their exact bit patterns so that every
    // build writes the same floats.
    const Model::Curve defaultPreset = Model::defaultCurve();

    const Model::Curve classicVinyl { 0.0f, 0.0f,
                                      floatFromBits (0x426F5A66), floatFromBits (0x419F95E5),   // 59.83828, 19.94819
                                      floatFromBits (0x41D4661D), floatFromBits (0x426D4E41),   // 26.54986, 59.32642
                                      floatFromBits (0x428E516C), 100.0f };                     // 71.15903

    const Model::Curve laStopover { 0.0f, 0.0f,
                                    floatFromBits (0x40B521D5), floatFromBits (0x41E1E81F),     // 5.66038, 28.23834
                                    floatFromBits (0x401B419E), floatFromBits (0x42B3CAF2),     // 2.42588, 89.89638
                                    floatFromBits (0x40B521D5), 100.0f };                       // 5.66038

    // Every point here is a whole number, so plain literals give exact floats. Both control points
    // sit at (100, 0).
    const Model::Curve rioSunset { 0.0f, 0.0f, 100.0f, 0.0f, 100.0f, 0.0f, 100.0f, 100.0f };

    const Model::Curve torontoOutro { 0.0f, 0.0f,
                                      floatFromBits (0x41A2CD9F), floatFromBits (0x424A1293),   // 20.3504, 50.51814
                                      0.0f, floatFromBits (0x42007F56),                         // 0, 32.12435
                                      floatFromBits (0x4246EBFB), 100.0f };                     // 49.73045

    std::vector<FactoryPreset> presets;
    // This matches the five push_backs below. Their order is the order the presets come out in.
    presets.reserve (5);
    presets.push_back (makePreset ("Default Preset", defaultPreset, true));
    presets.push_back (makePreset ("Classic Vinyl Stallout", classicVinyl, true));
    presets.push_back (makePreset ("LA Stopover", laStopover, false));
    presets.push_back (makePreset ("Rio Sunset", rioSunset, true));
    presets.push_back (makePreset ("Toronto Outro", torontoOutro, true));
    return presets;
}
