/*
 * Checks the five factory presets returned by getFactoryPresets: their names, their order, their
 * curves bit for bit, their fade flags and the layout of each state tree. It also checks that
 * createFactoryPresetState places what it is given. Finally it saves the presets through
 * PresetManager into a scratch folder, loads the Default Preset back, and applies it to a
 * PluginProcessor to compare with a fresh instance. The helpers turn floats into raw bits and
 * curves into eight-field arrays, so every comparison is exact rather than within a tolerance.
 */
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "processor/PluginProcessor.h"
#include "processor/presets/FactoryPresets.h"
#include "processor/presets/PresetManager.h"
#include "processor/state/StateTree.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
std::uint32_t bitsOf (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

struct Expected
{
    const char* name;
    std::array<float, 8> curve; // start X/Y, control 1 X/Y, control 2 X/Y, end X/Y
    bool shouldFadeOut;
};

// Entries are in the order getFactoryPresets must return, since they are compared by index.
const std::vector<Expected> expectedPresets {
    { "Default Preset", { 0, 0, 33, 20, 66, 80, 100, 100 }, true },
    { "Classic Vinyl Stallout", { 0, 0, 59.83828f, 19.94819f, 26.54986f, 59.32642f, 71.15903f, 100 }, true },
    { "LA Stopover", { 0, 0, 5.66038f, 28.23834f, 2.42588f, 89.89638f, 5.66038f, 100 }, false },
    { "Rio Sunset", { 0, 0, 100, 0, 100, 0, 100, 100 }, true },
    { "Toronto Outro", { 0, 0, 20.3504f, 50.51814f, 0, 32.12435f, 49.73045f, 100 }, true },
};

std::array<float, 8> fieldsOf (const Model::Curve& c)
{
    return { c.startPointX, c.startPointY, c.control1X, c.control1Y,
             c.control2X, c.control2Y, c.endPointX, c.endPointY };
}

// JUCE returns an invalid tree when no such child exists.
juce::ValueTree internalOf (const juce::ValueTree& state)
{
    return state.getChildWithName (StateIds::internalState);
}
} // namespace

TEST (FactoryPresets, DecimalsRoundToTheListedBitPatterns)
{
    const std::vector<std::pair<float, std::uint32_t>> cases {
        { 59.83828f, 0x426F5A66 }, { 19.94819f, 0x419F95E5 }, { 26.54986f, 0x41D4661D },
        { 59.32642f, 0x426D4E41 }, { 71.15903f, 0x428E516C }, { 5.66038f, 0x40B521D5 },
        { 28.23834f, 0x41E1E81F }, { 2.42588f, 0x401B419E }, { 89.89638f, 0x42B3CAF2 },
        { 20.3504f, 0x41A2CD9F }, { 50.51814f, 0x424A1293 }, { 32.12435f, 0x42007F56 },
        { 49.73045f, 0x4246EBFB },
    };

    for (const auto& [value, bits] : cases)
    {
        EXPECT_EQ (bitsOf (value), bits) << value;
        // The framework's text form, as written to a preset file, reads back as the same float.
        EXPECT_EQ (bitsOf ((float) juce::var ((double) value).toString().getDoubleValue()), bits) << value;
    }
}

TEST (FactoryPresets, FiveInOrderWithBitExactCurvesAndFadeFlags)
{
    const auto presets = getFactoryPresets();
    ASSERT_EQ (presets.size(), expectedPresets.size());

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& expected = expectedPresets[i];
        SCOPED_TRACE (expected.name);
        EXPECT_EQ (presets[i].name, expected.name);

        const auto internal = internalOf (presets[i].state);
        Model::Curve curve {};
        ASSERT_TRUE (curveFromTree (internal.getChildWithName (StateIds::curveTree), curve));

        const auto actual = fieldsOf (curve);
        for (size_t f = 0; f < actual.size(); ++f)
            EXPECT_EQ (bitsOf (actual[f]), bitsOf (expected.curve[f])) << "field " << f;

        Model::Fadeout fadeout;
        // The flag starts opposite to the expected value, so a pass shows fadeoutFromTree really
        // wrote it.
        fadeout.shouldFadeOut = ! expected.shouldFadeOut;
        ASSERT_TRUE (fadeoutFromTree (internal.getChildWithName (StateIds::fadeoutTree), fadeout));
        EXPECT_EQ (fadeout.shouldFadeOut.load(), expected.shouldFadeOut);
    }
}

TEST (FactoryPresets, TreesHoldInternalStateFirstAndACleanPresetOfTheirName)
{
    for (const auto& preset : getFactoryPresets())
    {
        SCOPED_TRACE (preset.name);
        const auto& root = preset.state;

        ASSERT_EQ (root.getType(), StateIds::pluginState);
        // The root carries only its version; everything else is in its two children, internal
        // state first.
        ASSERT_EQ (root.getNumProperties(), 1);
        EXPECT_EQ ((int) root.getProperty (StateIds::version), 1);

        ASSERT_EQ (root.getNumChildren(), 2);
        const auto internal = root.getChild (0);
        const auto parameters = root.getChild (1);
        EXPECT_EQ (internal.getType(), StateIds::internalState);
        EXPECT_EQ (parameters.getType(), StateIds::parameterState);

        ASSERT_EQ (parameters.getNumProperties(), 1);
        EXPECT_EQ ((int) parameters.getProperty (StateIds::version), 1);
        // The parameter state holds a version and nothing else.
        EXPECT_EQ (parameters.getNumChildren(), 0);

        EXPECT_EQ (internal.getPropertyName (0), StateIds::version);
        EXPECT_EQ ((int) internal.getProperty (StateIds::version), 1);
        ASSERT_EQ (internal.getNumChildren(), 3);
        EXPECT_EQ (internal.getChild (0).getType(), StateIds::curveTree);
        EXPECT_EQ (internal.getChild (1).getType(), StateIds::fadeoutTree);
        EXPECT_EQ (internal.getChild (2).getType(), StateIds::presetTree);

        Model::Preset read;
        // Starting dirty, the flag reads false only if the tree sets it clean.
        read.isPresetDirty = true;
        ASSERT_TRUE (presetFromTree (internal.getChild (2), read));
        EXPECT_FALSE (read.isPresetDirty.load());
        EXPECT_EQ (read.presetName, preset.name);
    }
}

TEST (FactoryPresets, EveryCallBuildsNewTrees)
{
    auto first = getFactoryPresets();
    const auto second = getFactoryPresets();

    // ValueTree copies share their data, so this edit would show in the second list if both calls
    // returned the same trees; 33 is the default control 1 X.
    first[0].state.getChild (0).getChild (0).setProperty (StateIds::control1X, 1.0, nullptr);
    EXPECT_EQ ((double) second[0].state.getChild (0).getChild (0).getProperty (StateIds::control1X), 33.0);
}

TEST (FactoryPresets, CreateStateUsesTheGivenNameCurveAndFlag)
{
    const Model::Curve curve { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f };
    Model::Fadeout fadeout;
    fadeout.shouldFadeOut = false;

    const auto state = createFactoryPresetState ("Custom", curve, fadeout);
    const auto internal = internalOf (state);
    // Children go in the order curve, fade-out, preset, each the tree its own writer makes.
    EXPECT_TRUE (internal.getChild (0).isEquivalentTo (curveToTree (curve)));
    EXPECT_TRUE (internal.getChild (1).isEquivalentTo (fadeoutToTree (fadeout)));

    // A default Model::Preset with only the name set is what a clean preset of that name looks
    // like.
    Model::Preset clean;
    clean.presetName = "Custom";
    EXPECT_TRUE (internal.getChild (2).isEquivalentTo (presetToTree (clean)));
}

TEST (FactoryPresets, DefaultPresetFileLoadsAsTheFreshProcessorState)
{
    const auto root = platform::getCommonDocumentsFolder().getChildFile ("FactoryPresetsTest");
    // The folder is emptied before and after, so earlier runs leave no presets behind.
    root.deleteRecursively();

    {
        // The inner scope ends the manager before the folder is deleted.
        PresetManager manager (root, presetFileExtension());

        for (const auto& preset : getFactoryPresets())
            ASSERT_TRUE (manager.savePreset (preset.name, preset.state, PresetFolder::Default).wasOk());

        EXPECT_EQ (manager.getDefaultPresetNames(),
                   juce::StringArray ("Default Preset", "Classic Vinyl Stallout", "LA Stopover", "Rio Sunset", "Toronto Outro"));

        juce::ValueTree loaded;
        ASSERT_TRUE (manager.loadPreset ("Default Preset", loaded).wasOk());

        Model::Curve curve {};
        Model::Fadeout fadeout;
        fadeout.shouldFadeOut = false;
        Model::Preset preset;
        // The opposite values are set first, as above, so each check shows the reader wrote the
        // field.
        preset.isPresetDirty = true;
        ASSERT_TRUE (curveFromTree (internalOf (loaded).getChildWithName (StateIds::curveTree), curve));
        ASSERT_TRUE (fadeoutFromTree (internalOf (loaded).getChildWithName (StateIds::fadeoutTree), fadeout));
        ASSERT_TRUE (presetFromTree (internalOf (loaded).getChildWithName (StateIds::presetTree), preset));
        EXPECT_EQ (curve, Model::defaultCurve());
        EXPECT_TRUE (fadeout.shouldFadeOut.load());
        EXPECT_FALSE (preset.isPresetDirty.load());
        EXPECT_EQ (preset.presetName, "Default Preset");

        // A processor moved to another preset comes back to the state of a
        // fresh instance.
        PluginProcessor fresh;
        PluginProcessor processor;
        juce::ValueTree other;
        ASSERT_TRUE (manager.loadPreset ("LA Stopover", other).wasOk());
        processor.applyPluginState (other);
        // Loading LA Stopover first makes sure the processor differs from a fresh one, so the
        // final check proves the Default Preset brought it back.
        ASSERT_FALSE (processor.createInternalState().isEquivalentTo (fresh.createInternalState()));

        processor.applyPluginState (loaded);
        EXPECT_EQ (processor.curveMailbox.takeLatest(), Model::defaultCurve());
        EXPECT_TRUE (processor.fadeout.shouldFadeOut.load());
        EXPECT_TRUE (processor.createInternalState().isEquivalentTo (fresh.createInternalState()));
    }

    root.deleteRecursively();
}
