/*
 * A curve handle keeps its centre in float pixels while its component bounds follow as whole
 * numbers. mouseDown fires onDragStart once per drag. mouseDrag lets the ComponentDragger move the
 * bounds, then reads the centre back, clamps it and stores it. It then calls onDrag and has the
 * parent CurveComponent reorder the handles and commit the curve. mouseUp ends the drag and
 * commits again. Drags and commits happen only while the parent is a CurveComponent.
 */
#include "DraggablePoint.h"

#include "CurveComponent.h"
#include "CurveGeometry.h"

DraggablePoint::DraggablePoint (juce::Point<float> initialCentre,
                                int handleRadius,
                                DragKind dragKind,
                                int handleIndex,
                                std::function<void (juce::Point<float>)> dragStartCallback,
                                std::function<void()> dragEndCallback,
                                std::function<void (juce::Point<float>)> dragCallback)
    : kind (dragKind),
      index (handleIndex),
      centre (initialCentre),
      radius (handleRadius),
      onDragStart (std::move (dragStartCallback)),
      onDragEnd (std::move (dragEndCallback)),
      onDrag (std::move (dragCallback))
{
    // A square of 2 × radius around the centre: centre (100, 50) with radius 10 gives bounds (90,
    // 40, 20, 20).
    setBounds ((int) (centre.x - (float) radius), (int) (centre.y - (float) radius), 2 * radius, 2 * radius);
}

DraggablePoint::~DraggablePoint() = default;

juce::Point<float> DraggablePoint::centreOfBounds() const
{
    // The centre derived from the integer bounds, which is what the dragger has just moved.
    return { (float) (getX() + getWidth() / 2), (float) (getY() + getHeight() / 2) };
}

void DraggablePoint::setCentre (juce::Point<float> newCentre)
{
    centre = newCentre;
    setCentrePosition ((int) centre.x, (int) centre.y);
    repaint();
}

void DraggablePoint::mouseDown (const juce::MouseEvent& e)
{
    // The isDragging flag keeps a second mouseDown from firing onDragStart again before mouseUp.
    if (kind != DragKind::Fixed && ! isDragging)
    {
        isDragging = true;

        if (onDragStart)
            onDragStart (centreOfBounds());
    }

    // The dragger starts even for a Fixed handle, but mouseDrag returns before it is ever used.
    dragger.startDraggingComponent (this, e);
}

void DraggablePoint::mouseDrag (const juce::MouseEvent& e)
{
    if (kind == DragKind::Fixed)
        return;

    auto* curve = dynamic_cast<CurveComponent*> (getParentComponent());

    if (curve == nullptr)
        return;

    dragger.dragComponent (this, e, nullptr);

    // Keep the handle inside its parent; the end handle never reaches the
    // left edge, so the ramp always lasts a little.
    const auto parentWidth = (float) curve->getWidth();
    const auto parentHeight = (float) curve->getHeight();
    auto candidate = centreOfBounds();

    // For example, on a width of 742 a candidate x of -12 becomes 0.
    candidate.x = juce::jlimit (0.0f, parentWidth, candidate.x);
    // A HorizontalOnly handle keeps its previous y.
    candidate.y = kind == DragKind::Free ? juce::jlimit (0.0f, parentHeight, candidate.y) : centre.y;

    if (index == CurveGeometry::endIndex)
        candidate.x = juce::jmax (candidate.x, parentWidth * 0.001f);

    setCentre (candidate);

    if (onDrag)
        onDrag (centre);

    // Reordering comes before committing, so the stored curve is the reordered one.
    curve->keepHandlesInOrder (index);
    curve->commitCurve();
}

void DraggablePoint::mouseUp (const juce::MouseEvent&)
{
    if (isDragging)
    {
        isDragging = false;

        if (onDragEnd)
            onDragEnd();
    }

    // A release always stores the curve, moved or not.
    if (auto* curve = dynamic_cast<CurveComponent*> (getParentComponent()))
        curve->commitCurve();
}

juce::MouseCursor DraggablePoint::getMouseCursor()
{
    return kind == DragKind::Fixed ? juce::MouseCursor::NormalCursor : juce::MouseCursor::DraggingHandCursor;
}

void DraggablePoint::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xFFFFFFFF));
    g.fillEllipse (bounds);
    g.setColour (juce::Colour (0xFF000000));
    g.drawEllipse (bounds, 1.0f);
}
