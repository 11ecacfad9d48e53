// The curve editor in a window on the X display: handles dragged with the
// mouse (through the window's peer, so hit-testing and the mouse source take
// part), the curve that reaches the processor after every step, the undo
// history, the ordering rules, and the shading of a running ramp.
#include "MainScreenFixtures.h"

#include "editor/screen/BackgroundSection.h"
#include "editor/screen/CurveComponent.h"
#include "editor/screen/TopSection.h"
#include "editor/widgets/SvgButton.h"
#include "processor/presets/FactoryPresets.h"
#include "processor/state/StateTree.h"
#include "processor/state/UndoableStateCommand.h"

#include <cstring>
#include <functional>
#include <limits>
#include <utility>

namespace
{
using namespace windowtest;

constexpr float width = 742.0f;
constexpr float height = 386.0f;

int curveChanges (const juce::UndoManager& undo)
{
    int n = 0;

    for (const auto& name : undo.getUndoDescriptions())
        n += name == "Curve Change" ? 1 : 0;

    return n;
}

::testing::AssertionResult curvesNear (const Model::Curve& actual, const Model::Curve& expected, float tolerance = 1.0e-3f)
{
    const float a[] = { actual.startPointX, actual.startPointY, actual.control1X, actual.control1Y,
                        actual.control2X, actual.control2Y, actual.endPointX, actual.endPointY };
    const float e[] = { expected.startPointX, expected.startPointY, expected.control1X, expected.control1Y,
                        expected.control2X, expected.control2Y, expected.endPointX, expected.endPointY };
    const char* names[] = { "startX", "startY", "control1X", "control1Y", "control2X", "control2Y", "endX", "endY" };

    for (int i = 0; i < 8; ++i)
        if (! (std::abs (a[i] - e[i]) <= tolerance))
            return ::testing::AssertionFailure() << names[i] << " is " << a[i] << ", expected " << e[i];

    return ::testing::AssertionSuccess();
}

// Pixels to percent, as the editor converts them.
float px (float x) { return 1.0f / width * x * 100.0f; }
float py (float y) { return 1.0f / height * y * 100.0f; }

class CurveEditorTest : public ShownMainScreenTest
{
protected:
    CurveComponent& curve() const { return *h->screen().curveComponent; }
    Model::Curve latest() const { return h->processor.curveMailbox.takeLatest(); }
    juce::UndoManager& undo() const { return h->editor->undoManager; }

    // Puts a curve into the processor as an edit from elsewhere would, and
    // waits for the handles to follow.
    void loadCurve (const Model::Curve& c)
    {
        h->editor->performUndoable (UndoableStateCommand::makeCurveAction (h->processor, c), "Curve Change");
        undo().clearUndoHistory();
        ASSERT_TRUE (pumpUntil ([&] { return curve().lastStateCounter == h->processor.stateCounter.load(); }));
    }

    // The point, in the curve editor, where a press catches the handle: its
    // centre, or the part of it inside the editor when the centre lies on
    // an edge.
    juce::Point<int> grip (const DraggablePoint& p) const
    {
        const auto b = p.getBounds().getIntersection (curve().getLocalBounds());
        return b.getCentre();
    }
};

TEST_F (CurveEditorTest, SitsBelowTheTopBarWithFourHandlesOnTheDefaultCurve)
{
    auto& screen = h->screen();
    auto& c = curve();

    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (0, 31, 742, 386));
    EXPECT_EQ (screen.topSection->getBounds(), juce::Rectangle<int> (0, 0, 742, 31));
    EXPECT_GT (screen.getIndexOfChildComponent (&c), screen.getIndexOfChildComponent (screen.topSection.get()));
    EXPECT_GT (screen.getIndexOfChildComponent (screen.topSection.get()),
               screen.getIndexOfChildComponent (screen.backgroundSection.get()));

    struct Case
    {
        DraggablePoint* point;
        DragKind kind;
        int index, radius;
        juce::Point<float> centre;
        juce::MouseCursor::StandardCursorType cursor;
    };

    const Case cases[] = {
        { c.startPoint.get(), DragKind::Fixed, 0, 10, { 0.0f, 0.0f }, juce::MouseCursor::NormalCursor },
        { c.endPoint.get(), DragKind::HorizontalOnly, 1, 10, { width, height }, juce::MouseCursor::DraggingHandCursor },
        { c.control1Point.get(), DragKind::Free, 2, 5, { 0.33f * width, 0.2f * height }, juce::MouseCursor::DraggingHandCursor },
        { c.control2Point.get(), DragKind::Free, 3, 5, { 0.66f * width, 0.8f * height }, juce::MouseCursor::DraggingHandCursor },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.index);
        EXPECT_EQ (k.point->kind, k.kind);
        EXPECT_EQ (k.point->index, k.index);
        EXPECT_EQ (k.point->getWidth(), 2 * k.radius);
        EXPECT_NEAR (k.point->centre.x, k.centre.x, 1.0e-3f);
        EXPECT_NEAR (k.point->centre.y, k.centre.y, 1.0e-3f);
        EXPECT_EQ (k.point->getBounds().getCentre(), juce::Point<int> ((int) k.centre.x, (int) k.centre.y));
        EXPECT_TRUE (k.point->getMouseCursor() == juce::MouseCursor (k.cursor));
    }

    EXPECT_EQ (c.getChildComponent (3), c.endPoint.get()) << "the end handle lies on top";
}

// The end handle dragged left in steps: each step is one "Curve Change" that
// the processor holds at once, the information bar tells how long the ramp
// will take, and the release adds one more step and clears the text.
TEST_F (CurveEditorTest, DraggingTheEndCommitsEveryStepAndTheRelease)
{
    auto& c = curve();
    const auto before = latest();
    ASSERT_FALSE (h->processor.preset.isPresetDirty.load());

    const auto pressAt = grip (*c.endPoint);
    const auto offset = c.endPoint->getBounds().getCentre() - pressAt; // handle centre minus grip
    mouse->press (c, pressAt);
    EXPECT_TRUE (c.endPoint->isDragging);
    EXPECT_TRUE (h->editor->infoText.startsWith ("Time taken to stallout will be 10000.0 ms (10.00 seconds)"))
        << h->editor->infoText;
    EXPECT_EQ (curveChanges (undo()), 0) << "a press alone stores nothing";

    const int stepsX[] = { 600, 450, 371 - offset.x };
    int expectedSteps = 0;

    for (const int x : stepsX)
    {
        SCOPED_TRACE (x);
        const int counter = h->processor.stateCounter.load();
        mouse->dragTo (c, { x, 200 }); // the row is ignored: the end keeps its height
        ++expectedSteps;

        const float endX = (float) (x + offset.x);
        auto expected = before;
        expected.endPointX = px (endX);

        // Passing control 2 pulls it along.
        if (endX < before.control2X * 0.01f * width)
            expected.control2X = px (endX);
        EXPECT_TRUE (curvesNear (latest(), expected));
        EXPECT_FLOAT_EQ (c.endPoint->centre.y, height);
        EXPECT_EQ (curveChanges (undo()), expectedSteps);
        EXPECT_EQ (h->processor.stateCounter.load(), counter + 1);
        EXPECT_TRUE (h->processor.preset.isPresetDirty.load());
    }

    EXPECT_TRUE (h->editor->infoText.startsWith ("Time taken to stallout will be 5000.0 ms (5.00 seconds)"))
        << h->editor->infoText;

    mouse->release (c, { 371 - offset.x, 200 });
    EXPECT_FALSE (c.endPoint->isDragging);
    EXPECT_EQ (curveChanges (undo()), expectedSteps + 1);
    EXPECT_EQ (undo().getUndoDescriptions().size(), expectedSteps + 1) << "nothing but curve changes";
    EXPECT_NEAR (latest().endPointX, 50.0f, 1.0e-3f);
    EXPECT_TRUE (h->editor->infoText.isEmpty());

    // Undo walks back one step at a time; the handles follow the processor.
    ASSERT_TRUE (h->screen().keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0), nullptr));
    EXPECT_NEAR (latest().endPointX, 50.0f, 1.0e-3f) << "the release stored the same curve";
    ASSERT_TRUE (h->screen().keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0), nullptr));
    EXPECT_NEAR (latest().endPointX, px (450.0f + (float) offset.x), 1.0e-3f);

    while (undo().canUndo())
        undo().undo();
    h->processor.stateCounter += 1;

    EXPECT_TRUE (curvesNear (latest(), before));
    EXPECT_FALSE (h->processor.preset.isPresetDirty.load());
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (c.endPoint->centre.x - width) < 1.0e-3f; }))
        << "the handle follows an undo within a tick";
}

// The start handle is fixed: pressing and dragging it change nothing, and
// its release still stores the (unchanged) curve as one step.
TEST_F (CurveEditorTest, TheStartHandleNeverMovesButItsReleaseStillCounts)
{
    auto& c = curve();
    const auto before = latest();
    const auto pressAt = grip (*c.startPoint);

    mouse->press (c, pressAt);
    EXPECT_FALSE (c.startPoint->isDragging);

    for (const auto p : { juce::Point<int> (100, 120), juce::Point<int> (300, 30) })
    {
        mouse->dragTo (c, p);
        EXPECT_EQ (c.startPoint->centre, juce::Point<float> ());
        EXPECT_EQ (c.startPoint->getPosition(), juce::Point<int> (-10, -10));
        EXPECT_EQ (curveChanges (undo()), 0);
    }

    mouse->release (c, { 300, 30 });
    EXPECT_EQ (c.startPoint->centre, juce::Point<float> ());
    EXPECT_EQ (curveChanges (undo()), 1);
    EXPECT_TRUE (curvesNear (latest(), before));
    EXPECT_TRUE (h->processor.preset.isPresetDirty.load()) << "a stored curve marks the preset modified";
}

// Each case starts from a loaded curve, drags one handle to a point and
// releases it there; the processor must end with the expected curve.
TEST_F (CurveEditorTest, DragsPushPullAndStopAtTheEdges)
{
    struct Case
    {
        const char* name;
        Model::Curve start;
        int handle; // 1 end, 2 control 1, 3 control 2
        juce::Point<int> to; // where the handle's centre is dragged
        Model::Curve expected;
    };

    const Model::Curve lowStart { 0, 50, 33, 60, 66, 80, 100, 100 };
    const Model::Curve halfEnd { 0, 0, 20, 20, 40, 80, 50, 100 };
    const Model::Curve def = Model::defaultCurve();

    const Case cases[] = {
        { "control 1 above the start lifts the start", lowStart, 2, { 200, 100 },
          { 0, py (100), px (200), py (100), 66, 80, 100, 100 } },
        { "control 2 above the start lifts the start", lowStart, 3, { 500, 40 },
          { 0, py (40), 33, 60, px (500), py (40), 100, 100 } },
        { "control 1 right of the end pushes the end", halfEnd, 2, { 600, 100 },
          { 0, 0, px (600), py (100), 40, 80, px (600), 100 } },
        { "control 2 right of the end pushes the end", halfEnd, 3, { 650, 300 },
          { 0, 0, 20, 20, px (650), py (300), px (650), 100 } },
        { "the end pulls both control points", def, 1, { 100, 0 },
          { 0, 0, px (100), 20, px (100), 80, px (100), 100 } },
        { "the end pulls only control 2", def, 1, { 300, 0 },
          { 0, 0, 33, 20, px (300), 80, px (300), 100 } },
        { "the end stops at a thousandth of the width", def, 1, { -200, 0 },
          { 0, 0, px (0.742f), 20, px (0.742f), 80, 0.1f, 100 } },
        { "a control point stops at the bottom-right corner", halfEnd, 3, { 2000, 2000 },
          { 0, 0, 20, 20, 100, 100, 100, 100 } },
        { "a control point stops at the top-left corner", def, 2, { -300, -300 },
          { 0, 0, 0, 0, 66, 80, 100, 100 } },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        loadCurve (k.start);
        auto& c = curve();
        DraggablePoint* handles[] = { nullptr, c.endPoint.get(), c.control1Point.get(), c.control2Point.get() };
        auto& handle = *handles[k.handle];

        const auto pressAt = grip (handle);
        const auto offset = handle.getBounds().getCentre() - pressAt;
        mouse->press (c, pressAt);
        mouse->dragTo (c, (pressAt + k.to) / 2 - offset);
        mouse->dragTo (c, k.to - offset);
        EXPECT_TRUE (curvesNear (latest(), k.expected, 2.0e-3f)) << "after the last step";
        mouse->release (c, k.to - offset);

        EXPECT_TRUE (curvesNear (latest(), k.expected, 2.0e-3f));
        EXPECT_EQ (curveChanges (undo()), 3);
        EXPECT_FALSE (handle.isDragging);
    }
}

// A host restores a curve that the editor could not have drawn: the handles
// show it in the order the editor keeps, and that is the curve the engine
// plays. A curve the editor writes is in that order already, so it survives a
// save and a restore bit for bit.
TEST_F (CurveEditorTest, ARestoredCurveOutOfOrderIsShownAsItPlays)
{
    const struct
    {
        const char* name;
        Model::Curve stored, shown;
    } cases[] = {
        { "end left of the start", { 100, 0, 66, 20, 33, 80, 0, 100 }, { 0, 0, 66, 20, 33, 80, 100, 100 } },
        { "every relation broken", { 80, 50, 120, 10, -10, 90, 20, 100 }, { 20, 10, 80, 10, 20, 90, 80, 100 } },
    };

    auto& c = curve();
    h->prepare (44100.0);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;

    const auto restore = [this] (const juce::MemoryBlock& blob)
    {
        h->processor.setStateInformation (blob.getData(), (int) blob.getSize());
        ASSERT_TRUE (pumpUntil ([&] { return curve().lastStateCounter == h->processor.stateCounter.load(); }));
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        auto state = h->processor.createPluginState();
        state.getChildWithName (StateIds::internalState).getChildWithName (StateIds::curveTree)
            .copyPropertiesFrom (curveToTree (k.stored), nullptr);
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*state.createXml(), blob);
        restore (blob);

        block.clear();
        h->processor.processBlock (block, midi);
        const auto& e = *h->processor.manager->engine;
        const Model::Curve playing { e.startPointX, e.startPointY, e.control1X, e.control1Y,
                                     e.control2X,   e.control2Y,   e.endPointX,  e.endPointY };
        const Model::Curve handles { px (c.startPoint->centre.x),    py (c.startPoint->centre.y),
                                     px (c.control1Point->centre.x), py (c.control1Point->centre.y),
                                     px (c.control2Point->centre.x), py (c.control2Point->centre.y),
                                     px (c.endPoint->centre.x),      py (c.endPoint->centre.y) };

        EXPECT_TRUE (curvesNear (playing, k.shown, 0.0f)) << "what plays";
        EXPECT_TRUE (curvesNear (handles, k.shown)) << "what the window shows";
    }

    // Control 2 dragged right of the end pushes the end along.
    const juce::Point<int> to (700, 300);
    const auto pressAt = grip (*c.control2Point);
    const auto offset = c.control2Point->getBounds().getCentre() - pressAt;
    mouse->press (c, pressAt);
    mouse->dragTo (c, to - offset);
    mouse->release (c, to - offset);

    const auto written = latest();
    ASSERT_NEAR (written.endPointX, px (700.0f), 1.0e-3f);

    juce::MemoryBlock saved;
    h->processor.getStateInformation (saved);
    restore (saved);
    const auto restored = latest();
    EXPECT_EQ (std::memcmp (&restored, &written, sizeof (Model::Curve)), 0);
}

// A damaged or hand-made host project or preset file with coordinates past
// 0..100: each is held to that range as it is read, so every handle lies in
// the curve editor where it can be grabbed, a save writes the held values
// back, and the window shows the curve the engine plays.
TEST_F (CurveEditorTest, StoredCoordinatesOutOfRangeAreHeldInsideTheEditor)
{
    constexpr float big = std::numeric_limits<float>::max();

    const struct
    {
        const char* name;
        Model::Curve stored, shown;
    } cases[] = {
        { "a billion", { 1e9f, -1e9f, -1e9f, 1e9f, 1e9f, -1e9f, -1e9f, 1e9f }, { 0, 0, 0, 100, 100, 0, 100, 100 } },
        { "minus a billion", { -1e9f, 1e9f, 1e9f, -1e9f, -1e9f, 1e9f, 1e9f, -1e9f }, { 0, 0, 100, 0, 0, 100, 100, 0 } },
        { "the largest float", { big, -big, -big, big, big, -big, -big, big }, { 0, 0, 0, 100, 100, 0, 100, 100 } },
        { "minus the largest float", { -big, big, big, -big, -big, big, big, -big }, { 0, 0, 100, 0, 0, 100, 100, 0 } },
        { "half a percent out", { 100.5f, -0.5f, -0.5f, 100.5f, 100.5f, -0.5f, -0.5f, 100.5f }, { 0, 0, 0, 100, 100, 0, 100, 100 } },
        { "half a percent out the other way", { -0.5f, 100.5f, 100.5f, -0.5f, -0.5f, 100.5f, 100.5f, -0.5f }, { 0, 0, 100, 0, 0, 100, 100, 0 } },
        { "in range", { 37.5f, 37.5f, 50, 37.5f, 62.5f, 75, 75, 100 }, { 37.5f, 37.5f, 50, 37.5f, 62.5f, 75, 75, 100 } },
    };

    auto& c = curve();
    auto& presets = *h->editor->presetManager;
    h->prepare (44100.0);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;

    const auto fromHost = [this] (const Model::Curve& stored)
    {
        auto state = h->processor.createPluginState();
        state.getChildWithName (StateIds::internalState).getChildWithName (StateIds::curveTree)
            .copyPropertiesFrom (curveToTree (stored), nullptr);
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*state.createXml(), blob);
        h->processor.setStateInformation (blob.getData(), (int) blob.getSize());
    };

    const auto fromPreset = [this, &presets] (const Model::Curve& stored)
    {
        const juce::String name ("Out Of Range");
        ASSERT_TRUE (presets.savePreset (name, createFactoryPresetState (name, stored, Model::Fadeout {}), PresetFolder::User).wasOk());
        h->editor->loadPreset (name);
        EXPECT_EQ (h->processor.preset.presetName.get(), name);
    };

    const std::pair<const char*, std::function<void (const Model::Curve&)>> paths[] = {
        { "host restore", fromHost }, { "preset load", fromPreset }
    };

    for (const auto& k : cases)
    {
        for (const auto& [path, apply] : paths)
        {
            SCOPED_TRACE (juce::String (k.name) + " through the " + path);

            // The handles move away from the default curve, so each load shows.
            loadCurve (Model::defaultCurve());
            apply (k.stored);
            ASSERT_TRUE (pumpUntil ([&] { return curve().lastStateCounter == h->processor.stateCounter.load(); }));

            for (const auto* handle : { c.startPoint.get(), c.control1Point.get(), c.control2Point.get(), c.endPoint.get() })
                EXPECT_TRUE (juce::Rectangle<int> (0, 0, c.getWidth() + 1, c.getHeight() + 1).contains (handle->getBounds().getCentre()))
                    << "handle " << handle->index << " at " << handle->getBounds().getCentre().toString();

            const Model::Curve handles { px (c.startPoint->centre.x),    py (c.startPoint->centre.y),
                                         px (c.control1Point->centre.x), py (c.control1Point->centre.y),
                                         px (c.control2Point->centre.x), py (c.control2Point->centre.y),
                                         px (c.endPoint->centre.x),      py (c.endPoint->centre.y) };
            EXPECT_TRUE (curvesNear (handles, k.shown)) << "what the window shows";

            block.clear();
            h->processor.processBlock (block, midi);
            const auto& e = *h->processor.manager->engine;
            const Model::Curve playing { e.startPointX, e.startPointY, e.control1X, e.control1Y,
                                         e.control2X,   e.control2Y,   e.endPointX,  e.endPointY };
            EXPECT_TRUE (curvesNear (playing, k.shown, 0.0f)) << "what plays";

            juce::MemoryBlock saved;
            h->processor.getStateInformation (saved);
            const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
            ASSERT_NE (xml, nullptr);
            Model::Curve written {};
            ASSERT_TRUE (curveFromTree (juce::ValueTree::fromXml (*xml).getChildWithName (StateIds::internalState)
                                            .getChildWithName (StateIds::curveTree), written));
            EXPECT_TRUE (curvesNear (written, k.shown, 0.0f)) << "what a save writes";
        }
    }
}

// A snapshot of the curve editor alone: it paints no ground, so a shaded
// pixel carries the shading's colour and alpha and an unshaded one nothing.
class CurveShadingTest : public MainScreenTest
{
protected:
    CurveComponent& curve() const { return *h->screen().curveComponent; }

    // Sets what the engine and the host report and waits for the poll.
    void report (bool playing, int mode, float progress)
    {
        h->processor.isPlaying = playing;
        *h->processor.modeParameter = mode;
        h->processor.progress = progress;
        ASSERT_TRUE (pumpUntil ([&] { return curve().lastIsPlaying == playing && curve().lastMode == mode
                                          && curve().lastProgress == progress; }));
    }

    // A point halfway between the curve and the bottom edge at x.
    juce::Point<int> underTheCurve (float x) const
    {
        const auto g = curve().geometry();
        const float y = g.pointAt (g.findTForX (x)).y;
        return { (int) x, (int) ((y + height) * 0.5f) };
    }
};

bool isShaded (juce::Colour c)
{
    return c.getAlpha() >= 0x60 && c.getAlpha() <= 0x6C && colourNear (c, juce::Colour (0xFF1A375A), 4);
}

TEST_F (CurveShadingTest, ShadesTheCoveredPartFromTheRightEndInEachMode)
{
    struct Case
    {
        bool playing;
        int mode;
        float progress;
        bool leftShaded, rightShaded;
    };

    const Case cases[] = {
        { false, 1, 0.5f, false, false }, { true, 1, 0.0f, false, false }, { true, 1, 0.5f, true, false },
        { true, 1, 1.0f, true, true },    { false, 1, 1.0f, false, false }, { true, 2, 0.0f, false, false },
        { true, 2, 0.5f, false, true },   { true, 2, 1.0f, true, true },    { false, 2, 0.7f, false, false },
    };

    const auto left = underTheCurve (0.25f * width);
    const auto right = underTheCurve (0.75f * width);
    const auto above = juce::Point<int> (600, 40);

    for (const auto& k : cases)
    {
        SCOPED_TRACE (juce::String (k.playing ? "playing" : "stopped") + " mode " + juce::String (k.mode)
                      + " progress " + juce::String (k.progress));
        report (k.playing, k.mode, k.progress);
        const auto image = snapshot (curve());

        EXPECT_EQ (isShaded (image.getPixelAt (left.x, left.y)), k.leftShaded) << image.getPixelAt (left.x, left.y).toDisplayString (true);
        EXPECT_EQ (isShaded (image.getPixelAt (right.x, right.y)), k.rightShaded) << image.getPixelAt (right.x, right.y).toDisplayString (true);
        EXPECT_EQ (image.getPixelAt (above.x, above.y).getAlpha(), 0) << "nothing above the curve";

        if (! k.leftShaded && ! k.rightShaded)
            EXPECT_EQ (widget_test::countPixels (image, image.getBounds(), isShaded), 0);
    }
}

TEST_F (CurveShadingTest, DrawsTheCurveAndTheHandleLines)
{
    report (false, 1, 0.0f);
    const auto image = snapshot (curve());
    const auto g = curve().geometry();

    // The green stroke, 3 pixels wide, through the middle of the curve.
    const auto mid = g.pointAt (0.5f).toInt();
    EXPECT_TRUE (colourNear (image.getPixelAt (mid.x, mid.y), CurveComponent::curveColour, 24))
        << image.getPixelAt (mid.x, mid.y).toDisplayString (true);

    // The grey line from the start to the first control point, halfway.
    const auto onLine = ((g.start + g.control1) * 0.5f).toInt();
    const auto lineArea = juce::Rectangle<int> (onLine.x - 2, onLine.y - 2, 5, 5);
    EXPECT_GT (widget_test::countPixels (image, lineArea, [] (juce::Colour c) { return c.getAlpha() > 60 && channelDistance (c, juce::Colour (0xFF808080)) <= 8; }), 0);

    // White discs with a dark ring: the end handle's centre, and its rim.
    const auto endCentre = curve().endPoint->getBounds().getCentre() - juce::Point<int> (3, 3);
    EXPECT_TRUE (colourNear (image.getPixelAt (endCentre.x, endCentre.y), juce::Colours::white, 2));
}

// Without an area there is nothing to read the curve off: a commit then
// stores nothing (no division by a zero size reaching the audio thread).
TEST_F (CurveShadingTest, AnEditorWithoutAreaCommitsNothing)
{
    const auto before = h->processor.curveMailbox.takeLatest();
    CurveComponent unsized (*h->editor);
    unsized.commitCurve();

    EXPECT_FALSE (h->editor->undoManager.canUndo());
    EXPECT_TRUE (curvesNear (h->processor.curveMailbox.takeLatest(), before, 0.0f));
}

// The picture of the main screen while a ramp runs, at the larger window
// size, for a person to look at; it must show the shading too.
using CurveArtefactTest = FreshUserFilesTest;

TEST_F (CurveArtefactTest, MainScreenWithARampInProgress)
{
    storeScaleText ("1.5");
    EditorHarness h;
    ASSERT_TRUE (h.skipStartUp());

    auto& curve = *h.screen().curveComponent;
    auto& bar = *h.screen().topSection;
    const auto stopped = snapshot (*h.editor);

    h.processor.triggerParameter->setValueNotifyingHost (1.0f);
    h.processor.isPlaying = true;
    h.processor.progress = 0.4f;
    ASSERT_TRUE (pumpUntil ([&] { return curve.lastIsPlaying && curve.lastProgress == 0.4f && bar.lastRunning; }));

    const auto image = snapshot (*h.editor);
    savePng (image, "main-screen-ramp-in-progress");

    ASSERT_EQ (image.getWidth(), 1113);
    EXPECT_TRUE (bar.cancelButton->isVisible());

    // Near the bottom, the ramp's first 40 % are tinted blue; beyond them
    // the picture is as it was.
    const float scale = 1.5f;
    const auto at = [scale] (const juce::Image& i, float x, float y)
    {
        return i.getPixelAt ((int) (x * scale), (int) ((y + 31.0f) * scale));
    };

    const auto shaded = at (image, 100.0f, 380.0f);
    const auto unshaded = at (stopped, 100.0f, 380.0f);
    EXPECT_GT (channelDistance (shaded, unshaded), 10) << shaded.toDisplayString (true) << " vs " << unshaded.toDisplayString (true);
    EXPECT_GT ((int) shaded.getBlue() - (int) unshaded.getBlue(), 10);
    EXPECT_LE (channelDistance (at (image, 600.0f, 380.0f), at (stopped, 600.0f, 380.0f)), 2);
}
} // namespace
