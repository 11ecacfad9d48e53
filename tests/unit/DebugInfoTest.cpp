/*
 * Checks the text built by buildDebugInfo, which is read as "Label: value" lines under section
 * headers and looked up by label. The tests cover a freshly prepared processor's defaults and how
 * trigger, mode, fade and curve changes show up after a block. They also cover the channel layout
 * with the input bus disabled and the name reported for each plug-in wrapper type.
 */
#include <gtest/gtest.h>

#include "support/ProcessorHarness.h"

namespace
{
juce::StringArray lines (const juce::String& text)
{
    return juce::StringArray::fromLines (text);
}

// Returns the text after the first ": " on the first line starting with label + ": "; "<missing>"
// marks an absent label, so it cannot be mistaken for an empty value such as Instance's.
juce::String valueOf (const juce::String& text, const juce::String& label)
{
    for (const auto& line : lines (text))
        if (line.startsWith (label + ": "))
            return line.fromFirstOccurrenceOf (": ", false, false);
    return "<missing>";
}
} // namespace

TEST (DebugInfo, NewInstanceDescribesItsDefaultState)
{
    ProcessorHarness h;
    h.prepare (44100.0, 512);
    const auto text = h.processor.buildDebugInfo();

    EXPECT_TRUE (text.startsWith ("Debug Info: \n\n-- Processor --\nApplication: Murra Stallout\n"));
    EXPECT_TRUE (text.endsWith ("\n-- Manager --\nIs Stalling Out: Off\n\n-- Debug Log --\nNo log data available."));

    // Values are compared exactly as text, so the default curve's points must read as whole
    // numbers such as "33".
    const struct { const char* label; const char* value; } expected[] = {
        { "Version", "2.0.4" },
        { "Format", "Unknown Format" },
        { "Channel Layout", "Stereo" },
        { "Sample Rate", "44100" },
        { "Prepare To Play Samples Per Block", "512" },
        { "Current Samples In Block", "512" },
        { "Max Samples Per Block", "512" },
        { "Input Channels", "2" },
        { "Output Channels", "2" },
        { "Architecture", "64" },
        { "JUCE", "v7.0.5" },
        { "Build Type", "Release" },
        { "Instance", "" },
        { "StartPoint X", "0" }, { "StartPoint Y", "0" },
        { "Control1 X", "33" }, { "Control1 Y", "20" },
        { "Control2 X", "66" }, { "Control2 Y", "80" },
        { "EndPoint X", "100" }, { "EndPoint Y", "100" },
        { "Preset Name", "Default Preset" },
        { "Should Fade Out", "Yes" },
        { "Spin Mode", "Stallout" },
    };

    for (const auto& e : expected)
        EXPECT_EQ (valueOf (text, e.label), e.value) << e.label;

    // Fields that depend on the machine or the build are checked only for length or unit, not for
    // value.
    EXPECT_EQ (valueOf (text, "Processor").length(), 12);
    EXPECT_TRUE (valueOf (text, "RAM").endsWith (" MB"));
    EXPECT_GT (valueOf (text, "RAM").getLargeIntValue(), 1);
    EXPECT_EQ (valueOf (text, "Build Date").length(), 11);
    EXPECT_EQ (valueOf (text, "Build Time").length(), 8);
}

TEST (DebugInfo, ReflectsTriggerModeFadeAndCurve)
{
    ProcessorHarness h;
    h.prepare();
    h.setTrigger (true);
    h.setMode (2);
    h.processor.fadeout.shouldFadeOut = false;
    h.processor.curveMailbox.pending = { 0, 0, 59.83828f, 19.94819f, 26.54986f, 59.32642f, 71.15903f, 100 };
    h.processor.curveMailbox.push();
    // The report is built after one processed block, so the values checked below are those in
    // effect once the processor has run.
    h.block();

    const auto text = h.processor.buildDebugInfo();
    EXPECT_TRUE (text.contains ("\nIs Stalling Out: On\n"));
    EXPECT_EQ (valueOf (text, "Spin Mode"), "Spinup");
    EXPECT_EQ (valueOf (text, "Should Fade Out"), "No");
    // Six significant digits: 59.83828 shows as 59.8383.
    EXPECT_EQ (valueOf (text, "Control1 X"), "59.8383");
}

TEST (DebugInfo, ProcessorWithoutInputsHasNoChannelLayout)
{
    PluginProcessor p;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    // With the input bus disabled, the report has no input layout to name.
    ASSERT_TRUE (p.setBusesLayout (layout));
    EXPECT_EQ (valueOf (p.buildDebugInfo(), "Channel Layout"), "Unknown Channel Layout");
}

TEST (DebugInfo, WrapperTypeNames)
{
    using P = juce::AudioProcessor;
    // LV2 and Undefined share the fallback name.
    const struct { P::WrapperType type; const char* name; } cases[] = {
        { P::wrapperType_VST, "VST" }, { P::wrapperType_VST3, "VST3" }, { P::wrapperType_AudioUnit, "AU" },
        { P::wrapperType_AAX, "AAX" }, { P::wrapperType_Standalone, "Standalone" },
        { P::wrapperType_LV2, "Unknown Format" }, { P::wrapperType_Undefined, "Unknown Format" },
    };

    for (const auto& c : cases)
    {
        // The type applies to the next PluginProcessor constructed; resetting it right after
        // construction keeps later processors in this process from inheriting it.
        P::setTypeOfNextNewPlugin (c.type);
        PluginProcessor p;
        P::setTypeOfNextNewPlugin (P::wrapperType_Undefined);
        EXPECT_EQ (p.getWrapperTypeName(), c.name);
    }
}
