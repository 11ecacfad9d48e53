/*
 * Evaluates the curve's cubic Bezier segment and builds on it. findTForX bisects for the parameter
 * at a given x. progressAt turns a 0..1 ramp progress into an x between the two ends and its
 * parameter. coveredArea samples the curve up to that parameter into a closed path down to a
 * bottom edge. The only state is the four points.
 */
#include "CurveGeometry.h"

juce::Point<float> CurveGeometry::pointAt (float t) const noexcept
{
    // The four weights always add up to 1; t 0 gives the start and t 1 gives the end.
    const float u = 1.0f - t;
    const float a = u * u * u;
    const float b = 3.0f * u * u * t;
    const float c = 3.0f * u * t * t;
    const float d = t * t * t;

    return { a * start.x + b * control1.x + c * control2.x + d * end.x,
             a * start.y + b * control1.y + c * control2.y + d * end.y };
}

float CurveGeometry::findTForX (float x) const noexcept
{
    float lo = 0.0f, hi = 1.0f, mid = 0.5f;

    // Twenty halvings narrow [0, 1] to a width of 1/2^20, under one millionth. An x beyond either
    // end gives a t near 0 or near 1.
    for (int step = 0; step < 20; ++step)
    {
        mid = (lo + hi) * 0.5f;

        if (pointAt (mid).x >= x)
            hi = mid;
        else
            lo = mid;
    }

    return mid;
}

CurveGeometry::Progress CurveGeometry::progressAt (float progress, int mode) const noexcept
{
    Progress p;
    p.lo = juce::jmin (start.x, end.x);
    p.hi = juce::jmax (start.x, end.x);

    // With start.x 0, end.x 600 and progress 0.25, mode 1 gives 150 and any other mode gives 450.
    const float xp = mode == 1 ? start.x + (end.x - start.x) * progress
                               : end.x + (start.x - end.x) * progress;

    if (xp < p.lo)
    {
        p.clampedX = p.lo;
        p.t = 0.0f;
        return p;
    }

    p.clampedX = juce::jmin (xp, p.hi);

    // At either end the parameter is set exactly, with no search.
    if (p.clampedX <= p.lo)
        p.t = 0.0f;
    else if (p.clampedX >= p.hi)
        p.t = 1.0f;
    else
        p.t = findTForX (p.clampedX);

    return p;
}

juce::Path CurveGeometry::coveredArea (float progress, int mode, float bottom) const
{
    const auto p = progressAt (progress, mode);
    const auto reached = pointAt (p.t);
    juce::Path area;

    if (mode == 1)
    {
        // From the start to where the ramp is now.
        if (! (p.lo < p.clampedX))
            return area;

        area.startNewSubPath (start);

        // For t 0.5, sample i = 32 falls at 0.25 and the last one at 0.5. jlimit keeps rounding
        // from stepping past p.t.
        for (int i = 1; i <= shadingSegments; ++i)
            area.lineTo (pointAt (juce::jlimit (0.0f, p.t, (float) i * p.t / (float) shadingSegments)));

        // The path drops to the bottom edge below the reached point, runs back below the start,
        // and is then closed.
        area.lineTo (reached.x, bottom);
        area.lineTo (start.x, bottom);
    }
    else
    {
        // From the end back to where the ramp is now.
        if (! (p.clampedX < p.hi))
            return area;

        area.startNewSubPath (end);

        // The samples run from 1 down toward p.t, mirroring the mode 1 branch.
        for (int i = 1; i <= shadingSegments; ++i)
            area.lineTo (pointAt (juce::jlimit (p.t, 1.0f, 1.0f - (float) i * (1.0f - p.t) / (float) shadingSegments)));

        area.lineTo (reached.x, bottom);
        area.lineTo (end.x, bottom);
    }

    area.closeSubPath();
    return area;
}

juce::Path CurveGeometry::curvePath() const
{
    juce::Path path;
    path.startNewSubPath (start);
    // Drawing uses cubicTo on the same four points, so the stroked curve and the sampled shading
    // follow one curve.
    path.cubicTo (control1, control2, end);
    return path;
}

void CurveGeometry::keepOrderWhileDragging (int draggedIndex) noexcept
{
    CurveOrder::keepInOrder (start, control1, control2, end, draggedIndex);
}
