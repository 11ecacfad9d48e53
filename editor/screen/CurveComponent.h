#pragma once

#include "CurveGeometry.h"
#include "DraggablePoint.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PluginProcessorEditor;

// The area of the main screen where the speed curve is drawn and shaped: one
// cubic Bezier segment from the start handle through two control handles to
// the end handle, its percentages mapped onto the component's size (x to the
// right, y downward, no margin). Every drag step and every release on a
// handle is one undoable "Curve Change". While the host plays, the part of
// the curve that the running ramp has covered is shaded. It follows the
// processor by polling five of its values every 16 ms.
class CurveComponent : public juce::Component,
                       public juce::Timer
{
public:
    explicit CurveComponent (PluginProcessorEditor& editor);
    ~CurveComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    // Places the handles on the processor's latest curve and repaints.
    void syncPointsFromProcessor();

    // Stores the curve the handles show as one undoable step.
    void commitCurve();

    // The Bezier parameter at which the curve through the handles reaches x.
    float findBezierTForX (float x) const;

    // Applies the ordering rules for a drag of the handle with that index.
    void keepHandlesInOrder (int draggedIndex);

    // The curve through the handles' centres.
    CurveGeometry geometry() const;

    PluginProcessorEditor& editor;
    std::unique_ptr<DraggablePoint> startPoint;
    std::unique_ptr<DraggablePoint> control1Point;
    std::unique_ptr<DraggablePoint> control2Point;
    std::unique_ptr<DraggablePoint> endPoint;
    const int endPointRadius = 10;
    const int controlPointRadius = 5;
    int lastStateCounter = 0;
    bool lastIsTriggered = false;
    int lastMode = 1;
    float lastProgress = 0.0f;
    bool lastIsPlaying = false;

    static const juce::Colour handleLineColour;
    static const juce::Colour shadingColour;
    static const juce::Colour curveColour;

private:
    // The end handle's x as a percentage of the width, within 0..100.
    float endPercentage (juce::Point<float> endCentre) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveComponent)
};
