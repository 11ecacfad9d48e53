#pragma once

#include "processor/state/CurveOrder.h"

#include <juce_graphics/juce_graphics.h>

// The maths of the speed curve as it is drawn: one cubic Bezier segment
// through four points in the curve editor's pixels, the search for the
// parameter at a given x, the rules that keep the handles in order while one
// of them is dragged, and the area that the ramp's progress shades. Nothing
// here knows about components, so it can be checked on its own.
struct CurveGeometry
{
    // Handle numbers, as the handles carry them.
    static constexpr int startIndex = CurveOrder::startPoint;
    static constexpr int endIndex = CurveOrder::endPoint;
    static constexpr int control1Index = CurveOrder::control1Point;
    static constexpr int control2Index = CurveOrder::control2Point;

    // Straight segments used to draw the shaded part of the curve.
    static constexpr int shadingSegments = 64;

    // B(t) = (1-t)^3 S + 3(1-t)^2 t C1 + 3(1-t) t^2 C2 + t^3 E
    juce::Point<float> pointAt (float t) const noexcept;

    // The parameter whose point has the given x: 20 bisection steps on
    // [0, 1], assuming x grows with t.
    float findTForX (float x) const noexcept;

    // Where the ramp has got to, for a progress of 0..1. Mode 1 runs from
    // the start to the end of the curve, any other mode from the end back to
    // the start.
    struct Progress
    {
        float clampedX = 0.0f; // the position, kept between the two ends
        float t = 0.0f;        // the curve's parameter there
        float lo = 0.0f;       // the smaller of the two ends' x
        float hi = 0.0f;       // the larger one
    };

    Progress progressAt (float progress, int mode) const noexcept;

    // The area between the part of the curve that the ramp has covered and
    // the bottom edge (at y = bottom); empty when nothing is covered.
    juce::Path coveredArea (float progress, int mode, float bottom) const;

    // The curve itself as a path.
    juce::Path curvePath() const;

    // While the handle numbered draggedIndex is dragged: a control point
    // above the start lifts the start to its height, one right of the end
    // pushes the end along, and a dragged end pulls any control point that
    // lies right of it. Relations between handles not being dragged stay as
    // they are. The rules are those of CurveOrder::keepInOrder, which also
    // puts curves from stored data into this order.
    void keepOrderWhileDragging (int draggedIndex) noexcept;

    juce::Point<float> start, control1, control2, end;
};
