#pragma once

#include "Model.h"

#include <initializer_list>
#include <utility>

// The order the curve editor keeps between the four points of the speed
// curve: no control point above the start (a smaller y) and none right of the
// end. The rules only compare and copy coordinates, so they hold in any units
// in which x grows to the right and y downward: the model's percentages as
// well as the editor's pixels.
namespace CurveOrder
{
// The points, numbered as the editor's handles are.
constexpr int noPoint = -1;
constexpr int startPoint = 0;
constexpr int endPoint = 1;
constexpr int control1Point = 2;
constexpr int control2Point = 3;

// While the point numbered `moved` is dragged, only the relations it breaks
// are mended: a dragged control point above the start lifts the start to its
// height, one right of the end pushes the end along, and a dragged end pulls
// along any control point right of it. Relations between points that are not
// being dragged stay as they are.
//
// With `noPoint` (a curve read from stored data) every relation is mended, the
// same way: a control point above the start lifts the start, one right of the
// end is pulled back to the end. As the editor's start sits at the left edge,
// from which no point can be dragged past it, the x order it keeps begins
// there: an end left of the start trades x with it, and a control point left
// of the start is brought to the start's x. Afterwards x grows from the start
// to the end all along the curve. A curve already in order is left as it is.
template <typename Point>
void keepInOrder (Point& start, Point& control1, Point& control2, Point& end, int moved) noexcept
{
    const bool settling = moved == noPoint;

    if (settling && end.x < start.x)
        std::swap (start.x, end.x);

    const auto order = [&] (Point& control, int index)
    {
        if (control.y < start.y && (moved == index || settling))
            start.y = control.y;

        if (control.x > end.x)
        {
            if (moved == index)
                end.x = control.x;
            else if (moved == endPoint || settling)
                control.x = end.x;
        }

        if (settling && control.x < start.x)
            control.x = start.x;
    };

    order (control1, control1Point);
    order (control2, control2Point);
}

// A stored curve held to the editor's area, as a drag holds the handles:
// every coordinate within 0..100 (not a number counts as 0), the way the
// engine reads a curve.
inline Model::Curve inRange (Model::Curve curve) noexcept
{
    for (auto* value : { &curve.startPointX, &curve.startPointY, &curve.control1X, &curve.control1Y,
                         &curve.control2X, &curve.control2Y, &curve.endPointX, &curve.endPointY })
        *value = *value >= 0.0f ? juce::jmin (*value, 100.0f) : 0.0f;

    return curve;
}

// A stored curve in the editor's order (see above, with no point dragged).
inline Model::Curve inOrder (Model::Curve curve) noexcept
{
    struct Coordinates
    {
        float& x;
        float& y;
    };

    Coordinates start { curve.startPointX, curve.startPointY };
    Coordinates control1 { curve.control1X, curve.control1Y };
    Coordinates control2 { curve.control2X, curve.control2Y };
    Coordinates end { curve.endPointX, curve.endPointY };

    keepInOrder (start, control1, control2, end, noPoint);
    return curve;
}
} // namespace CurveOrder
