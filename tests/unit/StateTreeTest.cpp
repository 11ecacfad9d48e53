#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "processor/presets/FactoryPresets.h"
#include "processor/state/CurveOrder.h"
#include "processor/state/StateTree.h"
#include "support/ProcessorHarness.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
const Model::Curve editedCurve { 1.5f, 2.25f, 10.0f, 20.0f, 30.0f, 40.0f, 59.83828f, 99.0f };

// Puts a recognisable non-default state into the processor.
void editState (PluginProcessor& p)
{
    p.curveMailbox.pending = editedCurve;
    p.curveMailbox.push();
    p.fadeout.shouldFadeOut = false;
    p.preset.isPresetDirty = true;
    p.preset.presetName = "Edited <&> \"name\"";
}

juce::ValueTree parse (const char* xml)
{
    const auto element = juce::parseXML (juce::String (xml));
    return element != nullptr ? juce::ValueTree::fromXml (*element) : juce::ValueTree();
}

// A whole state holding the curve, as a preset file or a host blob carries it.
juce::ValueTree stateWithCurve (const Model::Curve& curve)
{
    PluginProcessor source;
    auto state = source.createPluginState();
    auto internal = state.getChildWithName (StateIds::internalState);
    internal.removeChild (internal.getChildWithName (StateIds::curveTree), nullptr);
    internal.addChild (curveToTree (curve), 0, nullptr);
    return state;
}

// The two ways a stored curve reaches the processor.
void restoreAsHostState (PluginProcessor& p, const juce::ValueTree& state)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), blob);
    p.setStateInformation (blob.getData(), (int) blob.getSize());
}

void loadAsPreset (PluginProcessor& p, const juce::ValueTree& state)
{
    p.applyPluginState (state);
}

using Restore = void (*) (PluginProcessor&, const juce::ValueTree&);
const std::pair<const char*, Restore> restorePaths[] = { { "host state", restoreAsHostState },
                                                         { "preset", loadAsPreset } };

bool bitsEqual (const Model::Curve& a, const Model::Curve& b)
{
    return std::memcmp (&a, &b, sizeof (Model::Curve)) == 0;
}

// The speed ratio of every block of one slow-down ramp over the processor's
// curve, from the first block to the end of the ramp. A low rate keeps the
// ramp to a few dozen blocks.
std::vector<float> slowDownSpeeds (ProcessorHarness& h)
{
    constexpr int blockSize = 100;
    h.prepare (1000.0, blockSize);
    auto& e = h.engine();

    std::vector<float> speeds { e.getBlockSpeed (blockSize) };
    h.setTrigger (true);

    while (e.positionSamples < e.lengthSamples && speeds.size() < 2000)
    {
        h.block (blockSize);
        speeds.push_back (e.getBlockSpeed (blockSize));
    }

    return speeds;
}
} // namespace

TEST (StateTree, DefaultStateHasTheDocumentedXmlForm)
{
    PluginProcessor p;
    const auto xml = p.createPluginState().createXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<PLUGINSTATE version=\"1\"><ParameterState version=\"1\"/>"
               "<InternalState version=\"1\">"
               "<CurveTree version=\"1\" startPointX=\"0.0\" startPointY=\"0.0\" control1X=\"33.0\" control1Y=\"20.0\""
               " control2X=\"66.0\" control2Y=\"80.0\" endPointX=\"100.0\" endPointY=\"100.0\"/>"
               "<FadeoutTree version=\"1\" shouldFadeOut=\"1\"/>"
               "<PresetTree version=\"1\" isPresetDirty=\"0\" presetName=\"Default Preset\"/>"
               "</InternalState></PLUGINSTATE>");
}

TEST (StateTree, StateRoundTripsThroughXmlText)
{
    PluginProcessor source;
    editState (source);
    const auto text = source.createPluginState().createXml()->toString();

    PluginProcessor target;
    target.triggerParameter->setValueNotifyingHost (1.0f);
    target.modeParameter->setValueNotifyingHost (1.0f);
    const auto counter = target.stateCounter.load();
    target.applyPluginState (juce::ValueTree::fromXml (text));

    EXPECT_EQ (target.curveMailbox.takeLatest(), editedCurve);
    EXPECT_FALSE (target.fadeout.shouldFadeOut.load());
    EXPECT_TRUE (target.preset.isPresetDirty.load());
    EXPECT_EQ (target.preset.presetName, "Edited <&> \"name\"");
    EXPECT_EQ (target.stateCounter.load(), counter + 1);
    // Parameters are not part of the state.
    EXPECT_TRUE (target.triggerParameter->get());
    EXPECT_EQ (target.modeParameter->get(), 2);
}

TEST (StateTree, StatesMissingAPartAreIgnoredWhole)
{
    const char* states[] = {
        "<PLUGINSTATE version=\"1\"><ParameterState version=\"1\"/></PLUGINSTATE>",
        "<PLUGINSTATE version=\"1\"><InternalState version=\"1\"><FadeoutTree version=\"1\" shouldFadeOut=\"0\"/></InternalState></PLUGINSTATE>",
        "<PLUGINSTATE/>",
    };

    for (auto* xml : states)
    {
        PluginProcessor p;
        p.applyPluginState (parse (xml));
        EXPECT_TRUE (p.fadeout.shouldFadeOut.load()) << xml;
        EXPECT_EQ (p.stateCounter.load(), 0) << xml;
        EXPECT_EQ (p.curveMailbox.takeLatest(), Model::defaultCurve());
    }
}

TEST (StateTree, RootTagAndChildOrderDoNotMatter)
{
    const char* states[] = {
        "<Anything><InternalState version=\"1\"><FadeoutTree version=\"1\" shouldFadeOut=\"0\"/></InternalState>"
        "<ParameterState version=\"1\"/></Anything>",
        "<PLUGINSTATE version=\"9\"><InternalState version=\"1\"><FadeoutTree version=\"1\" shouldFadeOut=\"0\"/></InternalState>"
        "<ParameterState/></PLUGINSTATE>",
    };

    for (auto* xml : states)
    {
        PluginProcessor p;
        p.applyPluginState (parse (xml));
        EXPECT_FALSE (p.fadeout.shouldFadeOut.load()) << xml;
        EXPECT_EQ (p.stateCounter.load(), 1) << xml;
        // Children that are absent leave their part alone.
        EXPECT_EQ (p.curveMailbox.takeLatest(), Model::defaultCurve());
        EXPECT_EQ (p.preset.presetName, "Default Preset");
    }
}

TEST (StateTree, PartialChildrenApplyOverDefaults)
{
    const struct
    {
        const char* child;
        Model::Curve curve;
        bool fade;
        bool dirty;
        const char* name;
    } cases[] = {
        // Every value is held to 0..100, then the curve is put in the
        // editor's order (a control point above the start lifts the start).
        { "<CurveTree version=\"1\" startPointX=\"-3\" startPointY=\"150\" control1X=\"1\" control1Y=\"2\" control2X=\"3\""
          " control2Y=\"4\" endPointX=\"5\" endPointY=\"6\"/>",
          { 0, 2, 1, 2, 3, 4, 5, 6 }, true, false, "Default Preset" },
        // Without a version nothing is read: the curve becomes all zeros.
        { "<CurveTree startPointX=\"10\" startPointY=\"10\"/>", {}, true, false, "Default Preset" },
        // Reading stops at the first missing value; the rest stay zero. The
        // curve (1, 2) (3, 4) (0, 0) (0, 0) is then put in order: the end
        // trades x with the start, control 1 is pulled back to the end, and
        // control 2 lifts the start.
        { "<CurveTree version=\"0\" startPointX=\"1\" startPointY=\"2\" control1X=\"3\" control1Y=\"4\""
          " control2Y=\"6\" endPointX=\"7\" endPointY=\"8\"/>",
          { 0, 0, 1, 4, 0, 0, 1, 0 }, true, false, "Default Preset" },
        { "<PresetTree version=\"7\" presetName=\"Named\"/>", Model::defaultCurve(), true, false, "Unnamed Preset" },
        { "<PresetTree version=\"1\" isPresetDirty=\"1\"/>", Model::defaultCurve(), true, true, "Unnamed Preset" },
        { "<PresetTree version=\"1\" isPresetDirty=\"0\" presetName=\"\"/>", Model::defaultCurve(), true, false, "" },
        { "<FadeoutTree version=\"1\"/>", Model::defaultCurve(), true, false, "Default Preset" },
        { "<FadeoutTree shouldFadeOut=\"0\"/>", Model::defaultCurve(), true, false, "Default Preset" },
        { "<FadeoutTree version=\"1\" shouldFadeOut=\"0\"/>", Model::defaultCurve(), false, false, "Default Preset" },
    };

    for (const auto& c : cases)
    {
        PluginProcessor p;
        p.fadeout.shouldFadeOut = false; // a missing flag reads as on
        const auto xml = juce::String ("<PLUGINSTATE version=\"1\"><ParameterState version=\"1\"/><InternalState version=\"1\">")
                       + c.child + "</InternalState></PLUGINSTATE>";
        const bool hasFade = xml.contains ("FadeoutTree");
        p.applyPluginState (juce::ValueTree::fromXml (xml));

        EXPECT_EQ (p.curveMailbox.takeLatest(), c.curve) << c.child;
        EXPECT_EQ (p.fadeout.shouldFadeOut.load(), hasFade ? c.fade : false) << c.child;
        EXPECT_EQ (p.preset.isPresetDirty.load(), c.dirty) << c.child;
        EXPECT_EQ (p.preset.presetName, c.name) << c.child;
    }
}

TEST (StateTree, ReadersRejectWrongTypesAndReportMissingValues)
{
    Model::Curve curve = Model::defaultCurve();
    EXPECT_FALSE (curveFromTree (fadeoutToTree (Model::Fadeout {}), curve));
    EXPECT_FALSE (curveFromTree (juce::ValueTree(), curve));
    EXPECT_EQ (curve, Model::defaultCurve());
    EXPECT_TRUE (curveFromTree (curveToTree (Model::defaultCurve()), curve));

    Model::Preset preset;
    EXPECT_FALSE (presetFromTree (curveToTree (curve), preset));
    EXPECT_EQ (preset.presetName, "Unnamed Preset");

    float value = 5.0f;
    EXPECT_FALSE (readFloatProperty (curveToTree (curve), StateIds::shouldFadeOut, value));
    EXPECT_EQ (value, 5.0f);
}

TEST (StateTree, ModeTreeSetsTheModeParameter)
{
    PluginProcessor p;
    EXPECT_EQ (createStalloutModeTree (p.modeParameter).getProperty (StateIds::stalloutMode), juce::var (1));
    EXPECT_EQ (createStalloutModeTree (nullptr).getProperty (StateIds::stalloutMode), juce::var (0));

    const struct { const char* xml; bool applied; int mode; } cases[] = {
        { "<StalloutModeTree version=\"1\" stalloutMode=\"2\"/>", true, 2 },
        { "<StalloutModeTree version=\"1\" stalloutMode=\"0\"/>", true, 1 },
        { "<StalloutModeTree version=\"1\" stalloutMode=\"7\"/>", true, 2 },
        { "<StalloutModeTree version=\"1\" stalloutMode=\"-2147483648\"/>", true, 1 },
        { "<StalloutModeTree version=\"1\" stalloutMode=\"99999999999999999999\"/>", true, 2 },
        { "<StalloutModeTree version=\"1\"/>", true, 1 },
        { "<StalloutModeTree stalloutMode=\"2\"/>", false, 1 },
        { "<CurveTree version=\"1\" stalloutMode=\"2\"/>", false, 1 },
    };

    for (const auto& c : cases)
    {
        p.modeParameter->setValueNotifyingHost (0.0f);
        EXPECT_EQ (applyStalloutModeTree (parse (c.xml), p.modeParameter), c.applied) << c.xml;
        EXPECT_EQ (p.modeParameter->get(), c.mode) << c.xml;
        EXPECT_EQ (p.stateCounter.load(), 0);
    }

    EXPECT_FALSE (applyStalloutModeTree (parse (cases[0].xml), nullptr));
}

// Numbers beyond what a float holds: the coordinate keeps its sign at the
// largest float, so the state saves and restores as itself.
TEST (StateTree, CurveNumbersBeyondFloatKeepTheirSign)
{
    const auto largest = std::numeric_limits<float>::max();
    Model::Curve curve;
    ASSERT_TRUE (curveFromTree (parse ("<CurveTree version=\"1\" startPointX=\"1e39\" startPointY=\"-1e99999999999\""
                                       " control1X=\"1e-99999999999\" control1Y=\"20\" control2X=\"66\" control2Y=\"80\""
                                       " endPointX=\"100\" endPointY=\"3.402823466385289e38\"/>"), curve));

    EXPECT_EQ (curve.startPointX, largest);
    EXPECT_EQ (curve.startPointY, -largest);
    EXPECT_EQ (curve.control1X, 0.0f);
    EXPECT_EQ (curve.endPointY, largest);

    const auto xml = curveToTree (curve).toXmlString();
    Model::Curve again;
    ASSERT_TRUE (curveFromTree (parse (xml.toRawUTF8()), again));
    EXPECT_EQ (again.startPointX, largest);
    EXPECT_EQ (again.startPointY, -largest);
    EXPECT_EQ (again.endPointY, largest);
}

// Curves that the editor cannot draw, as a hand-made or damaged file may hold
// them: the engine would misread them (it finds its way along x from the
// start to the end), so what plays would jump about and differ from what the
// window shows. Restored, each is put in the order the editor keeps, and a
// ramp over it slows down steadily to the end point's speed.
TEST (StateTree, StoredCurvesOutOfOrderAreRestoredInTheEditorsOrder)
{
    const struct
    {
        const char* name;
        Model::Curve stored, restored;
    } cases[] = {
        { "end left of the start", { 100, 0, 66, 20, 33, 80, 0, 100 }, { 0, 0, 66, 20, 33, 80, 100, 100 } },
        { "control 2 right of the end", { 0, 0, 33, 20, 95, 80, 50, 100 }, { 0, 0, 33, 20, 50, 80, 50, 100 } },
        { "control 1 above the start", { 0, 40, 33, 10, 66, 80, 100, 100 }, { 0, 10, 33, 10, 66, 80, 100, 100 } },
        { "control 1 left of the start", { 30, 0, 5, 60, 60, 70, 90, 100 }, { 30, 0, 30, 60, 60, 70, 90, 100 } },
        { "every relation broken", { 80, 50, 120, 10, -10, 90, 20, 100 }, { 20, 10, 80, 10, 20, 90, 80, 100 } },
    };

    for (const auto& c : cases)
    {
        for (const auto& [path, restore] : restorePaths)
        {
            SCOPED_TRACE (juce::String (c.name) + " through the " + path);
            ProcessorHarness h;
            restore (h.processor, stateWithCurve (c.stored));
            EXPECT_TRUE (bitsEqual (h.processor.curveMailbox.takeLatest(), c.restored));

            const auto speeds = slowDownSpeeds (h);
            ASSERT_GT (speeds.size(), 10u);

            size_t faster = 0; // the first block that plays faster than the one before

            for (size_t i = 1; i < speeds.size() && faster == 0; ++i)
                faster = speeds[i] < speeds[i - 1] - 1.0e-4f ? i : 0;

            EXPECT_EQ (faster, 0u) << "ratio " << speeds[faster - 1] << " then " << speeds[faster];

            EXPECT_NEAR (speeds.back(), 8.0f, 1.0e-3f) << "the ramp ends at the end point's speed";
        }
    }

    // Put in order once, a curve stays as it is.
    for (const auto& c : cases)
        EXPECT_TRUE (bitsEqual (CurveOrder::inOrder (c.restored), c.restored)) << c.name;
}

// Curves in the editor's order, as the editor and the factory presets write
// them, come back bit for bit, even where a relation holds only just.
TEST (StateTree, StoredCurvesInOrderAreRestoredBitForBit)
{
    std::vector<Model::Curve> curves {
        Model::defaultCurve(),
        { 0.0f, 1.0e-7f, std::nextafter (33.0f, 100.0f), 20.1f, 200.0f / 3.0f, 79.99999f, std::nextafter (100.0f, 0.0f), 100.0f },
        { 0, 30, 0, 30, 100, 30, 100, 100 },     // controls on the start's height and at both ends' x
        { 40, 0, 40, 0, 40, 0, 40, 0 },          // all points in one
        { -0.0f, -0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
    };

    for (const auto& preset : getFactoryPresets())
    {
        Model::Curve curve {};
        curveFromTree (preset.state.getChildWithName (StateIds::internalState).getChildWithName (StateIds::curveTree), curve);
        curves.push_back (curve);
    }

    for (size_t i = 0; i < curves.size(); ++i)
    {
        for (const auto& [path, restore] : restorePaths)
        {
            SCOPED_TRACE (juce::String ("curve ") + juce::String ((int) i) + " through the " + path);
            PluginProcessor p;
            restore (p, stateWithCurve (curves[i]));
            EXPECT_TRUE (bitsEqual (p.curveMailbox.takeLatest(), curves[i]));
        }
    }
}
