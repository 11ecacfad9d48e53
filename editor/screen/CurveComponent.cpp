/*
 * Connects the curve editor's four handles to the processor's stored curve, which is kept as
 * percentages of the editor's size. syncPointsFromProcessor reads the latest curve and places the
 * handles in pixels. commitCurve turns the handle centres back into percentages and submits them
 * as one undoable action, then reads the stored curve back. DraggablePoint drives the editing:
 * each drag step calls keepHandlesInOrder and then commitCurve. A 16 ms timer polls five processor
 * values and resyncs on any change. paint draws everything from geometry(), the handles' current
 * centres.
 */
#include "CurveComponent.h"

#include "CachedValue.h"

#include "editor/PluginProcessorEditor.h"
#include "processor/state/UndoableStateCommand.h"

const juce::Colour CurveComponent::handleLineColour (0xFF808080);
const juce::Colour CurveComponent::shadingColour (juce::Colour::fromString ("661A375A"));
const juce::Colour CurveComponent::curveColour (juce::Colour::fromString ("FF60CC81"));

CurveComponent::CurveComponent (PluginProcessorEditor& e)
    : editor (e)
{
    // The handles keep these callbacks; through the SafePointer they do nothing once this
    // component is gone.
    const juce::Component::SafePointer<CurveComponent> self (this);
    const auto ignorePoint = [] (juce::Point<float>) {};
    const auto ignore = [] {};

    // Dragging the end shows how long the ramp will take.
    const auto showTimeTaken = [self] (juce::Point<float> endCentre)
    {
        if (auto* curve = self.getComponent())
            curve->editor.showTimeTaken (curve->endPercentage (endCentre));
    };

    const auto clearInfo = [self]
    {
        if (auto* curve = self.getComponent())
            curve->editor.clearInfoText();
    };

    // The start handle is Fixed, so the mouse never moves it and its callbacks are no-ops. The end
    // handle shows the time taken when its drag starts and at every step, and clears it on
    // release.
    startPoint = std::make_unique<DraggablePoint> (juce::Point<float>(), endPointRadius, DragKind::Fixed,
                                                   CurveGeometry::startIndex, ignorePoint, ignore, ignorePoint);
    endPoint = std::make_unique<DraggablePoint> (juce::Point<float>(), endPointRadius, DragKind::HorizontalOnly,
                                                 CurveGeometry::endIndex, showTimeTaken, clearInfo, showTimeTaken);
    control1Point = std::make_unique<DraggablePoint> (juce::Point<float>(), controlPointRadius, DragKind::Free,
                                                      CurveGeometry::control1Index, ignorePoint, ignore, ignorePoint);
    control2Point = std::make_unique<DraggablePoint> (juce::Point<float>(), controlPointRadius, DragKind::Free,
                                                      CurveGeometry::control2Index, ignorePoint, ignore, ignorePoint);

    setInterceptsMouseClicks (true, true);

    // The end handle last, so that it lies on top.
    addAndMakeVisible (*startPoint);
    addAndMakeVisible (*control1Point);
    addAndMakeVisible (*control2Point);
    addAndMakeVisible (*endPoint);

    // With no size yet, every handle lands at (0, 0); resized runs the sync again once bounds are
    // set.
    syncPointsFromProcessor();
    startTimer (16);
}

CurveComponent::~CurveComponent()
{
    // The timer stops before the handles are released, because timerCallback reaches them through
    // syncPointsFromProcessor.
    stopTimer();
    endPoint.reset();
    control2Point.reset();
    control1Point.reset();
    startPoint.reset();
}

float CurveComponent::endPercentage (juce::Point<float> endCentre) const
{
    // For example, an end centre at x 371 on a width of 742 gives 50.
    const float percentage = endCentre.x / (float) getWidth() * 100.0f;

    // Not a number (no width yet) counts as 0 as well.
    if (! (percentage > 0.0f))
        return 0.0f;

    // A centre dragged beyond the right edge caps at 100.
    return juce::jmin (percentage, 100.0f);
}

void CurveComponent::syncPointsFromProcessor()
{
    const auto curve = editor.processorRef.curveMailbox.takeLatest();
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    const auto place = [w, h] (DraggablePoint& point, float x, float y)
    {
        // Percent to pixels: x 50 on a width of 742 becomes 371.
        point.setCentre ({ x * 0.01f * w, y * 0.01f * h });
    };

    place (*startPoint, curve.startPointX, curve.startPointY);
    place (*control1Point, curve.control1X, curve.control1Y);
    place (*control2Point, curve.control2X, curve.control2Y);
    place (*endPoint, curve.endPointX, curve.endPointY);

    repaint();
}

void CurveComponent::commitCurve()
{
    // Without an area there is no curve to read off the handles (and no
    // handle the mouse could have moved).
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // The inverse of the mapping in syncPointsFromProcessor: a centre at x 371 on a width of 742
    // gives 50.
    const float toPercentX = 1.0f / (float) getWidth();
    const float toPercentY = 1.0f / (float) getHeight();

    const auto percentX = [toPercentX] (const DraggablePoint& p) { return toPercentX * p.centre.x * 100.0f; };
    const auto percentY = [toPercentY] (const DraggablePoint& p) { return toPercentY * p.centre.y * 100.0f; };

    const Model::Curve curve { percentX (*startPoint),    percentY (*startPoint),
                               percentX (*control1Point), percentY (*control1Point),
                               percentX (*control2Point), percentY (*control2Point),
                               percentX (*endPoint),      percentY (*endPoint) };

    // Reading the curve back afterwards moves the handles to the curve as the processor now holds
    // it.
    editor.performUndoable (UndoableStateCommand::makeCurveAction (editor.processorRef, curve), "Curve Change");
    syncPointsFromProcessor();
}

CurveGeometry CurveComponent::geometry() const
{
    return { startPoint->centre, control1Point->centre, control2Point->centre, endPoint->centre };
}

float CurveComponent::findBezierTForX (float x) const
{
    return geometry().findTForX (x);
}

void CurveComponent::keepHandlesInOrder (int draggedIndex)
{
    auto g = geometry();
    // The rules work on a copy and may move handles other than the dragged one, so all four
    // centres are written back.
    g.keepOrderWhileDragging (draggedIndex);

    startPoint->setCentre (g.start);
    control1Point->setCentre (g.control1);
    control2Point->setCentre (g.control2);
    endPoint->setCentre (g.end);

    repaint();
}

void CurveComponent::resized()
{
    // A new size re-maps the same percentages, so the curve stretches with the component.
    syncPointsFromProcessor();
}

void CurveComponent::timerCallback()
{
    auto& processor = editor.processorRef;

    const bool isTriggered = processor.triggerParameter->get(); // value at or above 0.5
    const int mode = juce::roundToInt (processor.modeParameter->get());
    const int counter = processor.stateCounter.load();
    const float progress = processor.progress.load();
    const bool isPlaying = processor.isPlaying.load();

    bool changed = false;
    // Each call both updates its cache and reports a change. Using |= rather than || keeps every
    // cache updated, because nothing short-circuits.
    changed |= refreshCachedValue (lastIsTriggered, isTriggered);
    changed |= refreshCachedValue (lastMode, mode);
    changed |= refreshCachedValue (lastStateCounter, counter);
    changed |= refreshCachedValue (lastIsPlaying, isPlaying);

    // Only a real difference counts: a value that is not a number never does.
    if (progress < lastProgress || progress > lastProgress)
    {
        lastProgress = progress;
        changed = true;
    }

    // The trigger value is never drawn, but its change still brings a resync and a repaint.
    if (changed)
        syncPointsFromProcessor();
}

void CurveComponent::paint (juce::Graphics& g)
{
    const auto curve = geometry();

    g.setColour (handleLineColour);
    g.drawLine ({ curve.start, curve.control1 }, 1.0f);
    g.drawLine ({ curve.end, curve.control2 }, 1.0f);

    // Shading appears only while the host plays, and uses the cached progress and mode.
    if (lastIsPlaying)
    {
        // The bottom edge passed in is the component's height, so the shading reaches down to the
        // bottom.
        const auto covered = curve.coveredArea (lastProgress, lastMode, (float) getHeight());

        if (! covered.isEmpty())
        {
            g.setColour (shadingColour);
            g.fillPath (covered);
        }
    }

    g.setColour (curveColour);
    // The curve is stroked last, 3 px wide, so it lies over the shading and the handle lines.
    g.strokePath (curve.curvePath(),
                  juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
