// The curve maths behind the curve editor, on their own: the Bezier points,
// the search for the parameter at an x, the shaded share of a running ramp
// and the rules that keep the handles in order while one is dragged.
#include <gtest/gtest.h>

#include "editor/screen/CurveGeometry.h"

namespace
{
using P = juce::Point<float>;

// The default curve in a 742 x 386 editor.
CurveGeometry defaultCurve()
{
    return { { 0.0f, 0.0f }, { 244.86f, 77.2f }, { 489.72f, 308.8f }, { 742.0f, 386.0f } };
}

TEST (CurveGeometry, FindsTheParameterOfAnX)
{
    const auto curve = defaultCurve();

    EXPECT_EQ (curve.pointAt (0.0f), curve.start);
    EXPECT_EQ (curve.pointAt (1.0f), curve.end);

    for (const float x : { 1.0f, 100.0f, 371.0f, 600.0f, 741.0f })
    {
        SCOPED_TRACE (x);
        const float t = curve.findTForX (x);
        EXPECT_GT (t, 0.0f);
        EXPECT_LT (t, 1.0f);
        // 20 halvings leave the parameter within 2^-20; the x moves by at
        // most a few times the curve's width for that.
        EXPECT_NEAR (curve.pointAt (t).x, x, 0.01f);
    }

    // Outside the curve the search runs into the ends of [0, 1].
    EXPECT_NEAR (curve.findTForX (-5.0f), 0.0f, 1.0e-6f);
    EXPECT_NEAR (curve.findTForX (800.0f), 1.0f, 1.0e-6f);
}

TEST (CurveGeometry, ProgressRunsFromTheStartInModeOneAndFromTheEndOtherwise)
{
    const auto curve = defaultCurve();

    struct Case
    {
        float progress;
        int mode;
        float expectedX;
        float expectedT;
    };

    for (const auto& c : { Case { 0.0f, 1, 0.0f, 0.0f }, Case { 1.0f, 1, 742.0f, 1.0f },
                           Case { 0.0f, 2, 742.0f, 1.0f }, Case { 1.0f, 2, 0.0f, 0.0f },
                           Case { 1.5f, 1, 742.0f, 1.0f }, Case { -0.5f, 1, 0.0f, 0.0f } })
    {
        SCOPED_TRACE (juce::String (c.progress) + " mode " + juce::String (c.mode));
        const auto p = curve.progressAt (c.progress, c.mode);
        EXPECT_FLOAT_EQ (p.clampedX, c.expectedX);
        EXPECT_FLOAT_EQ (p.t, c.expectedT);
    }

    const auto half = curve.progressAt (0.5f, 1);
    EXPECT_FLOAT_EQ (half.clampedX, 371.0f);
    EXPECT_NEAR (curve.pointAt (half.t).x, 371.0f, 0.01f);

    // Mode 2 at 0.25 has come a quarter of the way back from the end.
    EXPECT_FLOAT_EQ (curve.progressAt (0.25f, 2).clampedX, 742.0f - 0.25f * 742.0f);
}

TEST (CurveGeometry, ShadesTheCoveredPartDownToTheBottom)
{
    const auto curve = defaultCurve();
    const float bottom = 386.0f;

    EXPECT_TRUE (curve.coveredArea (0.0f, 1, bottom).isEmpty());
    EXPECT_TRUE (curve.coveredArea (0.0f, 2, bottom).isEmpty());

    for (const int mode : { 1, 2 })
    {
        SCOPED_TRACE (mode);
        const auto whole = curve.coveredArea (1.0f, mode, bottom).getBounds();
        EXPECT_NEAR (whole.getX(), 0.0f, 0.01f);
        EXPECT_NEAR (whole.getRight(), 742.0f, 0.01f);
        EXPECT_NEAR (whole.getBottom(), bottom, 0.01f);
    }

    const auto firstHalf = curve.coveredArea (0.5f, 1, bottom);
    EXPECT_TRUE (firstHalf.contains (100.0f, 300.0f));
    EXPECT_FALSE (firstHalf.contains (600.0f, 385.0f));
    EXPECT_FALSE (firstHalf.contains (100.0f, 10.0f)) << "above the curve";

    const auto lastHalf = curve.coveredArea (0.5f, 2, bottom);
    EXPECT_TRUE (lastHalf.contains (600.0f, 385.0f));
    EXPECT_FALSE (lastHalf.contains (100.0f, 300.0f));

    // Start and end at the same x: no search, nothing shaded in either mode.
    const CurveGeometry upright { { 300.0f, 0.0f }, { 300.0f, 100.0f }, { 300.0f, 200.0f }, { 300.0f, 386.0f } };
    for (const int mode : { 1, 2 })
    {
        EXPECT_EQ (upright.progressAt (0.5f, mode).t, 0.0f);
        EXPECT_TRUE (upright.coveredArea (0.5f, mode, bottom).isEmpty());
        EXPECT_TRUE (upright.coveredArea (1.0f, mode, bottom).isEmpty());
    }
}

// Each case: the handles after the dragged one has moved, and what the rules
// make of them.
TEST (CurveGeometry, DraggedHandlesPushAndPullTheOthers)
{
    struct Case
    {
        const char* name;
        int dragged;
        CurveGeometry before;
        CurveGeometry after;
    };

    const P s { 0, 200 }, e { 500, 380 };

    const Case cases[] = {
        { "control 1 above the start lifts the start", CurveGeometry::control1Index,
          { s, { 100, 150 }, { 300, 300 }, e }, { { 0, 150 }, { 100, 150 }, { 300, 300 }, e } },
        { "control 2 above the start lifts the start", CurveGeometry::control2Index,
          { s, { 100, 250 }, { 300, 120 }, e }, { { 0, 120 }, { 100, 250 }, { 300, 120 }, e } },
        { "control 1 right of the end pushes the end", CurveGeometry::control1Index,
          { s, { 600, 250 }, { 300, 300 }, e }, { s, { 600, 250 }, { 300, 300 }, { 600, 380 } } },
        { "control 2 right of the end pushes the end", CurveGeometry::control2Index,
          { s, { 100, 250 }, { 650, 300 }, e }, { s, { 100, 250 }, { 650, 300 }, { 650, 380 } } },
        { "control 1 pushes the end past control 2, which stays", CurveGeometry::control1Index,
          { s, { 700, 250 }, { 600, 300 }, e }, { s, { 700, 250 }, { 600, 300 }, { 700, 380 } } },
        { "the end pulls both control points", CurveGeometry::endIndex,
          { s, { 300, 250 }, { 400, 300 }, { 200, 380 } }, { s, { 200, 250 }, { 200, 300 }, { 200, 380 } } },
        { "the end pulls only what lies right of it", CurveGeometry::endIndex,
          { s, { 100, 250 }, { 400, 300 }, { 200, 380 } }, { s, { 100, 250 }, { 200, 300 }, { 200, 380 } } },
        { "the end never moves the start", CurveGeometry::endIndex,
          { s, { 100, 50 }, { 100, 60 }, { 200, 380 } }, { s, { 100, 50 }, { 100, 60 }, { 200, 380 } } },
        { "control 1 leaves control 2's broken relations alone", CurveGeometry::control1Index,
          { s, { 100, 250 }, { 700, 50 }, e }, { s, { 100, 250 }, { 700, 50 }, e } },
        { "a dragged start changes nothing", CurveGeometry::startIndex,
          { s, { 600, 50 }, { 700, 50 }, e }, { s, { 600, 50 }, { 700, 50 }, e } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto g = c.before;
        g.keepOrderWhileDragging (c.dragged);
        EXPECT_EQ (g.start, c.after.start);
        EXPECT_EQ (g.control1, c.after.control1);
        EXPECT_EQ (g.control2, c.after.control2);
        EXPECT_EQ (g.end, c.after.end);
    }
}
} // namespace
